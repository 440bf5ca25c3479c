#pragma once

#include <QBasicTimer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QLabel>

namespace quarvel {

// A label whose caption is bytes: the current line or the received text. It keeps the
// bytes exactly as they were set, so what is read back (and sent) is what was stored
// or received, and shows them decoded for the eye: UTF-8 where the bytes are valid
// UTF-8, Latin-1 otherwise, with control and format characters shown by name (<NUL>,
// <RLO>), so that no received byte can hide, reorder or break the text on show.
// What does not fit ends in "…"; the tooltip and the accessible description hold the
// text up to about a kibibyte.
//
// Setting the caption only keeps the bytes: the text on show is made from them at the
// next turn of the event loop, after the handler that set them, and however fast they
// change, at most once a frame, from the part that can show.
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
    void timerEvent(QTimerEvent *event) override;

private:
    void showCaption();

    Lines m_lines;
    QByteArray m_caption;
    QBasicTimer m_pending;
    QElapsedTimer m_shownAt;
};

} // namespace quarvel
