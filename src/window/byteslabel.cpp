#include "byteslabel.h"

#include "replay/linesplitter.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextDocument>
#include <QTimerEvent>

#include <algorithm>
#include <chrono>
#include <iterator>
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

// The standard abbreviations of the control characters, C0, DEL and C1, and of the
// format characters and separators that have one; a format character without one
// shows as its code point, <U+E0001>.
constexpr const char *kC0Names[] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",
};
constexpr const char *kC1Names[] = {
    "PAD", "HOP", "BPH", "NBH", "IND", "NEL", "SSA", "ESA", "HTS", "HTJ", "VTS", "PLD", "PLU", "RI", "SS2", "SS3",
    "DCS", "PU1", "PU2", "STS", "CCH", "MW",  "SPA", "EPA", "SOS", "SGC", "SCI", "CSI", "ST",  "OSC", "PM", "APC",
};
struct Abbreviation
{
    char32_t code;
    const char *name;
};
// In the order of their code points.
constexpr Abbreviation kFormatNames[] = {
    {0x00AD, "SHY"}, {0x061C, "ALM"}, {0x180E, "MVS"}, {0x200B, "ZWSP"}, {0x200C, "ZWNJ"}, {0x200D, "ZWJ"},
    {0x200E, "LRM"}, {0x200F, "RLM"}, {0x2028, "LS"},  {0x2029, "PS"},   {0x202A, "LRE"},  {0x202B, "RLE"},
    {0x202C, "PDF"}, {0x202D, "LRO"}, {0x202E, "RLO"}, {0x2060, "WJ"},   {0x2066, "LRI"},  {0x2067, "RLI"},
    {0x2068, "FSI"}, {0x2069, "PDI"}, {0xFEFF, "BOM"},
};

// Control characters draw as nothing or as a box, format characters are invisible and
// may reorder what follows them (a right-to-left override), separators break the line:
// each of them shows by name instead, in plain ASCII that every font draws.
bool showsByName(char32_t c)
{
    if (c >= 0x20 && c < 0x7F)
        return false;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// The standard abbreviation of c, or nullptr where it has none.
const char *abbreviationOf(char32_t c)
{
    if (c < 0x20)
        return kC0Names[c];
    if (c == 0x7F)
        return "DEL";
    if (c >= 0x80 && c < 0xA0)
        return kC1Names[c - 0x80];
    const auto *found = std::lower_bound(std::begin(kFormatNames), std::end(kFormatNames), c,
                                         [](const Abbreviation &a, char32_t code) { return a.code < code; });
    return found != std::end(kFormatNames) && found->code == c ? found->name : nullptr;
}

// Appends the name of c, "<RLO>" or "<U+E0001>", if shown stays within limit.
bool appendName(QString &shown, char32_t c, qsizetype limit)
{
    if (const char *abbreviation = abbreviationOf(c)) {
        const QLatin1StringView name(abbreviation);
        if (shown.size() + name.size() + 2 > limit)
            return false;
        shown.append(u'<').append(name).append(u'>');
        return true;
    }
    const QString code = QString::number(uint(c), 16).toUpper().rightJustified(4, u'0');
    if (shown.size() + code.size() + 4 > limit)
        return false;
    shown.append(u"<U+").append(code).append(u'>');
    return true;
}

// Appends text to shown with every character of showsByName() by its name, in whole
// characters and names (never half a surrogate pair or a name), as long as shown stays
// within limit. Plain characters go over in runs. Returns false when something was
// left out.
bool appendNamed(QString &shown, QStringView text, qsizetype limit)
{
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size();) {
        char32_t c = text[i].unicode();
        qsizetype units = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            units = 2;
        }
        if (!showsByName(c)) {
            if (shown.size() + (i - run) + units > limit) {
                shown.append(text.sliced(run, i - run));
                return false;
            }
            i += units;
            continue;
        }
        shown.append(text.sliced(run, i - run));
        if (!appendName(shown, c, limit))
            return false;
        i += units;
        run = i;
    }
    shown.append(text.sliced(run));
    return true;
}

// Appends the text of a line's bytes (see appendNamed), decoding no more of them than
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
    return appendNamed(shown, text, limit) && used == line.size();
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
