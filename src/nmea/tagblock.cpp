#include "tagblock.h"

namespace quarvel {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))
        return (c | 0x20) - 'a' + 10;
    return -1;
}

// A plain decimal number of 1 to digits digits.
std::optional<qint64> number(QByteArrayView text, qsizetype digits)
{
    if (text.isEmpty() || text.size() > digits)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "c:": seconds (up to 10 digits, past 2286 no longer), or milliseconds with 13.
std::optional<qint64> unixMsOf(QByteArrayView value)
{
    const std::optional<qint64> count = number(value, 13);
    if (!count || (value.size() > 10 && value.size() != 13))
        return std::nullopt;
    return value.size() == 13 ? *count : *count * 1000;
}

// "g:part-total-id", each a number; part from 1 to total.
std::optional<TagGroup> groupOf(QByteArrayView value)
{
    const qsizetype first = value.indexOf('-');
    const qsizetype second = first < 0 ? -1 : value.indexOf('-', first + 1);
    if (second < 0)
        return std::nullopt;
    const std::optional<qint64> part = number(value.first(first), 4);
    const std::optional<qint64> total = number(value.sliced(first + 1, second - first - 1), 4);
    const QByteArrayView id = value.sliced(second + 1);
    if (!part || !total || !number(id, 12) || *part < 1 || *part > *total)
        return std::nullopt;
    return TagGroup{int(*part), int(*total), id};
}

} // namespace

TagBlock parseTagBlock(QByteArrayView text)
{
    TagBlock block;
    block.text = text;
    qsizetype end = text.size();
    const qsizetype star = text.lastIndexOf('*');
    if (star >= 0 && star + 3 == text.size() && hexValue(text[star + 1]) >= 0 && hexValue(text[star + 2]) >= 0) {
        block.hasChecksum = true;
        block.writtenChecksum = hexValue(text[star + 1]) * 16 + hexValue(text[star + 2]);
        end = star;
    }
    unsigned char sum = 0;
    for (const char c : text.first(end))
        sum ^= static_cast<unsigned char>(c);
    block.computedChecksum = sum;
    qsizetype start = 0;
    while (start <= end) {
        qsizetype comma = text.first(end).indexOf(',', start);
        if (comma < 0)
            comma = end;
        const QByteArrayView field = text.sliced(start, comma - start);
        if (field.size() >= 2 && field[1] == ':') {
            const QByteArrayView value = field.sliced(2);
            if (field[0] == 'c' && !block.unixMs) {
                block.unixMs = unixMsOf(value);
                block.unixSpan = {start + 2, value.size()};
            }
            else if (field[0] == 'g' && !block.group)
                block.group = groupOf(value);
        }
        start = comma + 1;
    }
    return block;
}

std::optional<LeadingTagBlock> leadingTagBlock(QByteArrayView line)
{
    if (line.isEmpty() || line[0] != '\\')
        return std::nullopt;
    const qsizetype close = line.indexOf('\\', 1);
    if (close < 0)
        return std::nullopt;
    return LeadingTagBlock{parseTagBlock(line.sliced(1, close - 1)), close + 1};
}

} // namespace quarvel
