#pragma once

#include <QObject>

#include <chrono>

class QSocketNotifier;

namespace quarvel {

// Where the play loop reads the time and waits for it: the monotonic clock in the program,
// a clock the tests step by hand, so the loop's timing is tested exactly and without waiting.
class Clock : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // A steady time that never steps back; only differences of it mean anything.
    virtual std::chrono::nanoseconds now() const = 0;
    // The system's time, since 1970 in UTC, to the microsecond: what the sentences set to
    // the present carry.
    virtual std::chrono::microseconds wallNow() const = 0;
    // One pending wake-up at a time of now(): a later call replaces it; one already due
    // comes at once. woken() tells it on the event loop. Throws Error when the
    // system refuses the time.
    virtual void wakeAt(std::chrono::nanoseconds deadline) = 0;
    // No wake-up pending. Throws Error when the system refuses.
    virtual void cancelWake() = 0;

signals:
    void woken();
};

// CLOCK_MONOTONIC, with its wake-ups on a timerfd.
class MonotonicClock : public Clock
{
    Q_OBJECT

public:
    // Throws Error when the system gives no timer.
    explicit MonotonicClock(QObject *parent = nullptr);
    ~MonotonicClock() override;

    std::chrono::nanoseconds now() const override;
    std::chrono::microseconds wallNow() const override;
    void wakeAt(std::chrono::nanoseconds deadline) override;
    void cancelWake() override;

private:
    void expired();

    int m_timer = -1;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace quarvel
