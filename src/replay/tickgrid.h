#pragma once

#include <QObject>

#include <chrono>

namespace quarvel {

class Clock;

// The replay's grid: ticks at start + k × interval on the clock (or, for a log paced by
// its own clock, at the times tickAt() names from the same start), however long each tick
// takes and however late one is handled, so the lines never drift.
class TickGrid : public QObject
{
    Q_OBJECT

public:
    // An interval of 0 ticks only when tickAt() says.
    TickGrid(Clock &clock, std::chrono::milliseconds interval, QObject *parent = nullptr);

    // The first tick comes at once. Throws Error when the system refuses the timer.
    void start();
    // failed() when the system refuses to disarm the timer.
    void stop();
    // One tick at start + sinceStart, in place of the grid's next: at once if that has
    // passed. failed() when the system refuses the time, and no tick comes.
    void tickAt(std::chrono::nanoseconds sinceStart);
    std::chrono::nanoseconds sinceStart() const;

signals:
    void tick();
    // The system refused the timer during the replay; the text says why, for the user.
    void failed(const QString &text);

private:
    void woken();

    Clock &m_clock;
    std::chrono::milliseconds m_interval;
    std::chrono::nanoseconds m_start{0};
    // Whether the next deadline is the grid's, or one tickAt() named.
    bool m_onGrid = false;
};

} // namespace quarvel
