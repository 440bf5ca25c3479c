/*
 * Recognises the time a logger wrote at the start of a line and returns it in UTC ms with the
 * length to skip. ISO 8601 is tried first, then Unix seconds; both parsers return the time and
 * where its text ends. loggerPrefix then accepts it only if a space or tab and the start of a
 * sentence or tag block come next, so a number that merely opens a line isn't taken for a time.
 */
#include "loggerprefix.h"

#include <QDate>

namespace quarvel {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The number written with exactly count digits from at on; -1 when one of them is not a
// digit or the text ends first.
qint64 digitsAt(QByteArrayView text, qsizetype at, qsizetype count)
{
    // Text that is too short gives -1 like a bad digit, so callers test for a negative value and
    // need no length check of their own.
    if (at + count > text.size())
        return -1;
    qint64 value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        if (!isDigit(text[i]))
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Decimals from at: their value in milliseconds (the first three kept) and where they end.
std::pair<qint64, qsizetype> fractionAt(QByteArrayView text, qsizetype at)
{
    qint64 ms = 0;
    qsizetype end = at;
    while (end < text.size() && isDigit(text[end])) {
        // Digits after the third are passed over but still counted in end, so the caller resumes
        // after the whole fraction.
        if (end - at < 3)
            ms = ms * 10 + (text[end] - '0');
        ++end;
    }
    // Short fractions are filled up: "5" becomes 500 and "05" becomes 50.
    for (qsizetype i = end - at; i < 3; ++i)
        ms *= 10;
    return {ms, end};
}

std::optional<std::pair<qint64, qsizetype>> unixTime(QByteArrayView line)
{
    qsizetype end = 0;
    qint64 seconds = 0;
    // Reading stops at ten digits. An eleventh stays where the separator should be, and
    // loggerPrefix refuses the line.
    while (end < line.size() && isDigit(line[end]) && end < 10)
        seconds = seconds * 10 + (line[end++] - '0');
    // Nine digits reach back to 1973; fewer is a count, not a time.
    if (end < 9)
        return std::nullopt;
    qint64 ms = seconds * 1000;
    if (end < line.size() && line[end] == '.') {
        const auto [fraction, fractionEnd] = fractionAt(line, end + 1);
        // A point with no digit after it is no time: the fraction ended where it began.
        if (fractionEnd == end + 1)
            return std::nullopt;
        ms += fraction;
        end = fractionEnd;
    }
    return std::make_pair(ms, end);
}

// "YYYY-MM-DDThh:mm:ss", ".f…", "Z", "±hh:mm" or "±hhmm".
std::optional<std::pair<qint64, qsizetype>> isoTime(QByteArrayView line)
{
    // The length is tested first, which keeps the fixed positions up to 18 inside the line.
    if (line.size() < 19 || line[4] != '-' || line[7] != '-' || line[10] != 'T' || line[13] != ':' || line[16] != ':')
        return std::nullopt;
    const qint64 year = digitsAt(line, 0, 4);
    const qint64 month = digitsAt(line, 5, 2);
    const qint64 day = digitsAt(line, 8, 2);
    const qint64 hours = digitsAt(line, 11, 2);
    const qint64 minutes = digitsAt(line, 14, 2);
    const qint64 seconds = digitsAt(line, 17, 2);
    const QDate date{int(year), int(month), int(day)};
    // A part that isn't digits is -1 and fails here. The date check also refuses days such as 30
    // February, and a leap second, 60, is refused.
    if (year < 0 || month < 0 || day < 0 || !date.isValid() || hours < 0 || hours > 23 || minutes < 0 || minutes > 59
        || seconds < 0 || seconds > 59)
        return std::nullopt;
    // For 2023-11-14T22:13:20 it is 19,675 days, so 472,222 hours, 28,333,333 minutes, and with
    // the 20 seconds 1,700,000,000,000 ms.
    qint64 ms = ((QDate(1970, 1, 1).daysTo(date) * 24 + hours) * 60 + minutes) * 60'000 + seconds * 1000;
    qsizetype end = 19;
    if (end < line.size() && (line[end] == '.' || line[end] == ',')) {
        const auto [fraction, fractionEnd] = fractionAt(line, end + 1);
        if (fractionEnd == end + 1)
            return std::nullopt;
        ms += fraction;
        end = fractionEnd;
    }
    if (end < line.size() && line[end] == 'Z') {
        ++end;
    } else if (end < line.size() && (line[end] == '+' || line[end] == '-')) {
        const qint64 zoneHours = digitsAt(line, end + 1, 2);
        // "+01:00" has its minutes four characters after the sign and takes six in all; "+0100"
        // has them at three and takes five.
        const bool colon = end + 3 < line.size() && line[end + 3] == ':';
        const qint64 zoneMinutes = digitsAt(line, end + (colon ? 4 : 3), 2);
        if (zoneHours < 0 || zoneHours > 23 || zoneMinutes < 0 || zoneMinutes > 59)
            return std::nullopt;
        // The time is local to the zone: UTC is that much behind a zone east of Greenwich.
        const qint64 zoneMs = (zoneHours * 60 + zoneMinutes) * 60'000;
        ms += line[end] == '+' ? -zoneMs : zoneMs;
        end += colon ? 6 : 5;
    }
    return std::make_pair(ms, end);
}

} // namespace

std::optional<LoggerPrefix> loggerPrefix(QByteArrayView line)
{
    LoggerPrefix prefix;
    // The order can't confuse the two: an ISO date has a "-" after four digits, too few for
    // unixTime.
    std::optional<std::pair<qint64, qsizetype>> time = isoTime(line);
    if (time) {
        prefix.kind = LoggerPrefix::Kind::Iso;
    } else {
        time = unixTime(line);
    }
    if (!time)
        return std::nullopt;
    const qsizetype end = time->second;
    // At least one character must follow the separator, which makes line[end + 1] readable below.
    if (end + 1 >= line.size() || (line[end] != ' ' && line[end] != '\t'))
        return std::nullopt;
    const char next = line[end + 1];
    if (next != '$' && next != '!' && next != '\\')
        return std::nullopt;
    prefix.length = end + 1;
    prefix.unixMs = time->first;
    return prefix;
}

} // namespace quarvel
