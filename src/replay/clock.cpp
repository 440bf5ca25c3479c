/*
 * Turns a timerfd into single wake-ups on the Qt event loop, and reads the system's clocks.
 * wakeAt() arms the timer; at the deadline its descriptor turns readable, the notifier calls
 * expired(), and that emits woken(). Deadlines must be on the scale of now(), as both use
 * CLOCK_MONOTONIC; wallNow() counts on another.
 */
#include "clock.h"

#include "common/error.h"
#include "common/systemerror.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace quarvel {

namespace {

timespec timespecOf(std::chrono::nanoseconds time)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time);
    // The remainder stays below one second, as tv_nsec must: 1,500,000,000 ns gives 1 s and
    // 500,000,000 ns.
    return timespec{time_t(seconds.count()), long((time - seconds).count())};
}

} // namespace

MonotonicClock::MonotonicClock(QObject *parent)
    : Clock(parent)
    , m_timer(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
{
    if (m_timer < 0) {
        throw Error(ErrorCode::TickClockUnavailable,
                    QStringLiteral("Não foi possível criar o relógio das linhas: %1.")
                        .arg(systemErrorText(errno)));
    }
    m_notifier = new QSocketNotifier(m_timer, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &MonotonicClock::expired);
}

MonotonicClock::~MonotonicClock()
{
    ::close(m_timer);
}

std::chrono::nanoseconds MonotonicClock::now() const
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

std::chrono::microseconds MonotonicClock::wallNow() const
{
    // CLOCK_REALTIME is always there: the call cannot fail with a valid clock and pointer.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The cast cuts rather than rounds: 1,999 ns counts as 1 µs.
    return std::chrono::seconds(now.tv_sec) + std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::nanoseconds(now.tv_nsec));
}

void MonotonicClock::wakeAt(std::chrono::nanoseconds deadline)
{
    // An absolute expiry: a deadline already passed expires at once. The monotonic clock
    // is never at 0, which would disarm the timer instead.
    itimerspec once{};
    // it_interval stays zero, so the timer expires once and does not repeat.
    once.it_value = timespecOf(deadline);
    // cancelWake() leaves the notifier off; still off, it would let the new expiry pass without
    // woken().
    m_notifier->setEnabled(true);
    if (::timerfd_settime(m_timer, TFD_TIMER_ABSTIME, &once, nullptr) != 0) {
        throw Error(ErrorCode::TickClockUnavailable,
                    QStringLiteral("Não foi possível acertar o relógio das linhas: %1.")
                        .arg(systemErrorText(errno)));
    }
}

void MonotonicClock::cancelWake()
{
    // Off first: an expiry already counted wakes no more.
    m_notifier->setEnabled(false);
    const itimerspec disarmed{};
    if (::timerfd_settime(m_timer, 0, &disarmed, nullptr) != 0) {
        throw Error(ErrorCode::TickClockUnavailable,
                    QStringLiteral("Não foi possível parar o relógio das linhas: %1.")
                        .arg(systemErrorText(errno)));
    }
}

void MonotonicClock::expired()
{
    std::uint64_t expirations = 0;
    // Reading resets the expiry count; left unread, the descriptor would stay readable and wake
    // the loop again and again. If the timer was set anew meanwhile, the non-blocking read fails
    // and nothing is emitted.
    if (::read(m_timer, &expirations, sizeof expirations) == sizeof expirations)
        emit woken();
}

} // namespace quarvel
