// Reading a tag block: whatever the bytes, a leading block ends at its closing backslash
// and holds the text between; its checksum is the XOR of the text before the "*", a
// "c:" time is never negative, and a group's part lies between 1 and its total.

#include "nmea/tagblock.h"

#include <cstdint>
#include <cstdlib>

using namespace quarvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    const TagBlock block = parseTagBlock(input);
    if (block.text != input)
        std::abort();
    const qsizetype checked = block.hasChecksum ? input.size() - 3 : input.size();
    unsigned char sum = 0;
    for (const char c : input.first(checked))
        sum ^= static_cast<unsigned char>(c);
    if (block.computedChecksum != sum || (block.hasChecksum && input[checked] != '*'))
        std::abort();
    if (block.unixMs && *block.unixMs < 0)
        std::abort();
    if (block.group && (block.group->part < 1 || block.group->part > block.group->total))
        std::abort();
    if (const std::optional<LeadingTagBlock> leading = leadingTagBlock(input)) {
        if (leading->end < 2 || leading->end > input.size() || input[0] != '\\' || input[leading->end - 1] != '\\'
            || leading->block.text != input.sliced(1, leading->end - 2) || leading->block.text.contains('\\'))
            std::abort();
    } else if (input.startsWith('\\') && input.sliced(1).contains('\\')) {
        std::abort(); // a closed block not found
    }
    return 0;
}
