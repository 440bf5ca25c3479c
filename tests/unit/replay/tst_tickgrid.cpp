// quarvel-replay's clock in this process: what it does when the program was held up past
// several of its deadlines.

#include "replay/tickgrid.h"

#include <QSignalSpy>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;
using quarvel::TickGrid;

class TestTickGrid : public QObject
{
    Q_OBJECT

private slots:
    // The program is held up (here: its event loop does not run) for several intervals.
    // When it runs again, the ticks it missed are not made up in a burst: one tick, however
    // long the hold-up lasted, and the grid goes on from there.
    void missedTicksAreNotMadeUp_data()
    {
        QTest::addColumn<int>("missed");
        QTest::newRow("two deadlines") << 2;
        QTest::newRow("ten deadlines") << 10;
    }
    void missedTicksAreNotMadeUp()
    {
        QFETCH(int, missed);
        constexpr auto kInterval = 20ms;
        TickGrid grid(kInterval);
        QSignalSpy ticks(&grid, &TickGrid::tick);
        grid.start();
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 1, 30000);

        // Held up until the grid's own clock has passed at least `missed` more deadlines.
        const auto heldUntil = grid.sinceStart() + (missed + 1) * kInterval;
        while (grid.sinceStart() < heldUntil) {
        }
        ticks.clear();
        QCoreApplication::processEvents();
        QCOMPARE(ticks.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 2, 30000);
    }
};

QTEST_GUILESS_MAIN(TestTickGrid)
#include "tst_tickgrid.moc"
