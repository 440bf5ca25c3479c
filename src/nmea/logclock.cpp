/*
 * Groups the lines of a log into epochs and works out when each is due. EpochReader takes the
 * lines in order, asks GroupFollower whether a message in parts is open, and holds an epoch until
 * a line with a new time closes it. LogClock::of runs one whole pass through such a reader and
 * keeps line numbers and offsets in place of the lines. Both thus follow the same rules.
 */
#include "logclock.h"

#include "nmea/loglines.h"
#include "nmea/sentence.h"

#include <utility>

namespace quarvel {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kDay = 24h;

// How long after one epoch the next is due, from their times: of the day, or in full.
std::chrono::milliseconds gapBetween(qint64 earlierMs, qint64 laterMs, bool dated)
{
    // From 86,399,000 to 0 the gap is -86,399,000 ms; adding a day of 86,400,000 gives 1,000.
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
    // The remainder of a time before 1970 is negative; adding a day and taking it again turns -1
    // into 86,399,999.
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

} // namespace

bool GroupFollower::insideGroup(const LogLine &line)
{
    const std::optional<GroupPart> part = groupPartOf(line);
    bool inside = false;
    // A first part isn't inside, even while another message is open: it may start an epoch, and
    // below it takes over the key and the count.
    if (m_linesLeft > 0 && !(part && part->part == 1)) {
        inside = true;
        --m_linesLeft;
        // A last part with another key doesn't end the group; it only uses up one of the lines
        // left.
        if (part && part->key == m_key && part->part == part->total)
            m_linesLeft = 0;
    }
    if (part && part->part == 1) {
        m_key = part->key;
        m_linesLeft = LogClock::kGroupSpan;
    }
    return inside;
}

EpochReader::EpochReader(ClockSource source)
    : m_source(std::move(source))
{
}

std::optional<LogEpoch> EpochReader::take(QByteArray line)
{
    // insideGroup counts lines down, so it must be called once for every line, with or without a
    // time.
    const bool insideGroup = m_groups.insideGroup(readLogLine(line));
    const std::optional<qint64> time = timeBy(lineClocks(line), m_source);
    const bool dated = m_source.dated();
    std::optional<LogEpoch> closed;
    if (time && !m_timed) {
        // The lines before it join the first epoch.
        m_timed = true;
        m_held.msOfDay = timeOfDay(*time, dated);
        m_lastTime = *time;
    } else if (time && !insideGroup && *time != m_lastTime) {
        // Offsets add up gap by gap from the held epoch, so a cut in the log shifts all that
        // follows by one second only.
        closed = handOver(LogEpoch{{}, m_held.offset + gapBetween(m_lastTime, *time, dated), timeOfDay(*time, dated)});
        m_lastTime = *time;
    }
    // The line is added after the hand-over, so it opens the new epoch and isn't the last of the
    // old one.
    m_heldBytes += line.size();
    m_held.lines.append(std::move(line));
    // One call can return one epoch, so a line that has just closed one waits for the next call,
    // however long it is. The run that follows keeps the same offset and is due at once.
    if (!closed && !m_groups.open() && (m_held.lines.size() >= kMostLines || m_heldBytes >= kMostBytes))
        closed = handOver(LogEpoch{{}, m_held.offset, m_held.msOfDay});
    return closed;
}

std::optional<LogEpoch> EpochReader::finish()
{
    std::optional<LogEpoch> last = handOver(LogEpoch{});
    m_groups = GroupFollower();
    m_timed = false;
    m_lastTime = 0;
    return last;
}

std::optional<LogEpoch> EpochReader::handOver(LogEpoch next)
{
    std::optional<LogEpoch> held;
    // After a run is cut by size nothing is held; the next epoch then takes the empty one's place,
    // and no epoch without lines goes out.
    if (!m_held.lines.isEmpty())
        held = std::exchange(m_held, std::move(next));
    else
        m_held = std::move(next);
    m_heldBytes = 0;
    return held;
}

std::optional<LogClock> LogClock::of(const LogLines &lines, const std::optional<ClockSource> &named)
{
    const std::optional<ClockSource> source = named ? named : firstClockOf(lines);
    if (!source)
        return std::nullopt;
    LogClock clock;
    clock.source = *source;
    EpochReader reader(*source);
    int nextLine = 0;
    const auto add = [&](const LogEpoch &epoch) {
        clock.epochs.append(Epoch{nextLine, int(epoch.lines.size()), epoch.offset, epoch.msOfDay});
        nextLine += int(epoch.lines.size());
    };
    for (int line = 0; line < lines.count(); ++line) {
        if (const std::optional<LogEpoch> epoch = reader.take(lines.line(line)))
            add(*epoch);
    }
    // This must be read before finish(), which clears it for the next pass.
    const bool timed = reader.timed();
    if (const std::optional<LogEpoch> epoch = reader.finish())
        add(*epoch);
    if (!timed)
        return std::nullopt;
    // A timed pass has held at least one line, so there is a last epoch here.
    clock.passLength = clock.epochs.last().offset + kGapAtCut;
    return clock;
}

} // namespace quarvel
