#include "logclock.h"

#include "nmea/loglines.h"
#include "nmea/sentence.h"

namespace quarvel {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kDay = 24h;

// How long after one epoch the next is due, from their times: of the day, or in full.
std::chrono::milliseconds gapBetween(qint64 earlierMs, qint64 laterMs, bool dated)
{
    std::chrono::milliseconds gap(laterMs - earlierMs);
    // Just past midnight: 23:59:59 to 00:00:00 is one second.
    if (!dated && gap < 0ms && gap + kDay <= LogClock::kLongestGap)
        gap += kDay;
    if (gap <= 0ms || gap > LogClock::kLongestGap)
        return LogClock::kGapAtCut;
    return gap;
}

int timeOfDay(qint64 ms, bool dated)
{
    return dated ? int((ms % kDay.count() + kDay.count()) % kDay.count()) : int(ms);
}

// The first clock any line of the log carries.
std::optional<ClockSource> firstClockOf(const LogLines &lines)
{
    for (int line = 0; line < lines.count(); ++line) {
        if (std::optional<ClockSource> source = firstClockOf(lineClocks(lines.line(line))))
            return source;
    }
    return std::nullopt;
}

// Whether each line is a later part of a message begun on an earlier line, or comes
// between its parts.
class GroupFollower
{
public:
    bool insideGroup(const LogLine &line)
    {
        const std::optional<GroupPart> part = groupPartOf(line);
        bool inside = false;
        if (m_linesLeft > 0 && !(part && part->part == 1)) {
            inside = true;
            --m_linesLeft;
            if (part && part->key == m_key && part->part == part->total)
                m_linesLeft = 0;
        }
        if (part && part->part == 1) {
            m_key = part->key;
            m_linesLeft = LogClock::kGroupSpan;
        }
        return inside;
    }

private:
    QByteArray m_key;
    int m_linesLeft = 0;
};

} // namespace

std::optional<LogClock> LogClock::of(const LogLines &lines, const std::optional<ClockSource> &named)
{
    const std::optional<ClockSource> source = named ? named : firstClockOf(lines);
    if (!source)
        return std::nullopt;
    LogClock clock;
    clock.source = *source;
    const bool dated = source->dated();
    GroupFollower groups;
    qint64 lastTime = 0;
    for (int line = 0; line < lines.count(); ++line) {
        const QByteArray &text = lines.line(line);
        const bool insideGroup = groups.insideGroup(readLogLine(text));
        const std::optional<qint64> time = timeBy(lineClocks(text), *source);
        if (time && clock.epochs.isEmpty()) {
            // The lines before it join the first epoch.
            clock.epochs.append(Epoch{0, line + 1, 0ms, timeOfDay(*time, dated)});
            lastTime = *time;
        } else if (time && !insideGroup && *time != lastTime) {
            const Epoch &previous = clock.epochs.last();
            clock.epochs.append(Epoch{line, 1, previous.offset + gapBetween(lastTime, *time, dated), timeOfDay(*time, dated)});
            lastTime = *time;
        } else if (!clock.epochs.isEmpty()) {
            ++clock.epochs.last().lineCount;
        }
    }
    if (clock.epochs.isEmpty())
        return std::nullopt;
    clock.passLength = clock.epochs.last().offset + kGapAtCut;
    return clock;
}

} // namespace quarvel
