#pragma once

#include "nmea/loglines.h"

#include <QByteArray>

#include <chrono>

class QDateTime;


namespace quarvel {

struct LogClock;

// Moves the time fields of RMC, GGA, GLL, ZDA and GNS, and the dates of RMC and ZDA, by
// one offset, and writes the sentence's checksum anew; the time keeps every decimal it
// was written with. A line whose checksum is wrong, or that has none, a time that is no
// time, a sentence whose date is no date (290299), and a maker's own sentence ($P...)
// are left as they are, as is every other line.
QByteArray shiftedLine(const QByteArray &line, std::chrono::milliseconds offset);

// The offset, in whole seconds, that gives the log's first epoch the present time and
// date. The date is the one the log's first dated sentence (RMC, ZDA) carries, taken
// back to the first epoch by the log's clock; a log without dates is moved by time of day.
std::chrono::milliseconds offsetToNow(const LogLines &lines, const LogClock &clock, const QDateTime &nowUtc);

} // namespace quarvel
