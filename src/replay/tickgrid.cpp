#include "tickgrid.h"

#include "common/error.h"
#include "replay/clock.h"

namespace quarvel {

TickGrid::TickGrid(Clock &clock, std::chrono::milliseconds interval, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_interval(interval)
{
    connect(&m_clock, &Clock::woken, this, &TickGrid::woken);
}

void TickGrid::start()
{
    m_start = m_clock.now();
    m_onGrid = m_interval.count() > 0;
    m_clock.wakeAt(m_start);
}

void TickGrid::tickAt(std::chrono::nanoseconds sinceStart)
{
    m_onGrid = false;
    try {
        m_clock.wakeAt(m_start + sinceStart);
    } catch (const Error &error) {
        emit failed(error.text());
    }
}

std::chrono::nanoseconds TickGrid::sinceStart() const
{
    return m_clock.now() - m_start;
}

void TickGrid::stop()
{
    m_onGrid = false;
    try {
        m_clock.cancelWake();
    } catch (const Error &error) {
        emit failed(error.text());
    }
}

void TickGrid::woken()
{
    // Each deadline is start + k × interval, not "interval after the last tick was
    // handled". When the program was held up past a deadline or more, the ticks missed
    // are not made up: a line sent late in a burst would be stale. The next deadline is
    // set before the tick, so a tick that stops the grid or names its own time wins.
    if (m_onGrid) {
        const auto intervals = (m_clock.now() - m_start) / m_interval;
        try {
            m_clock.wakeAt(m_start + (intervals + 1) * m_interval);
        } catch (const Error &error) {
            m_onGrid = false;
            emit failed(error.text());
            return;
        }
    }
    emit tick();
}

} // namespace quarvel
