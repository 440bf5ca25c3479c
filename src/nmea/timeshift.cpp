#include "timeshift.h"

#include "nmea/logclock.h"
#include "nmea/loglines.h"
#include "nmea/sentence.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <optional>

namespace quarvel {

namespace {

using namespace std::chrono_literals;

constexpr qint64 kMsPerDay = 24 * 3600 * 1000;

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

bool shiftsTime(QByteArrayView type)
{
    return type == "RMC" || type == "GGA" || type == "GLL" || type == "ZDA" || type == "GNS";
}

int number(QByteArrayView digits)
{
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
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

std::optional<QDate> dateOf(const Sentence &sentence, DateForm form)
{
    QDate date;
    if (form == DateForm::Ddmmyy) {
        const QByteArrayView field = sentence.field(9);
        if (field.size() != 6)
            return std::nullopt;
        const int year = number(field.sliced(4, 2));
        if (year < 0)
            return std::nullopt;
        date = QDate(fullYear(year), number(field.sliced(2, 2)), number(field.first(2)));
    } else if (form == DateForm::ZdaFields) {
        const QByteArrayView day = sentence.field(2);
        const QByteArrayView month = sentence.field(3);
        const QByteArrayView year = sentence.field(4);
        if (day.size() != 2 || month.size() != 2 || year.size() != 4)
            return std::nullopt;
        // A year of other characters reads as -1, which QDate takes for 1 BC.
        if (number(year) < 0)
            return std::nullopt;
        date = QDate(number(year), number(month), number(day));
    }
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QByteArray twoDigitText(int value)
{
    return QByteArray::number(value).rightJustified(2, '0');
}

// A replacement of one field, by its place in the line.
struct Replacement
{
    std::pair<qsizetype, qsizetype> span;
    QByteArray text;
};

} // namespace

QByteArray shiftedLine(const QByteArray &line, std::chrono::milliseconds offset)
{
    const Sentence sentence(line);
    if (!shiftsTime(sentence.type()) || !sentence.checksumValid())
        return line;
    const int timeIndex = *timeFieldOf(sentence.type());
    const QByteArrayView timeField = sentence.field(timeIndex);
    const std::optional<FieldTime> time = parseFieldTime(timeField);
    if (!time)
        return line;
    // A time moved beside a date that is no date would make a fix of no day.
    const DateForm form = dateFormOf(sentence.type());
    const std::optional<QDate> date = dateOf(sentence, form);
    if (!date && writesDate(sentence, form))
        return line;

    // The written precision is kept: the new time is rounded to its last decimal, and the
    // digits past the millisecond, which whole milliseconds of offset do not change, are
    // carried as they were.
    const int exact = std::min(time->decimals, 3);
    const qint64 unit = qint64(std::pow(10, 3 - exact));
    const qint64 shiftedMs = time->msOfDay + offset.count();
    const qint64 roundedMs = qint64(std::floor(double(shiftedMs) / unit + 0.5)) * unit;
    const qint64 days = qint64(std::floor(double(roundedMs) / kMsPerDay));
    const int msOfDay = int(roundedMs - days * kMsPerDay);
    const QByteArrayView pastMs = time->decimals > 3 ? timeField.sliced(10) : QByteArrayView();

    QList<Replacement> replacements{{*sentence.fieldSpan(timeIndex), fieldTimeText(msOfDay, exact).append(pastMs)}};
    if (date) {
        const QDate moved = date->addDays(days);
        // A year the field cannot hold, before year 1 or past 9999, is left unwritten, and
        // with it the line.
        if (moved.year() < 1 || moved.year() > 9999)
            return line;
        if (form == DateForm::Ddmmyy) {
            replacements.append({*sentence.fieldSpan(9), twoDigitText(moved.day()) + twoDigitText(moved.month())
                                                             + twoDigitText(moved.year() % 100)});
        } else {
            replacements.append({*sentence.fieldSpan(2), twoDigitText(moved.day())});
            replacements.append({*sentence.fieldSpan(3), twoDigitText(moved.month())});
            replacements.append({*sentence.fieldSpan(4), QByteArray::number(moved.year()).rightJustified(4, '0')});
        }
    }

    // From the last field back, so the earlier spans stay where they are.
    QByteArray body = line.sliced(1, line.size() - 4);
    for (auto it = replacements.crbegin(); it != replacements.crend(); ++it)
        body.replace(it->span.first - 1, it->span.second, it->text);
    return Sentence::withChecksum(line[0], body);
}

std::chrono::milliseconds offsetToNow(const LogLines &lines, const LogClock &clock, const QDateTime &nowUtc)
{
    const Epoch &first = clock.epochs.first();
    for (const Epoch &epoch : clock.epochs) {
        for (int line = epoch.firstLine; line < epoch.firstLine + epoch.lineCount; ++line) {
            const Sentence sentence(lines.line(line));
            const std::optional<QDate> date = dateOf(sentence, dateFormOf(sentence.type()));
            const std::optional<FieldTime> time = date ? parseFieldTime(sentence.field(1)) : std::nullopt;
            if (!time)
                continue;
            // When the first epoch was, by the date and time of this one and the log's clock.
            const QDateTime dated(*date, QTime::fromMSecsSinceStartOfDay(time->msOfDay), Qt::UTC);
            const qint64 firstMs = dated.toMSecsSinceEpoch() - (epoch.offset - first.offset).count();
            const qint64 seconds = std::llround(double(nowUtc.toMSecsSinceEpoch() - firstMs) / 1000);
            return std::chrono::seconds(seconds);
        }
    }
    const qint64 sinceMidnight = nowUtc.time().msecsSinceStartOfDay();
    const qint64 seconds = std::llround(double(sinceMidnight - first.msOfDay) / 1000);
    return std::chrono::seconds(((seconds % 86400) + 86400) % 86400);
}

} // namespace quarvel
