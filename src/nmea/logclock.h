#pragma once

#include "nmea/loglines.h"

#include "nmea/lineclock.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>


namespace quarvel {

// The lines of one fix as a receiver sent them: a line with a time of the log's clock and
// the lines after it up to the next line with another time.
struct Epoch
{
    // Lines by load order, 0 being the first line loaded.
    int firstLine = 0;
    int lineCount = 0;
    // When the epoch is due, counted from the first epoch, at the log's own pace.
    std::chrono::milliseconds offset{0};
    // The time of day the epoch's clock gives it; nothing for lines held before the first time.
    std::optional<int> msOfDay;
};

// An epoch as a pass through the log reads it: its lines, as Epoch says the rest.
struct LogEpoch
{
    QList<QByteArray> lines;
    std::chrono::milliseconds offset{0};
    std::optional<int> msOfDay;
};

// Whether each line is a later part of a message begun on an earlier line, or comes
// between its parts.
class GroupFollower
{
public:
    bool insideGroup(const LogLine &line);
    // A message's first part has come, and its last not yet, nor the lines it may take.
    bool open() const { return m_linesLeft > 0; }

private:
    QByteArray m_key;
    int m_linesLeft = 0;
};

// The log's own clock: its lines grouped into epochs, each with the time it is due.
// One clock paces a log: the tag blocks' "c:", the logger's prefix, or the times of one
// sentence, talker and type; the times of the others ride with their epoch. Lines before
// the first time join the first epoch. The parts of a message in several sentences, and
// what comes between them, go in one epoch. A step back in time, or a jump ahead of more
// than a minute, is a log cut or joined and plays as one second; a time of day crosses
// midnight as any other second.
struct LogClock
{
    static constexpr std::chrono::milliseconds kLongestGap{60'000};
    static constexpr std::chrono::milliseconds kGapAtCut{1'000};
    // How many lines after its first part a message's other parts still join its epoch.
    static constexpr int kGroupSpan = 8;

    ClockSource source;
    QList<Epoch> epochs;
    // A pass through the log: up to its last epoch, and one second more before it starts again.
    std::chrono::milliseconds passLength{0};

    // By the clock named, or else by the first clock a line of the log carries (the
    // tag block's before the prefix's before the sentence's). Nothing when no line
    // carries a time of that clock.
    static std::optional<LogClock> of(const LogLines &lines, const std::optional<ClockSource> &named = std::nullopt);
};

// The log's epochs by one clock, found as its lines are read, one pass at a time, by the
// rules of LogClock: an epoch is whole once a line of the next comes, or the pass ends.
// What is held is bounded whatever the log: a run of more than kMostLines lines or
// kMostBytes bytes without a new time of the clock goes as an epoch of its own, at the
// last time known, once no message in parts is open.
class EpochReader
{
public:
    static constexpr int kMostLines = 4096;
    static constexpr qsizetype kMostBytes = 1024 * 1024;

    explicit EpochReader(ClockSource source);

    // The line, next in the log; the epoch it closes, if it closes one.
    std::optional<LogEpoch> take(QByteArray line);
    // The pass has ended: its last epoch, if a line is held. The next line begins a pass.
    std::optional<LogEpoch> finish();
    // A line of this pass has carried a time of the clock.
    bool timed() const { return m_timed; }
    const ClockSource &source() const { return m_source; }

private:
    std::optional<LogEpoch> handOver(LogEpoch next);

    ClockSource m_source;
    GroupFollower m_groups;
    LogEpoch m_held;
    qsizetype m_heldBytes = 0;
    bool m_timed = false;
    qint64 m_lastTime = 0;
};

} // namespace quarvel
