// Finding a line's clocks: whatever the bytes, a logger's prefix ends in one space or
// tab before "$", "!" or "\", the sentence runs to the line's end or to the comma of a
// hub's trailer, a comment carries no time, a sentence's time lies within the day, and
// the clock a line is paced by is one it carries.

#include "nmea/lineclock.h"

#include <cstdint>
#include <cstdlib>

using namespace quarvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView line(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const std::optional<LoggerPrefix> prefix = loggerPrefix(line)) {
        if (prefix->length < 2 || prefix->length >= line.size())
            std::abort();
        const char separator = line[prefix->length - 1];
        const char next = line[prefix->length];
        if ((separator != ' ' && separator != '\t') || (next != '$' && next != '!' && next != '\\'))
            std::abort();
    }
    const LogLine read = readLogLine(line);
    if (read.comment != line.startsWith('#'))
        std::abort();
    if (!read.comment) {
        // The sentence runs to the line's end, or to the comma of a hub's trailer.
        const qsizetype end = qsizetype(read.sentence.data() - line.data()) + read.sentence.size();
        if (read.sentence.data() < line.data() || end > line.size())
            std::abort();
        if (read.suffixMs ? end >= line.size() || line[end] != ',' : end != line.size())
            std::abort();
    }
    const LineClocks clocks = lineClocks(line);
    if (read.comment && (clocks.tagMs || clocks.prefixMs || clocks.sentence))
        std::abort();
    if (clocks.sentence && (clocks.sentence->msOfDay < 0 || clocks.sentence->msOfDay >= 86'400'000))
        std::abort();
    if (const std::optional<ClockSource> first = firstClockOf(clocks); first && !timeBy(clocks, *first))
        std::abort();
    if (const std::optional<GroupPart> part = groupPartOf(read); part && (part->part < 1 || part->part > part->total))
        std::abort();
    return 0;
}
