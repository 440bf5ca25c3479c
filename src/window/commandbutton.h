#pragma once

#include <QPushButton>

namespace quarvel {

// A command button that Enter presses as well as Space: outside a dialog a plain push
// button ignores Enter, which keyboard users expect to work.
class CommandButton : public QPushButton
{
    Q_OBJECT

public:
    CommandButton(const QString &caption, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace quarvel
