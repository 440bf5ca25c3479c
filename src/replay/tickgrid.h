#pragma once

#include <QObject>

#include <chrono>

class QSocketNotifier;

namespace quarvel {

// The replay's clock: ticks at start + k × interval on the monotonic clock (or, for a
// log paced by its own clock, at the times tickAt() names from the same start), however
// long each tick takes and however late one is handled, so the lines never drift.
class TickGrid : public QObject
{
    Q_OBJECT

public:
    // Throws Error when the system gives no timer. An interval of 0 ticks only
    // when tickAt() says.
    explicit TickGrid(std::chrono::milliseconds interval, QObject *parent = nullptr);
    ~TickGrid() override;

    // The first tick comes at once. Throws Error when the system refuses the timer.
    void start();
    // failed() when the system refuses to disarm the timer.
    void stop();
    // The next tick at start + sinceStart, on the same clock: at once if that has passed.
    // failed() when the system refuses the time, and no tick comes.
    void tickAt(std::chrono::nanoseconds sinceStart);
    std::chrono::nanoseconds sinceStart() const;

signals:
    void tick();
    // The system refused the timer during the replay; the text says why, for the user.
    void failed(const QString &text);

private:
    void expired();

    std::chrono::milliseconds m_interval;
    std::chrono::nanoseconds m_start{0};
    int m_timer = -1;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace quarvel
