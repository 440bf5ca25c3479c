#include "timeshift.h"

#include "nmea/lineclock.h"
#include "nmea/sentence.h"

#include <QDate>
#include <QDateTime>
#include <QList>

#include <utility>

namespace quarvel {

namespace {

constexpr qint64 kUsPerSecond = 1'000'000;
constexpr qint64 kSecondsPerDay = 24 * 3600;

// Where a type keeps its date: RMC one ddmmyy field, ZDA day, month and four-digit year.
enum class DateForm { None, Ddmmyy, ZdaFields };

DateForm dateFormOf(QByteArrayView type)
{
    if (type == "RMC")
        return DateForm::Ddmmyy;
    if (type == "ZDA")
        return DateForm::ZdaFields;
    return DateForm::None;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int number(QByteArrayView digits)
{
    int value = 0;
    for (const char c : digits) {
        if (!isDigit(c))
            return -1;
        value = value * 10 + (c - '0');
    }
    return digits.isEmpty() ? -1 : value;
}

// Two-digit years as receivers mean them: 80 to 99 are the 1900s.
int fullYear(int twoDigits)
{
    return twoDigits >= 80 ? 1900 + twoDigits : 2000 + twoDigits;
}

// Whether the sentence writes a date at all: a receiver without a fix leaves it empty.
bool writesDate(const Sentence &sentence, DateForm form)
{
    if (form == DateForm::Ddmmyy)
        return !sentence.field(9).isEmpty();
    if (form == DateForm::ZdaFields)
        return !sentence.field(2).isEmpty() || !sentence.field(3).isEmpty() || !sentence.field(4).isEmpty();
    return false;
}

bool validDate(const Sentence &sentence, DateForm form)
{
    QDate date;
    if (form == DateForm::Ddmmyy) {
        const QByteArrayView field = sentence.field(9);
        if (field.size() != 6 || number(field.sliced(4, 2)) < 0)
            return false;
        date = QDate(fullYear(number(field.sliced(4, 2))), number(field.sliced(2, 2)), number(field.first(2)));
    } else if (form == DateForm::ZdaFields) {
        const QByteArrayView day = sentence.field(2);
        const QByteArrayView month = sentence.field(3);
        const QByteArrayView year = sentence.field(4);
        // A year of other characters reads as -1, which QDate takes for 1 BC.
        if (day.size() != 2 || month.size() != 2 || year.size() != 4 || number(year) < 0)
            return false;
        date = QDate(number(year), number(month), number(day));
    }
    return date.isValid();
}

QByteArray digitsText(qint64 value, int width)
{
    return QByteArray::number(value).rightJustified(width, '0');
}

// The first decimals digits of the second's fraction, cut (never rounded up); past the
// microsecond, which the clock does not give, zeros.
QByteArray fractionText(qint64 usOfSecond, int decimals)
{
    QByteArray text = digitsText(usOfSecond, 6);
    if (decimals <= 6)
        return text.first(decimals);
    return text + QByteArray(decimals - 6, '0');
}

// The decimals written from at on.
int decimalsAt(QByteArrayView text, qsizetype at)
{
    qsizetype end = at;
    while (end < text.size() && isDigit(text[end]))
        ++end;
    return int(end - at);
}

QByteArray clockText(QDateTime time)
{
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1();
}

// A replacement of part of a text, by its place in it.
struct Replacement
{
    std::pair<qsizetype, qsizetype> span;
    QByteArray text;
};

// From the last replacement back, so the earlier spans stay where they are.
QByteArray replaced(QByteArrayView text, const QList<Replacement> &replacements)
{
    QByteArray result = text.toByteArray();
    for (auto it = replacements.crbegin(); it != replacements.crend(); ++it)
        result.replace(it->span.first, it->span.second, it->text);
    return result;
}

std::optional<QByteArray> stampedSentence(QByteArrayView line, qint64 wallUs)
{
    const Sentence sentence(line);
    const std::optional<int> timeIndex = timeFieldOf(sentence.type());
    if (!timeIndex || !sentence.checksumValid())
        return std::nullopt;
    const std::optional<FieldTime> time = parseFieldTime(sentence.field(*timeIndex));
    if (!time)
        return std::nullopt;
    // A time set beside a date that is no date would make a fix of no day.
    const DateForm form = dateFormOf(sentence.type());
    const bool dated = validDate(sentence, form);
    if (!dated && writesDate(sentence, form))
        return std::nullopt;

    const qint64 seconds = wallUs / kUsPerSecond;
    const qint64 secondOfDay = seconds % kSecondsPerDay;
    QByteArray timeText = digitsText(secondOfDay / 3600, 2) + digitsText(secondOfDay / 60 % 60, 2)
        + digitsText(secondOfDay % 60, 2);
    if (time->decimals > 0)
        timeText += '.' + fractionText(wallUs % kUsPerSecond, time->decimals);
    QList<Replacement> replacements{{*sentence.fieldSpan(*timeIndex), timeText}};
    if (dated) {
        const QDate date = QDate(1970, 1, 1).addDays(seconds / kSecondsPerDay);
        if (form == DateForm::Ddmmyy) {
            replacements.append({*sentence.fieldSpan(9), digitsText(date.day(), 2) + digitsText(date.month(), 2)
                                                             + digitsText(date.year() % 100, 2)});
        } else {
            replacements.append({*sentence.fieldSpan(2), digitsText(date.day(), 2)});
            replacements.append({*sentence.fieldSpan(3), digitsText(date.month(), 2)});
            replacements.append({*sentence.fieldSpan(4), digitsText(date.year(), 4)});
        }
    }
    const QByteArray body = replaced(line.first(line.size() - 3), replacements).sliced(1);
    return Sentence::withChecksum(line[0], body);
}

// Between the backslashes.
std::optional<QByteArray> stampedTagBlock(const TagBlock &block, qint64 wallUs)
{
    if (!block.unixMs || (block.hasChecksum && !block.checksumValid()))
        return std::nullopt;
    const qint64 value = block.unixSpan.second == 13 ? wallUs / 1000 : wallUs / kUsPerSecond;
    const QByteArrayView fields = block.hasChecksum ? block.text.first(block.text.size() - 3) : block.text;
    QByteArray text = replaced(fields, {{block.unixSpan, QByteArray::number(value)}});
    if (block.hasChecksum) {
        unsigned char sum = 0;
        for (const char c : std::as_const(text))
            sum ^= static_cast<unsigned char>(c);
        text += '*' + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0');
    }
    return text;
}

// Without the space or tab after it.
QByteArray stampedPrefix(QByteArrayView prefix, LoggerPrefix::Kind kind, qint64 wallUs)
{
    const qint64 seconds = wallUs / kUsPerSecond;
    const qint64 usOfSecond = wallUs % kUsPerSecond;
    if (kind == LoggerPrefix::Kind::Unix) {
        QByteArray text = QByteArray::number(seconds);
        const qsizetype point = prefix.indexOf('.');
        if (point >= 0)
            text += '.' + fractionText(usOfSecond, decimalsAt(prefix, point + 1));
        return text;
    }
    // "YYYY-MM-DDThh:mm:ss", a fraction, then the zone as it was written, the time local to it.
    qsizetype end = 19;
    QByteArray fraction;
    if (end < prefix.size() && (prefix[end] == '.' || prefix[end] == ',')) {
        const int decimals = decimalsAt(prefix, end + 1);
        fraction = prefix[end] + fractionText(usOfSecond, decimals);
        end += 1 + decimals;
    }
    const QByteArrayView zone = prefix.sliced(end);
    qint64 zoneSeconds = 0;
    if (!zone.isEmpty() && zone[0] != 'Z') {
        const bool colon = zone.size() > 3 && zone[3] == ':';
        zoneSeconds = (number(zone.sliced(1, 2)) * 60 + number(zone.sliced(colon ? 4 : 3, 2))) * 60;
        if (zone[0] == '-')
            zoneSeconds = -zoneSeconds;
    }
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds + zoneSeconds, Qt::UTC);
    return clockText(local) + fraction + zone.toByteArray();
}

} // namespace

std::optional<QByteArray> stampedLine(QByteArrayView line, std::chrono::microseconds wallUtc)
{
    const qint64 wallUs = wallUtc.count();
    const LogLine read = readLogLine(line);
    if (read.comment)
        return std::nullopt;
    QList<Replacement> replacements;
    if (read.prefix) {
        const qsizetype length = read.prefix->length - 1;
        replacements.append({{0, length}, stampedPrefix(line.first(length), read.prefix->kind, wallUs)});
    }
    for (const TagBlock &block : read.tagBlocks) {
        const std::optional<QByteArray> stamped = stampedTagBlock(block, wallUs);
        if (stamped)
            replacements.append({{block.text.data() - line.data(), block.text.size()}, *stamped});
    }
    const std::optional<QByteArray> sentence = stampedSentence(read.sentence, wallUs);
    if (sentence) {
        replacements.append({{read.sentence.data() - line.data(), read.sentence.size()}, *sentence});
        // Where a sentence ends is read from its checksum: in a line with more than one
        // "*hh" (a body with a "*" in it, which 0183 forbids), the new time can make an
        // earlier one good, and a reader would then take a shorter sentence than was set.
        // Such a sentence is sent with its own time.
        if (readLogLine(replaced(line, replacements)).sentence.size() != sentence->size())
            replacements.removeLast();
    }
    if (replacements.isEmpty())
        return std::nullopt;
    return replaced(line, replacements);
}

} // namespace quarvel
