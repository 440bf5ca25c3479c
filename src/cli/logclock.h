#pragma once

#include <QList>

#include <chrono>
#include <optional>

namespace quarvel {
class LineStore;
}

namespace quarvel::cli {

// The lines of one fix as a receiver sent them: a time-bearing sentence and the lines
// after it up to the next time-bearing sentence with another time.
struct Epoch
{
    // Lines by load order, 0 being the first line loaded.
    int firstLine = 0;
    int lineCount = 0;
    // When the epoch is due, counted from the first epoch, at the log's own pace.
    std::chrono::milliseconds offset{0};
    // The time of day the epoch's sentences carry.
    int msOfDay = 0;
};

// The log's own clock: its lines grouped into epochs, each with the time it is due.
// Lines before the first time-bearing sentence join the first epoch. A step back in
// time, or a jump ahead of more than a minute, is a log cut or joined and plays as one
// second; midnight is crossed as any other second.
struct LogClock
{
    static constexpr std::chrono::milliseconds kLongestGap{60'000};
    static constexpr std::chrono::milliseconds kGapAtCut{1'000};

    QList<Epoch> epochs;
    // A pass through the log: up to its last epoch, and one second more before it starts again.
    std::chrono::milliseconds passLength{0};

    // Nothing when no line of the store carries a time.
    static std::optional<LogClock> of(const LineStore &store);
};

// The line of the store by load order, 0 being the first line loaded.
const QByteArray &lineByLoadOrder(const LineStore &store, int index);

} // namespace quarvel::cli
