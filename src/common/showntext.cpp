#include "common/showntext.h"

#include <QUtf8StringView>

#include <algorithm>
#include <iterator>

namespace quarvel {

namespace {

constexpr QChar kEllipsis = QChar(0x2026);

// The standard abbreviations of the control characters, C0, DEL and C1, and of the
// format characters and separators that have one.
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
// may reorder what follows them (a right-to-left override), separators break the line.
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

} // namespace

bool appendShown(QString &shown, QStringView text, qsizetype limit)
{
    // Plain characters go over in runs.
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

QString shownText(QStringView text, qsizetype limit)
{
    QString shown;
    if (!appendShown(shown, text, limit))
        shown.append(kEllipsis);
    return shown;
}

QString shownBytes(QByteArrayView bytes, qsizetype limit)
{
    return shownText(QUtf8StringView(bytes).isValidUtf8() ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes), limit);
}

} // namespace quarvel
