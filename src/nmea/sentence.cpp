/*
 * Reads NMEA sentences in place and writes their checksums and times. The constructor finds the
 * "*hh" and the type, and the field and checksum methods work from the position it kept. Fields
 * and type are views into the caller's bytes, which must outlive them. For a time, the type picks
 * a field from a table, parseFieldTime turns it into ms of the day, and sentenceTimeOf adds the
 * address. withChecksum and fieldTimeText go the other way, from values to text.
 */
#include "sentence.h"

#include "common/numbertext.h"

#include <QStringList>

#include <array>

namespace quarvel {

namespace {

constexpr qsizetype kAddressLength = 6; // "$GPRMC"

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // Setting bit 0x20 makes a capital small, so "A" and "a" both give 10. The character must have
    // passed isHexDigit.
    return (c | 0x20) - 'a' + 10;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int twoDigits(QByteArrayView text, qsizetype at)
{
    // Neither the length nor the digits are checked here; parseFieldTime does both before it
    // calls.
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// A sentence's checksum: the XOR of the bytes between its start character and the "*".
unsigned char checksumOf(QByteArrayView body)
{
    unsigned char sum = 0;
    for (const char c : body)
        sum ^= static_cast<unsigned char>(c);
    return sum;
}

struct TimeField
{
    const char *type;
    int field;
};

// GLL carries its time after the position; the others first.
constexpr std::array<TimeField, 8> kTimeFields{{
    {"RMC", 1}, {"GGA", 1}, {"GLL", 5}, {"ZDA", 1}, {"GNS", 1}, {"GBS", 1}, {"GST", 1}, {"GRS", 1},
}};

} // namespace

Sentence::Sentence(QByteArrayView line)
    : m_line(line)
{
    const qsizetype size = line.size();
    // The "*hh" must be the very end: with a line break or other text after it, the sentence
    // counts as having no checksum.
    if (size >= 3 && line[size - 3] == '*' && isHexDigit(line[size - 2]) && isHexDigit(line[size - 1]))
        m_star = size - 3;
    const qsizetype end = m_star >= 0 ? m_star : size;
    // "P" begins a maker's own sentence, whatever follows. The talker is two characters of
    // the address, never a field of its own: "$G,GLL,..." has no type.
    const auto talkerChar = [&line](qsizetype at) { return line[at] != ',' && line[at] != '*'; };
    // The length comes first, so positions 0 to 6 can be read. "$GPRMC," has its comma at 6 and
    // its type, "RMC", at 3 to 5.
    if (end > kAddressLength && (line[0] == '$' || line[0] == '!') && line[1] != 'P' && talkerChar(1)
        && talkerChar(2) && line[kAddressLength] == ',') {
        bool letters = true;
        for (qsizetype i = 3; i < kAddressLength; ++i)
            letters = letters && line[i] >= 'A' && line[i] <= 'Z';
        if (letters)
            m_type = line.sliced(3, 3);
    }
}

std::optional<std::pair<qsizetype, qsizetype>> Sentence::fieldSpan(int index) const
{
    // The checksum is outside the last field. Field 0 is the address with its "$" or "!", so in
    // "$GPZDA,12*hh" field 1 starts at 7 and has length 2.
    const qsizetype end = m_star >= 0 ? m_star : m_line.size();
    qsizetype start = 0;
    for (int i = 0; i < index; ++i) {
        const qsizetype comma = m_line.first(end).indexOf(',', start);
        // Too few commas give nothing, whereas an empty field between two commas gives a span of
        // length 0.
        if (comma < 0)
            return std::nullopt;
        start = comma + 1;
    }
    qsizetype stop = m_line.first(end).indexOf(',', start);
    if (stop < 0)
        stop = end;
    return std::make_pair(start, stop - start);
}

QByteArrayView Sentence::field(int index) const
{
    const auto span = fieldSpan(index);
    // A missing field and an empty one both come back empty; fieldSpan tells them apart.
    return span ? m_line.sliced(span->first, span->second) : QByteArrayView();
}

int Sentence::writtenChecksum() const
{
    // Needs a sentence that ends in "*hh": without one, m_star is no position to count from.
    return hexValue(m_line[m_star + 1]) * 16 + hexValue(m_line[m_star + 2]);
}

int Sentence::computedChecksum() const
{
    const qsizetype end = m_star >= 0 ? m_star : m_line.size();
    // The start character isn't part of the sum, and a text of one character or none gives 0.
    return end > 1 ? checksumOf(m_line.sliced(1, end - 1)) : 0;
}

QByteArray Sentence::withChecksum(char start, QByteArrayView body)
{
    const unsigned char sum = checksumOf(body);
    QByteArray line;
    line.reserve(body.size() + 4);
    // Small sums need the padding: 10 is written "0A". The four bytes reserved are the start
    // character, the "*" and the two digits.
    line.append(start).append(body).append('*').append(QByteArray::number(sum, 16).toUpper().rightJustified(2, '0'));
    return line;
}

std::optional<FieldTime> parseFieldTime(QByteArrayView field)
{
    // Six digits alone, or a point and at least one decimal after them: "123519" and "123519.5"
    // pass, "123519." doesn't.
    if (field.size() < 6 || (field.size() > 6 && (field[6] != '.' || field.size() == 7)))
        return std::nullopt;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (i != 6 && !isDigit(field[i]))
            return std::nullopt;
    }
    const int hours = twoDigits(field, 0);
    const int minutes = twoDigits(field, 2);
    const int seconds = twoDigits(field, 4);
    if (hours > 23 || minutes > 59 || seconds > 59)
        return std::nullopt;
    const int decimals = field.size() > 6 ? int(field.size() - 7) : 0;
    int ms = 0;
    // Missing decimals count as zeros and those after the third are dropped: "123519.5" is 45,319
    // seconds and 500 ms, so 45,319,500. The number of decimals goes back with it, as written.
    for (int i = 0; i < 3; ++i)
        ms = ms * 10 + (i < decimals ? field[7 + i] - '0' : 0);
    return FieldTime{((hours * 60 + minutes) * 60 + seconds) * 1000 + ms, decimals};
}

QByteArray fieldTimeText(int msOfDay, int decimals)
{
    const int seconds = msOfDay / 1000;
    QByteArray text = QByteArray::number(seconds / 3600).rightJustified(2, '0')
        + QByteArray::number(seconds / 60 % 60).rightJustified(2, '0')
        + QByteArray::number(seconds % 60).rightJustified(2, '0');
    if (decimals > 0) {
        // The ms are padded to three digits and then cut, not rounded, so 50 ms with one decimal
        // gives ".0". No more than three decimals can be taken.
        text += '.' + QByteArray::number(msOfDay % 1000).rightJustified(3, '0').first(decimals);
    }
    return text;
}

std::optional<int> timeFieldOf(QByteArrayView type)
{
    for (const TimeField &known : kTimeFields) {
        if (type == QByteArrayView(known.type))
            return known.field;
    }
    return std::nullopt;
}

QString timeBearingTypesText()
{
    QStringList types;
    for (const TimeField &known : kTimeFields)
        types.append(QString::fromLatin1(known.type));
    return alternativesText(types);
}

std::optional<int> sentenceTime(QByteArrayView line)
{
    const Sentence sentence(line);
    // An empty line has no type, so line[0] is read only when there is one. "!" sentences give no
    // time.
    if (sentence.type().isEmpty() || line[0] != '$')
        return std::nullopt;
    const std::optional<int> field = timeFieldOf(sentence.type());
    if (!field)
        return std::nullopt;
    const std::optional<FieldTime> time = parseFieldTime(sentence.field(*field));
    if (!time)
        return std::nullopt;
    return time->msOfDay;
}

} // namespace quarvel

namespace quarvel {

std::optional<SentenceTime> sentenceTimeOf(QByteArrayView line)
{
    const std::optional<int> time = sentenceTime(line);
    if (!time)
        return std::nullopt;
    // A time was found, so the line has a full address: "$GPZDA,..." gives "GPZDA". It is a view
    // into the line, to be copied if kept.
    return SentenceTime{line.sliced(1, kAddressLength - 1), *time};
}

} // namespace quarvel
