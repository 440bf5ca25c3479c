// Reading a sentence: whatever the bytes, its fields put back together with commas are the
// line up to the "*", the type is what the line's address says, a checksum written anew
// is one the line reads as valid, and a time field read and written again is the same
// text (the digits past the millisecond aside).

#include "nmea/sentence.h"

#include <cstdint>
#include <cstdlib>

using namespace quarvel;

namespace {

bool endsWithStarAndHex(QByteArrayView line)
{
    const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); };
    const qsizetype size = line.size();
    return size >= 3 && line[size - 3] == '*' && hex(line[size - 2]) && hex(line[size - 1]);
}

void checkTimeField(QByteArrayView field)
{
    const std::optional<FieldTime> time = parseFieldTime(field);
    if (!time)
        return;
    if (time->msOfDay < 0 || time->msOfDay >= 86'400'000 || time->decimals != (field.size() > 6 ? field.size() - 7 : 0))
        std::abort();
    const int kept = std::min(time->decimals, 3);
    if (fieldTimeText(time->msOfDay, kept) != field.first(kept > 0 ? 7 + kept : 6))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView line(reinterpret_cast<const char *>(data), qsizetype(size));
    const Sentence sentence(line);

    if (sentence.hasChecksum() != endsWithStarAndHex(line))
        std::abort();
    const QByteArrayView body = sentence.hasChecksum() ? line.first(line.size() - 3) : line;
    QByteArray joined;
    int fields = 0;
    for (; sentence.fieldSpan(fields); ++fields) {
        const auto span = *sentence.fieldSpan(fields);
        if (span.first < 0 || span.second < 0 || span.first + span.second > body.size()
            || sentence.field(fields) != body.sliced(span.first, span.second))
            std::abort();
        if (fields > 0)
            joined += ',';
        joined += sentence.field(fields).toByteArray();
    }
    if (joined != body || fields != body.count(',') + 1 || !sentence.field(fields).isEmpty())
        std::abort();

    if (!sentence.type().isEmpty()) {
        if ((line[0] != '$' && line[0] != '!') || line[1] == 'P' || sentence.field(0).size() != 6
            || sentence.type() != line.sliced(3, 3))
            std::abort();
        for (const char c : sentence.type()) {
            if (c < 'A' || c > 'Z')
                std::abort();
        }
    }

    if (!body.isEmpty()) {
        const QByteArray rewritten = Sentence::withChecksum(line[0], body.sliced(1));
        const Sentence again(rewritten);
        if (!again.checksumValid() || again.computedChecksum() != sentence.computedChecksum()
            || rewritten.first(body.size()) != body)
            std::abort();
    }
    if (sentence.checksumValid() && sentence.writtenChecksum() != sentence.computedChecksum())
        std::abort();

    for (int i = 0; i < fields; ++i)
        checkTimeField(sentence.field(i));
    checkTimeField(line);

    if (const std::optional<int> time = sentenceTime(line)) {
        const std::optional<int> index = timeFieldOf(sentence.type());
        if (line[0] != '$' || !index || parseFieldTime(sentence.field(*index))->msOfDay != *time)
            std::abort();
    }

    // Any time of the day written with up to three decimals reads back as itself, cut
    // to those decimals.
    if (size >= 5) {
        const int msOfDay = int((uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16
                                 | uint32_t(data[3]) << 24) % 86'400'000u);
        const int decimals = data[4] % 4;
        const QByteArray text = fieldTimeText(msOfDay, decimals);
        const std::optional<FieldTime> read = parseFieldTime(text);
        int unit = 1000;
        for (int i = 0; i < decimals; ++i)
            unit /= 10;
        if (!read || read->decimals != decimals || read->msOfDay != msOfDay / unit * unit)
            std::abort();
    }
    return 0;
}
