// quarvel-replay's tick grid on a clock the test steps by hand: when each tick comes,
// to the nanosecond, whatever the machine is doing.

#include "replay/clock.h"
#include "replay/tickgrid.h"
#include "support/fakeclock.h"

#include <QSignalSpy>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;
using quarvel::MonotonicClock;
using quarvel::TickGrid;
using quarvel::test::FakeClock;

using Ms = std::chrono::milliseconds;

class TestTickGrid : public QObject
{
    Q_OBJECT

private slots:
    // The first tick at start, then one at each start + k × interval. A program held up
    // past one deadline or several gets one tick when it runs again, and the grid goes on
    // from its next deadline: the ticks missed are not made up.
    void ticksOnTheGrid_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("heldUpTo");
        QTest::addColumn<int>("runTo");
        QTest::addColumn<QList<int>>("ticks");
        QTest::newRow("every interval") << 1000 << 0 << 3000 << QList<int>{0, 1000, 2000, 3000};
        QTest::newRow("none before its deadline") << 1000 << 0 << 2999 << QList<int>{0, 1000, 2000};
        QTest::newRow("a short interval") << 10 << 0 << 40 << QList<int>{0, 10, 20, 30, 40};
        QTest::newRow("held up three and a half intervals") << 1000 << 3500 << 5000 << QList<int>{0, 3500, 4000, 5000};
        QTest::newRow("held up to a deadline") << 1000 << 3000 << 4000 << QList<int>{0, 3000, 4000};
        QTest::newRow("held up ten intervals") << 20 << 205 << 240 << QList<int>{0, 205, 220, 240};
        QTest::newRow("held up less than one") << 1000 << 700 << 2000 << QList<int>{0, 1000, 2000};
    }
    void ticksOnTheGrid()
    {
        QFETCH(int, interval);
        QFETCH(int, heldUpTo);
        QFETCH(int, runTo);
        QFETCH(QList<int>, ticks);
        FakeClock clock;
        clock.advanceTo(7s);
        TickGrid grid(clock, Ms(interval));
        QList<int> times;
        connect(&grid, &TickGrid::tick, this, [&] { times << int(std::chrono::duration_cast<Ms>(grid.sinceStart()).count()); });
        grid.start();
        clock.advanceBy(0ms);
        clock.holdUpTo(7s + Ms(heldUpTo));
        clock.advanceTo(7s + Ms(runTo));
        QCOMPARE(times, ticks);
    }

    // tickAt() names the next tick in place of the grid's; a time already passed ticks at
    // the next turn. After stop() nothing ticks.
    void tickAtAndStop_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("tickAt");
        QTest::addColumn<QList<int>>("ticks");
        QTest::newRow("paced by the log") << 0 << 2500 << QList<int>{0, 2500};
        QTest::newRow("in place of the grid's") << 1000 << 2500 << QList<int>{0, 2500};
        QTest::newRow("already passed") << 0 << 0 << QList<int>{0, 0};
        QTest::newRow("stopped") << 1000 << -2 << QList<int>{0};
    }
    void tickAtAndStop()
    {
        QFETCH(int, interval);
        QFETCH(int, tickAt);
        QFETCH(QList<int>, ticks);
        FakeClock clock;
        TickGrid grid(clock, Ms(interval));
        QList<int> times;
        connect(&grid, &TickGrid::tick, this, [&] { times << int(std::chrono::duration_cast<Ms>(grid.sinceStart()).count()); });
        grid.start();
        clock.advanceBy(0ms);
        if (tickAt == -2)
            grid.stop();
        else
            grid.tickAt(Ms(tickAt));
        clock.advanceTo(10s);
        QCOMPARE(times, ticks);
        QVERIFY(!clock.deadline());
    }

    // The program's clock: a wake-up already due comes on the event loop.
    void theMonotonicClockWakes()
    {
        MonotonicClock clock;
        QSignalSpy woken(&clock, &MonotonicClock::woken);
        clock.wakeAt(clock.now());
        QTRY_COMPARE_WITH_TIMEOUT(woken.count(), 1, 30000);
    }
};

QTEST_GUILESS_MAIN(TestTickGrid)
#include "tst_tickgrid.moc"
