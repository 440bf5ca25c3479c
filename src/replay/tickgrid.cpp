#include "tickgrid.h"

#include "common/error.h"
#include "common/systemerror.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace quarvel {

TickGrid::TickGrid(std::chrono::milliseconds interval, QObject *parent)
    : QObject(parent)
    , m_interval(interval)
    , m_timer(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
{
    if (m_timer < 0) {
        throw Error(ErrorCode::TickClockUnavailable,
                    QStringLiteral("Não foi possível criar o relógio das linhas: %1.")
                        .arg(systemErrorText(errno)));
    }
    m_notifier = new QSocketNotifier(m_timer, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TickGrid::expired);
}

TickGrid::~TickGrid()
{
    ::close(m_timer);
}

namespace {

std::chrono::nanoseconds monotonicNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

timespec timespecOf(std::chrono::nanoseconds time)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time);
    return timespec{time_t(seconds.count()), long((time - seconds).count())};
}

} // namespace

void TickGrid::start()
{
    // The kernel keeps the period from an absolute first expiry, so each deadline is
    // start + k × interval, not "interval after the last tick was handled".
    m_start = monotonicNow();
    itimerspec period{};
    period.it_value = timespecOf(m_start);
    period.it_interval = timespecOf(m_interval);
    if (::timerfd_settime(m_timer, TFD_TIMER_ABSTIME, &period, nullptr) != 0) {
        throw Error(ErrorCode::TickClockUnavailable,
                    QStringLiteral("Não foi possível acertar o relógio das linhas: %1.")
                        .arg(systemErrorText(errno)));
    }
}

void TickGrid::tickAt(std::chrono::nanoseconds sinceStart)
{
    itimerspec once{};
    once.it_value = timespecOf(m_start + sinceStart);
    if (::timerfd_settime(m_timer, TFD_TIMER_ABSTIME, &once, nullptr) != 0) {
        emit failed(QStringLiteral("Não foi possível acertar o relógio das linhas: %1.").arg(systemErrorText(errno)));
    }
}

std::chrono::nanoseconds TickGrid::sinceStart() const
{
    return monotonicNow() - m_start;
}

void TickGrid::stop()
{
    // Off first: an expiry already counted ticks no more.
    m_notifier->setEnabled(false);
    const itimerspec disarmed{};
    if (::timerfd_settime(m_timer, 0, &disarmed, nullptr) != 0) {
        emit failed(QStringLiteral("Não foi possível parar o relógio das linhas: %1.").arg(systemErrorText(errno)));
    }
}

void TickGrid::expired()
{
    // When the program was held up past a deadline or more, the ticks missed are not
    // made up: a line sent late in a burst would be stale.
    std::uint64_t expirations = 0;
    if (::read(m_timer, &expirations, sizeof expirations) == sizeof expirations)
        emit tick();
}

} // namespace quarvel
