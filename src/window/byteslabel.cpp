#include "byteslabel.h"

#include "common/showntext.h"
#include "replay/linesplitter.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextDocument>
#include <QTimerEvent>

#include <algorithm>
#include <chrono>
#include <utility>

namespace quarvel {

namespace {

using namespace std::chrono_literals;

constexpr QChar kEllipsis = QChar(0x2026);
// About a kibibyte of text in the tooltip and the accessible description: more than
// anyone reads there, and laid out at once however long the caption is.
constexpr qsizetype kDescribedLength = 1024;
// A caption that changes faster than the screen shows it is shown once a frame.
constexpr std::chrono::milliseconds kFrame = 16ms;

// Appends the text of a line's bytes (see appendShown()), decoding no more of them than
// can show: every byte is at least one character in Latin-1, every UTF-8 sequence of at
// most four bytes at least one. Returns false when something was left out.
bool appendLine(QString &shown, QByteArrayView line, bool utf8, qsizetype limit)
{
    const qsizetype room = std::max<qsizetype>(limit - shown.size(), 0);
    qsizetype used = std::min(line.size(), utf8 ? room * 4 : room);
    // Not into the middle of a UTF-8 sequence.
    while (utf8 && used < line.size() && used > 0 && (uchar(line[used]) & 0xC0) == 0x80)
        --used;
    const QByteArrayView head = line.first(used);
    const QString text = utf8 ? QString::fromUtf8(head) : QString::fromLatin1(head);
    return appendShown(shown, text, limit) && used == line.size();
}

// At most count lines of the caption: the whole caption as one line, or its lines as a
// terminal breaks them. more tells whether lines were left out.
QList<QByteArray> linesOf(const QByteArray &caption, BytesLabel::Lines lines, qsizetype count, bool &more)
{
    more = false;
    if (lines == BytesLabel::Lines::One)
        return {caption};
    QList<QByteArray> taken;
    const LineSplitter::Sink take = [&](QByteArray &&line) {
        if (taken.size() == count) {
            more = true;
            return false;
        }
        taken.append(std::move(line));
        return true;
    };
    LineSplitter splitter;
    if (splitter.feed(caption, take))
        splitter.finish(take);
    if (taken.isEmpty())
        taken.append(QByteArray());
    return taken;
}

} // namespace

BytesLabel::BytesLabel(Lines lines, QWidget *parent)
    : QLabel(parent)
    , m_lines(lines)
{
    // Received text and lines are shown as they are, never read as markup.
    setTextFormat(Qt::PlainText);
    if (m_lines == Lines::AsReceived)
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void BytesLabel::setCaption(QByteArray caption)
{
    m_caption = std::move(caption);
    if (m_pending.isActive())
        return;
    const std::chrono::milliseconds sinceShown = m_shownAt.isValid() ? std::chrono::milliseconds(m_shownAt.elapsed()) : kFrame;
    m_pending.start(int(std::max(kFrame - sinceShown, 0ms).count()), this);
}

bool BytesLabel::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        // Built when asked for, from the description the caption on show has now.
        if (m_pending.isActive())
            showCaption();
        setToolTip(m_caption.isEmpty() ? QString()
                                       : Qt::convertFromPlainText(accessibleDescription(), Qt::WhiteSpaceNormal));
        break;
    case QEvent::Resize:
    case QEvent::FontChange:
        showCaption();
        break;
    default:
        break;
    }
    return QLabel::event(event);
}

void BytesLabel::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_pending.timerId())
        showCaption();
    else
        QLabel::timerEvent(event);
}

void BytesLabel::showCaption()
{
    m_pending.stop();
    m_shownAt.start();
    const bool utf8 = m_caption.isValidUtf8();
    bool more = false;
    const QList<QByteArray> lines = linesOf(m_caption, m_lines, kDescribedLength + 1, more);

    const QFontMetrics metrics(font());
    const int width = contentsRect().width();
    // No glyph is narrower than a pixel, so a line never shows more characters than the
    // label is wide: the rest need not be decoded or measured, however long the line.
    const qsizetype limit = qMax(width, 1);
    const qsizetype room = qMax<qsizetype>(1, contentsRect().height() / metrics.lineSpacing());
    const qsizetype shown = qMin(room, lines.size());
    QStringList visible;
    for (qsizetype i = 0; i < shown; ++i) {
        QString line;
        if (!appendLine(line, lines.at(i), utf8, limit) || (i + 1 == shown && (shown < lines.size() || more)))
            line.append(kEllipsis);
        visible.append(metrics.elidedText(line, Qt::ElideRight, width));
    }
    setText(visible.join(u'\n'));

    QString described;
    bool whole = true;
    for (qsizetype i = 0; whole && i < lines.size(); ++i) {
        if (i > 0) {
            whole = described.size() < kDescribedLength;
            if (!whole)
                break;
            described.append(u'\n');
        }
        whole = appendLine(described, lines.at(i), utf8, kDescribedLength);
    }
    if (!whole || more)
        described.append(kEllipsis);
    setAccessibleDescription(described);
}

} // namespace quarvel
