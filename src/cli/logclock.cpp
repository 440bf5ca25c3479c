#include "logclock.h"

#include "cli/sentence.h"
#include "replay/linestore.h"

namespace quarvel::cli {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kDay = 24h;

// How long after one epoch the next is due, from their times of day.
std::chrono::milliseconds gapBetween(int earlierMs, int laterMs)
{
    std::chrono::milliseconds gap(laterMs - earlierMs);
    // Just past midnight: 23:59:59 to 00:00:00 is one second.
    if (gap < 0ms && gap + kDay <= LogClock::kLongestGap)
        gap += kDay;
    if (gap <= 0ms || gap > LogClock::kLongestGap)
        return LogClock::kGapAtCut;
    return gap;
}

} // namespace

const QByteArray &lineByLoadOrder(const LineStore &store, int index)
{
    return store.at(store.count() - 1 - index);
}

std::optional<LogClock> LogClock::of(const LineStore &store)
{
    LogClock clock;
    for (int line = 0; line < store.count(); ++line) {
        const std::optional<int> time = sentenceTime(lineByLoadOrder(store, line));
        if (time && (clock.epochs.isEmpty() || *time != clock.epochs.last().msOfDay)) {
            if (clock.epochs.isEmpty()) {
                // The lines before it join the first epoch.
                clock.epochs.append(Epoch{0, line + 1, 0ms, *time});
                continue;
            }
            const Epoch &previous = clock.epochs.last();
            clock.epochs.append(Epoch{line, 1, previous.offset + gapBetween(previous.msOfDay, *time), *time});
        } else if (!clock.epochs.isEmpty()) {
            ++clock.epochs.last().lineCount;
        }
    }
    if (clock.epochs.isEmpty())
        return std::nullopt;
    clock.passLength = clock.epochs.last().offset + kGapAtCut;
    return clock;
}

} // namespace quarvel::cli
