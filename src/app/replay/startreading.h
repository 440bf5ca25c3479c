#pragma once

#include "nmea/lineclock.h"

#include <QStringList>

namespace quarvel {

class Console;
class LineCheck;
class LineStore;
struct ReplayOptions;

// What the start reads of the files before the first line leaves; the play reads them
// again as it goes.

// A sentence for each stored line that, with its CR LF, is too long for one datagram,
// naming it by its place in the cycle.
QStringList linesTooLongForUdp(const LineStore &store);

// Each file to its end, in order, every line checked, nothing held.
void checkFiles(const QStringList &files, LineCheck &check, Console &console);

// The first lines of the files, in order, into the store, up to kLookAheadLines or
// kLookAheadBytes: what the UDP bound and the hint on the log's pace read of a log that
// plays as it is read, held for the whole play.
inline constexpr int kLookAheadLines = 10'000;
inline constexpr qsizetype kLookAheadBytes = 4 * 1024 * 1024;
void readLookAhead(const QStringList &files, LineStore &store);

// Without -t: the start says once when the first lines hold several lines an epoch, which
// one line an interval plays at another pace than the log was recorded at.
void tellOfThePace(const LineStore &lookAhead, Console &console);

// The clock of -t, said at the start: the one named, or the first a line of the files
// carries. The files are read up to the first line with a time of it, holding none of
// them. Throws Error(LogClockMissing) when no line has one.
ClockSource logClockOf(const ReplayOptions &options, Console &console);

} // namespace quarvel
