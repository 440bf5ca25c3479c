// A log's clock: whatever the lines, its epochs take every line once and in order, none
// is empty, the first is due at the start and none before the one ahead of it, each time
// lies within the day, a pass lasts at least to its last epoch, and the clock found
// unasked is the one found when it is named, and no clock of another kind.

#include "nmea/logclock.h"

#include <cstdint>
#include <cstdlib>

using namespace quarvel;

namespace {

class SplitLines : public LogLines
{
public:
    explicit SplitLines(const QByteArray &text)
        : m_lines(text.split('\n'))
    {
    }
    int count() const override { return int(m_lines.size()); }
    const QByteArray &line(int index) const override { return m_lines.at(index); }

private:
    QList<QByteArray> m_lines;
};

void checkClock(const LogClock &clock, int lines)
{
    if (clock.epochs.isEmpty() || clock.epochs.first().firstLine != 0 || clock.epochs.first().offset.count() != 0)
        std::abort();
    int next = 0;
    std::chrono::milliseconds previous{0};
    for (const Epoch &epoch : clock.epochs) {
        if (epoch.firstLine != next || epoch.lineCount < 1 || epoch.offset < previous
            || (epoch.msOfDay && (*epoch.msOfDay < 0 || *epoch.msOfDay >= 86'400'000)))
            std::abort();
        next += epoch.lineCount;
        previous = epoch.offset;
    }
    if (next != lines || clock.passLength < previous)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const SplitLines lines(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const std::optional<LogClock> clock = LogClock::of(lines);
    if (!clock)
        return 0;
    checkClock(*clock, lines.count());
    const std::optional<LogClock> named = LogClock::of(lines, clock->source);
    if (!named || !(named->source == clock->source) || named->epochs.size() != clock->epochs.size()
        || named->passLength != clock->passLength)
        std::abort();
    // Nor is a clock of another kind the one found.
    const ClockSource other{clock->source.kind == ClockSource::Kind::Tag ? ClockSource::Kind::Prefix : ClockSource::Kind::Tag,
                            clock->source.address};
    if (other == clock->source)
        std::abort();
    return 0;
}
