#pragma once

// What this process asks of the system while it should be at rest: the program's own
// event loop runs for a few beats of 10 ms, running whatever is ready as soon as it is, so
// a notifier or a timer that fires without end shows as reads, writes and processor time.

#include "support/timeout.h"

#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <ctime>
#include <limits>

namespace quarvel::test {

// The reads and writes this process has asked of the system so far; -1 where the system
// does not count them (/proc/self/io).
inline qint64 systemCalls()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return -1;
    qint64 calls = 0;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("syscr:") || line.startsWith("syscw:"))
            calls += line.mid(6).trimmed().toLongLong();
    }
    return calls;
}

struct RestUse
{
    qint64 calls = std::numeric_limits<qint64>::max();
    // The processor's time as a share of the time gone by.
    double processor = 1;

    // Next to nothing: a loop that spins takes most of a processor, or reads without end.
    bool quiet() const { return calls < 20 && processor < 0.5; }
};

inline RestUse useOverBeats(int beats = 5)
{
    QEventLoop loop;
    QTimer beat;
    beat.setInterval(10);
    int beaten = 0;
    QObject::connect(&beat, &QTimer::timeout, &loop, [&] {
        if (++beaten >= beats)
            loop.quit();
    });
    QTimer::singleShot(kTimeoutMs, &loop, [&loop] { loop.exit(1); });
    const qint64 calls = systemCalls();
    const std::clock_t processor = std::clock();
    QElapsedTimer time;
    time.start();
    beat.start();
    if (loop.exec() != 0)
        return RestUse{};
    return RestUse{systemCalls() - calls,
                   double(std::clock() - processor) / CLOCKS_PER_SEC / (double(time.nsecsElapsed()) / 1e9)};
}

} // namespace quarvel::test
