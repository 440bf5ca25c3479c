#pragma once

#include "replay/clock.h"

#include <QDateTime>

#include <chrono>
#include <optional>

namespace quarvel::test {

// A clock the test steps by hand. It starts at 0, and its time of day at wallAtZero.
// A wake-up comes only while the test advances the clock: advanceTo() moves the time to
// each deadline due on the way, in order, and wakes there, synchronously; so does a
// wake-up set for a time already passed, at the next advance (advanceBy(0) for one set at
// the present, as the grid's first tick is). holdUpTo() is the program held up: the time
// moves on and nothing wakes until the next advance. A loop that keeps waking at one time
// and never lets the time move on ends the test at once instead of hanging it.
class FakeClock : public Clock
{
public:
    explicit FakeClock(QDateTime wallAtZero = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC))
        : m_wallAtZero(std::move(wallAtZero))
    {
    }

    std::chrono::nanoseconds now() const override { return m_now; }
    std::chrono::microseconds wallNow() const override
    {
        return std::chrono::milliseconds(m_wallAtZero.toMSecsSinceEpoch())
            + std::chrono::duration_cast<std::chrono::microseconds>(m_now);
    }
    void wakeAt(std::chrono::nanoseconds deadline) override { m_deadline = deadline; }
    void cancelWake() override { m_deadline.reset(); }

    std::optional<std::chrono::nanoseconds> deadline() const { return m_deadline; }

    void advanceTo(std::chrono::nanoseconds time)
    {
        int wakesNow = 0;
        while (m_deadline && *m_deadline <= time) {
            const auto at = std::max(m_now, *m_deadline);
            wakesNow = at == m_now ? wakesNow + 1 : 1;
            if (wakesNow > kMostWakesAtOneTime)
                qFatal("FakeClock: %d wake-ups at one time, and the time never moved on", wakesNow);
            m_now = at;
            m_deadline.reset();
            emit woken();
        }
        m_now = std::max(m_now, time);
    }
    void advanceBy(std::chrono::nanoseconds span) { advanceTo(m_now + span); }
    void holdUpTo(std::chrono::nanoseconds time) { m_now = std::max(m_now, time); }

private:
    static constexpr int kMostWakesAtOneTime = 10000;

    QDateTime m_wallAtZero;
    std::chrono::nanoseconds m_now{0};
    std::optional<std::chrono::nanoseconds> m_deadline;
};

} // namespace quarvel::test
