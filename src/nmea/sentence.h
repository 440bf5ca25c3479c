#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace quarvel {

// One line read as an NMEA 0183 sentence: "$GPRMC,123519,A,...*6A". The line itself
// is not copied: a Sentence lives no longer than the bytes it reads.
class Sentence
{
public:
    explicit Sentence(QByteArrayView line);

    // "$" or "!", a two-character talker and a three-letter type, then a comma: the type,
    // "RMC" for "$GPRMC,...". Empty for a line of another shape, and for a maker's own
    // sentence ("$PGRMC,...", "$PGRME,..."), whose letters after the "P" are no type.
    QByteArrayView type() const { return m_type; }
    // Field 0 is the address ("$GPRMC"); the last field ends before the "*". Empty past the last.
    QByteArrayView field(int index) const;
    // Where field index starts and how long it is, in the line; nothing past the last field.
    std::optional<std::pair<qsizetype, qsizetype>> fieldSpan(int index) const;

    // The line ends with "*hh", two hex digits.
    bool hasChecksum() const { return m_star >= 0; }
    // The checksum written after the "*".
    int writtenChecksum() const;
    // The XOR of the bytes between the start character and the "*" (or the line's end).
    int computedChecksum() const;
    bool checksumValid() const { return hasChecksum() && writtenChecksum() == computedChecksum(); }

    // The line with its body replaced and a checksum that matches it: "$" + body + "*hh".
    static QByteArray withChecksum(char start, QByteArrayView body);

private:
    QByteArrayView m_line;
    QByteArrayView m_type;
    // Position of the "*" of a final "*hh"; -1 without one.
    qsizetype m_star = -1;
};

// A time field, "hhmmss" with optional decimals: the time of day in milliseconds and
// how many decimals it was written with.
struct FieldTime
{
    int msOfDay = 0;
    int decimals = 0;
};

std::optional<FieldTime> parseFieldTime(QByteArrayView field);
// The time of day written as a field with that many decimals, from none to 3.
QByteArray fieldTimeText(int msOfDay, int decimals);

// The position of the time field of a sentence type that carries the time of its fix
// (RMC, GGA, GLL, ZDA, GNS, GBS, GST, GRS); nothing for any other type.
std::optional<int> timeFieldOf(QByteArrayView type);
// Those types, as the texts list them: "RMC, GGA, … ou GRS".
QString timeBearingTypesText();

// The time of day a line carries, when it is one of the time-bearing sentences with
// a well-formed time field.
std::optional<int> sentenceTime(QByteArrayView line);

} // namespace quarvel

namespace quarvel {

// The time a line carries, as sentenceTime() finds it, and the talker and type of the
// sentence ("GPRMC") that carries it.
struct SentenceTime
{
    QByteArrayView address;
    int msOfDay = 0;
};

std::optional<SentenceTime> sentenceTimeOf(QByteArrayView line);

} // namespace quarvel
