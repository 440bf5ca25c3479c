// Setting a line's times to a moment: whatever the bytes and the moment, a line with no
// time to set comes back as nothing, a sentence with a valid checksum keeps it valid, a
// set sentence keeps its fields and its type, and its time is one.

#include "nmea/lineclock.h"
#include "nmea/sentence.h"
#include "nmea/timeshift.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace quarvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first eight bytes are the moment, from 2001 to about 2286, when Unix time has ten digits.
    if (size < 8)
        return 0;
    uint64_t raw = 0;
    std::memcpy(&raw, data, sizeof raw);
    const std::chrono::microseconds wall(1'000'000'000'000'000 + qint64(raw % 9'000'000'000'000'000));
    const QByteArray line(reinterpret_cast<const char *>(data + 8), qsizetype(size - 8));

    const std::optional<QByteArray> stamped = stampedLine(line, wall);
    if (!stamped)
        return 0;
    const LogLine before = readLogLine(line);
    const LogLine after = readLogLine(*stamped);
    if (before.comment || after.comment || bool(before.prefix) != bool(after.prefix)
        || before.tagBlocks.size() != after.tagBlocks.size())
        std::abort();
    for (qsizetype i = 0; i < before.tagBlocks.size(); ++i) {
        if (before.tagBlocks[i].checksumValid() && !after.tagBlocks[i].checksumValid())
            std::abort();
    }
    const Sentence sentenceBefore(before.sentence);
    const Sentence sentenceAfter(after.sentence);
    if (sentenceBefore.checksumValid() && !sentenceAfter.checksumValid())
        std::abort();
    if (after.sentence == before.sentence)
        return 0;
    const std::optional<int> timeIndex = timeFieldOf(sentenceBefore.type());
    if (!timeIndex || after.sentence.size() != before.sentence.size()
        || after.sentence.count(',') != before.sentence.count(',') || sentenceAfter.type() != sentenceBefore.type()
        || !parseFieldTime(sentenceAfter.field(*timeIndex)))
        std::abort();
    return 0;
}
