#pragma once

#include <QByteArray>
#include <QLabel>

namespace quarvel {

// A label whose caption is bytes: the current line or the received text. It keeps the
// bytes exactly as they were set, so what is read back (and sent) is what was stored
// or received, and shows them decoded for the eye: UTF-8 where the bytes are valid
// UTF-8, Latin-1 otherwise, with control characters shown by name (<NUL>).
// What does not fit ends in "…"; the tooltip and the accessible description hold the
// whole text.
class BytesLabel : public QLabel
{
    Q_OBJECT

public:
    enum class Lines {
        One,        // everything on one line; a line break shows by name
        AsReceived, // line breaks (CR LF, LF or CR) start new lines from the top left
    };

    explicit BytesLabel(Lines lines, QWidget *parent = nullptr);

    const QByteArray &caption() const { return m_caption; }
    void setCaption(QByteArray caption);

protected:
    bool event(QEvent *event) override;

private:
    void showCaption();

    Lines m_lines;
    QByteArray m_caption;
    QStringList m_wholeText;
};

} // namespace quarvel
