// Moving a line's time: whatever the bytes and the offset, a line that is not a sentence
// with a valid checksum and a time to move comes back byte for byte, a moved time keeps
// the line's length and its fields, the checksum stays valid, and no offset changes
// nothing but the case of the checksum's letters.

#include "nmea/sentence.h"
#include "nmea/timeshift.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace quarvel;

namespace {

bool shiftsTime(QByteArrayView type)
{
    return type == "RMC" || type == "GGA" || type == "GLL" || type == "ZDA" || type == "GNS";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first eight bytes are the offset, up to about 30 years either way.
    if (size < 8)
        return 0;
    int64_t raw = 0;
    std::memcpy(&raw, data, sizeof raw);
    const std::chrono::milliseconds offset(raw % 1'000'000'000'000);
    const QByteArray line(reinterpret_cast<const char *>(data + 8), qsizetype(size - 8));

    const QByteArray shifted = shiftedLine(line, offset);
    const Sentence before(line);
    const Sentence after(shifted);
    const std::optional<int> timeIndex = timeFieldOf(before.type());
    const bool timed = shiftsTime(before.type()) && before.checksumValid() && parseFieldTime(before.field(*timeIndex));

    if (!timed && shifted != line)
        std::abort();
    if (before.checksumValid() && !after.checksumValid())
        std::abort();
    if (shifted == line)
        return 0;
    if (shifted.size() != line.size() || shifted.count(',') != line.count(',') || shifted[0] != line[0]
        || after.type() != before.type() || !parseFieldTime(after.field(*timeIndex)))
        std::abort();
    if (offset.count() == 0 && shifted.first(shifted.size() - 2) != line.first(line.size() - 2))
        std::abort();
    return 0;
}
