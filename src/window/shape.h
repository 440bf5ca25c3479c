#pragma once

#include <QWidget>

namespace quarvel {

// A rectangle filled with one solid colour, given as a 0x00BBGGRR integer and read
// back exactly as it was set.
class Shape : public QWidget
{
    Q_OBJECT

public:
    explicit Shape(QWidget *parent = nullptr);

    int fillColour() const { return m_fillColour; }
    void setFillColour(int bgr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_fillColour = 0;
};

} // namespace quarvel
