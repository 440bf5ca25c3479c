/*
 * Measures text in terminal columns and cuts a status line to a width. Text is walked code point
 * by code point: codePointAt decodes, columnsOf gives the columns, and their sum decides what
 * fits. fitStatusLine gives up whole fields first and turns to leadingColumns only when no field
 * can be kept with its separator.
 */
#include "statusline.h"

#include <QChar>
#include <QStringList>

#include <algorithm>
#include <array>
#include <utility>

namespace quarvel {

namespace {

const QString kLeftOut = QStringLiteral("…");

// Ranges a terminal draws two columns wide: Hangul, the CJK blocks, full-width forms,
// and the emoji blocks.
constexpr std::array<std::pair<char32_t, char32_t>, 11> kWideRanges{{
    {0x1100, 0x115F},
    {0x2E80, 0xA4CF},
    {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},
    {0xFE30, 0xFE4F},
    {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},
    {0x1F300, 0x1F64F},
    {0x1F680, 0x1F6FF},
    {0x1F900, 0x1F9FF},
    {0x20000, 0x3FFFD},
}};

int columnsOf(char32_t code)
{
    const QChar::Category category = QChar::category(code);
    // Tested before the ranges, as some marks lie inside them: U+3099 falls in 0x2E80 to 0xA4CF
    // yet takes no column.
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing || code == 0x200B)
        return 0;
    const bool wide = std::any_of(kWideRanges.cbegin(), kWideRanges.cend(), [code](const auto &range) {
        return code >= range.first && code <= range.second;
    });
    return wide ? 2 : 1;
}

// The code point at position, and how many UTF-16 units it takes.
std::pair<char32_t, qsizetype> codePointAt(QStringView text, qsizetype position)
{
    const QChar first = text[position];
    if (first.isHighSurrogate() && position + 1 < text.size() && text[position + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(first, text[position + 1]), 2};
    return {first.unicode(), 1};
}

// The longest start of text in at most width columns, never splitting a character from
// its marks or a surrogate pair.
QStringView leadingColumns(QStringView text, int width)
{
    int used = 0;
    qsizetype position = 0;
    while (position < text.size()) {
        const auto [code, units] = codePointAt(text, position);
        used += columnsOf(code);
        // Stops only past the width, so marks after the last character that fits still come along.
        if (used > width)
            break;
        position += units;
    }
    return text.first(position);
}

} // namespace

int terminalColumns(QStringView text)
{
    int columns = 0;
    for (qsizetype position = 0; position < text.size();) {
        const auto [code, units] = codePointAt(text, position);
        columns += columnsOf(code);
        position += units;
    }
    return columns;
}

QString fitStatusLine(const QString &text, int width)
{
    if (terminalColumns(text) <= width)
        return text;
    if (width < 1)
        return {};
    const QStringList fields = text.split(kStatusFieldSeparator);
    const int markColumns = terminalColumns(kStatusFieldSeparator) + 1;
    int used = terminalColumns(fields.constFirst());
    qsizetype kept = 0;
    // Room for a separator and "…" is reserved before a field counts as kept. With a 3-column
    // separator, fields of 10, 8 and 6 columns in 26: 10 + 4 fits, 21 + 4 fits, 30 + 4 does not,
    // so two are kept.
    while (used + markColumns <= width && kept < fields.size()) {
        ++kept;
        if (kept < fields.size())
            used += terminalColumns(kStatusFieldSeparator) + terminalColumns(fields[kept]);
    }
    if (kept > 0)
        return fields.first(kept).join(kStatusFieldSeparator) + kStatusFieldSeparator + kLeftOut;
    // A first field that fits only without the separator stays whole here: 10 columns in 12 give
    // the field and "…" right after it.
    return leadingColumns(fields.constFirst(), width - 1).toString() + kLeftOut;
}

} // namespace quarvel
