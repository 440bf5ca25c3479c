#pragma once

#include "nmea/loggerprefix.h"
#include "nmea/sentence.h"
#include "nmea/tagblock.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

namespace quarvel {

// A line of a log as loggers keep them: a "#" comment, or a sentence with what a logger
// may have written before it, its own time first, then NMEA 4.10 tag blocks.
struct LogLine
{
    bool comment = false;
    std::optional<LoggerPrefix> prefix;
    QList<TagBlock> tagBlocks;
    // A "\" before the sentence that no other closes.
    bool unclosedTagBlock = false;
    // What follows the prefix and the tag blocks, up to a hub's trailer: the line itself
    // when it has none of them.
    QByteArrayView sentence;
    // What some AIS hubs write after a good checksum: ",d-109,S2105,…,1325394060", fields
    // of their own, the last a Unix time; its ms.
    std::optional<qint64> suffixMs;
};

LogLine readLogLine(QByteArrayView line);

// Every time a line carries: a full date and time from the tag block's "c:", the
// logger's prefix and a hub's trailer, the time of day from the sentence.
struct LineClocks
{
    std::optional<qint64> tagMs;
    std::optional<qint64> prefixMs;
    std::optional<qint64> suffixMs;
    std::optional<SentenceTime> sentence;
};

LineClocks lineClocks(QByteArrayView line);

// One of the clocks a log may keep: the tag blocks', the logger's prefix, a hub's trailer,
// or the times of one sentence, talker and type ("GPZDA").
struct ClockSource
{
    enum class Kind { Tag, Prefix, Suffix, Sentence };

    Kind kind = Kind::Sentence;
    QByteArray address;

    // A full date and time, where midnight is no wrap; a sentence's is a time of day.
    bool dated() const { return kind != Kind::Sentence; }
    bool operator==(const ClockSource &other) const { return kind == other.kind && address == other.address; }
};

// The line's own time by that clock: ms since 1970 when dated, else ms of the day.
std::optional<qint64> timeBy(const LineClocks &clocks, const ClockSource &source);

// The clock a line would be paced by on its own: the tag block's "c:", else the
// logger's prefix, else a hub's trailer, else the sentence's time.
std::optional<ClockSource> firstClockOf(const LineClocks &clocks);

// A part of a message sent in several sentences: the tag block's "g:" or, without one,
// an encapsulated ("!") sentence's total, number and sequence id (AIS's 2-part messages).
struct GroupPart
{
    // Parts of one group share it.
    QByteArray key;
    int part = 0;
    int total = 0;
};

// Nothing for a sentence that is whole by itself.
std::optional<GroupPart> groupPartOf(const LogLine &line);

} // namespace quarvel
