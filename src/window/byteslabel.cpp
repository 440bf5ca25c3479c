#include "byteslabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QStringDecoder>
#include <QTextDocument>

#include <utility>

namespace quarvel {

namespace {

constexpr QChar kEllipsis = QChar(0x2026);

QString decodeForTheEye(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

// NUL, ESC and the other control characters draw as nothing, or as a box where a font
// has no glyph for them; their names (<NUL>, <ESC>, as serial terminals show them) are
// plain ASCII that every font draws.
QString withVisibleControls(QStringView text)
{
    static constexpr const char *kNames[] = {
        "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
        "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",
    };
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 0x20)
            shown.append(u'<').append(QLatin1String(kNames[c.unicode()])).append(u'>');
        else if (c.unicode() == 0x7F)
            shown.append(QLatin1String("<DEL>"));
        else
            shown.append(c);
    }
    return shown;
}

// The lines of a text as a terminal would break them: at CR LF, LF or a lone CR. A break
// at the very end ends the last line; it does not start an empty one.
QStringList receivedLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(withVisibleControls(QStringView(text).mid(start, i - start)));
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size() || lines.isEmpty())
        lines.append(withVisibleControls(QStringView(text).mid(start)));
    return lines;
}

// The start of a line that fits the width, ending in "…" when anything is left out or
// when more follows (cut).
QString fitted(const QFontMetrics &metrics, const QString &line, int width, bool cut)
{
    // No glyph is narrower than a pixel, so a line never shows more characters than the
    // label is wide: the rest need not be measured, however long the line.
    const qsizetype limit = qMax(width, 1);
    QString head = line;
    if (head.size() > limit) {
        head.truncate(limit);
        if (head.back().isHighSurrogate())
            head.chop(1);
        cut = true;
    }
    if (cut)
        head.append(kEllipsis);
    return metrics.elidedText(head, Qt::ElideRight, width);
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
    const QString text = decodeForTheEye(m_caption);
    m_wholeText = m_lines == Lines::One ? QStringList{withVisibleControls(text)} : receivedLines(text);
    setAccessibleDescription(m_wholeText.join(u'\n'));
    showCaption();
}

bool BytesLabel::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        // Built when asked for: the text may be long and change every second.
        setToolTip(m_caption.isEmpty()
                       ? QString()
                       : Qt::convertFromPlainText(m_wholeText.join(u'\n'), Qt::WhiteSpaceNormal));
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

void BytesLabel::showCaption()
{
    const QFontMetrics metrics(font());
    const int width = contentsRect().width();
    const qsizetype room = qMax<qsizetype>(1, contentsRect().height() / metrics.lineSpacing());
    const qsizetype shown = qMin(room, m_wholeText.size());
    QStringList lines;
    for (qsizetype i = 0; i < shown; ++i)
        lines.append(fitted(metrics, m_wholeText.at(i), width, i + 1 == shown && shown < m_wholeText.size()));
    setText(lines.join(u'\n'));
}

} // namespace quarvel
