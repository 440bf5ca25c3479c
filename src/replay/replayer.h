#pragma once

#include "nmea/logclock.h"
#include "replay/replaytick.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <chrono>
#include <optional>

namespace quarvel {
class LineStore;
}

namespace quarvel {

class Clock;
class ReplayReport;
class Output;
class TickGrid;

// The window's replay without the window: at each tick of the grid, the next line of
// the cycle (every stored line in load order, then the last one once more) goes to
// every output, the same bytes to each.
class Replayer : public QObject
{
    Q_OBJECT

public:
    // cycles 0: never ends by itself. An interval of 0 is for paceByLog(). The clock
    // paces the ticks and the end's wait for the outputs.
    Replayer(const LineStore &store, std::chrono::milliseconds interval, qint64 cycles, ReplayReport &report,
             Clock &clock, QObject *parent = nullptr);

    // Paced by the log's own clock, as the source is read: at each tick an epoch's lines go
    // out back to back, the epoch due at start + its log time ÷ rate; after the last epoch
    // the log starts again a second later, read again, and a cycle is a pass through it.
    // An epoch handled late leaves at once, whole, and the next keeps to its time on the
    // grid. Before start().
    void paceByLog(const ClockSource &clock, double rate);
    // Every time and date a line carries set to the moment its epoch (without the log's
    // pace, the line) leaves, by the clock's wall time: the same for every line of an
    // epoch. A log in which the first pass found nothing to set says so once. Before start().
    void moveToNow();

    // Only the sentences go out: the logger's time and the tag blocks are cut off, and a
    // "#" comment line is not sent at all; without the log's pace it takes no tick either,
    // so no interval goes by empty. After paceByLog(), if that is called, and before
    // moveToNow() and start().
    void stripLoggerParts();

    // The lines come from source as they play instead of from the store: a pass's length
    // is known once the first ends. Before start().
    void playFrom(LineSource &source);

    void addOutput(Output *output);
    // Throws Error when the system refuses the timer.
    void start();

signals:
    // The last cycle has been sent and handed on as far as the outputs could.
    void finished();

private:
    void tick();
    void tickByLog();
    // The next epoch from the source, or that the pass has ended.
    void readEpoch();
    void sendEpoch(const LogEpoch &epoch);
    // The line as it goes out at that wall time, its times set with moveToNow().
    QByteArray wireLineFor(const QByteArray &line, std::chrono::microseconds wallUtc);
    // With moveToNow(): said once, as the first pass ends, when no line had a time to set.
    void tellIfNothingMoved();
    void endLastCycle();
    // When a time of the log since its start is due, on the grid.
    std::chrono::nanoseconds dueAt(std::chrono::milliseconds logTime) const;
    // wrapTick: the tick sent the cycle's last line once more.
    void showStatus(bool wrapTick);
    void showEpochStatus(const LogEpoch &epoch);
    void waitForOutputs();
    void endDrain();

    const LineStore &m_store;
    ReplayReport &m_report;
    Clock &m_clock;
    TickGrid *m_grid = nullptr;
    // After the last tick, until the outputs have handed on their last lines or the
    // grid's one more tick says the end has waited long enough.
    bool m_draining = false;
    QList<Output *> m_outputs;
    qint64 m_cycles = 0;
    // By the log's pace: the epochs as the source is read, the next one read and not yet
    // sent (nothing for a pass that found no line), and whether the pass ends with it.
    std::optional<EpochReader> m_epochs;
    bool m_nextRead = false;
    std::optional<LogEpoch> m_next;
    bool m_nextEndsPass = false;
    // The log time the pass began at, since the first; the epochs it has sent; those of
    // the last pass read to its end.
    std::chrono::milliseconds m_passStart{0};
    qint64 m_passEpochs = 0;
    std::optional<qint64> m_lastPassEpochs;
    double m_rate = 1;
    bool m_toNow = false;
    // With moveToNow: a line of the first pass had a time that was set.
    bool m_movedAny = false;
    bool m_firstPassDone = false;
    bool m_strip = false;
    qint64 m_ticks = 0;
    qint16 m_lineCursor = 0;
    StoreCursor m_cursor{m_store, m_lineCursor};
    LineSource *m_source = &m_cursor;
    // The cycles whose wrap tick (by the log's pace, whose last epoch) has gone out.
    qint64 m_wraps = 0;
    // A line has been on show: stripped, a log of comments alone never has one.
    bool m_anyShown = false;
    // The line on show: what every tick sends, the wrap tick again.
    QByteArray m_shown;
};

} // namespace quarvel
