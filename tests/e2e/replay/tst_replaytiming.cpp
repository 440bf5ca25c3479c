// quarvel-replay's tick grid, the real binary at its default interval: ticks missed while
// the program was held up are not made up.

#include "support/privatedev.h"
#include "support/replaycli.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <csignal>

using quarvel::test::PrivateDev;
using quarvel::test::PtyReader;
using quarvel::test::Replay;
using quarvel::test::ReplayFiles;
using quarvel::test::cycleOf;
using quarvel::test::followsCycle;
using quarvel::test::kAwkwardLines;
using quarvel::test::linesOf;

namespace {

constexpr int kTimeoutMs = 30000;

} // namespace

class TestReplayTiming : public QObject
{
    Q_OBJECT

    ReplayFiles m_files;

private slots:
    void initTestCase() { QVERIFY(m_files.isValid()); }

    void missedTicksAreNotMadeUp()
    {
        // At the default interval, a second. The replay is held up for three and a half
        // intervals, from just after a tick, so it comes back halfway between two ticks
        // of its grid: the one tick it handles then sends one line, and the next line
        // waits for the next tick. A count taken after that next tick proves nothing (a
        // machine busy enough to hold this test up for half a second): then it is tried
        // again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const QString link = m_files.filePath(QStringLiteral("held-up"));
            Replay replay;
            replay.start({QStringLiteral("--pty"), link, m_files.lines()});
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).isSymLink(), kTimeoutMs);
            PtyReader reader(link);
            QVERIFY(reader.isOpen());
            const auto lines = [&] { return linesOf(reader.received()).size(); };
            QTRY_VERIFY_WITH_TIMEOUT(lines() >= 1, kTimeoutMs);
            const qsizetype before = lines();
            QTRY_VERIFY_WITH_TIMEOUT(lines() > before, kTimeoutMs);
            QElapsedTimer sinceTick;
            sinceTick.start();
            replay.signal(SIGSTOP);
            const auto until = [&](qint64 ms) {
                return QTest::qWaitFor([&] { return sinceTick.elapsed() >= ms; }, 60000);
            };
            QVERIFY(until(3500));
            const qsizetype held = lines();
            replay.signal(SIGCONT);
            QTRY_VERIFY_WITH_TIMEOUT(lines() > held, kTimeoutMs);
            QVERIFY(until(3700));
            const qsizetype after = lines();
            if (sinceTick.elapsed() >= 3950)
                continue;
            QCOMPARE(after, held + 1);
            QVERIFY(followsCycle(linesOf(reader.received()), cycleOf(kAwkwardLines)));
            return;
        }
        QSKIP("The machine held this test up past the grid's next tick three times.");
    }
};

int main(int argc, char **argv)
{
    // The replays lock their serial ports, pseudo-terminals here, in a /run/lock of this
    // test's own: a lock that another program on the machine holds, or left, for the same
    // terminal number must not refuse them.
    PrivateDev::isolateLockDirs();
    QCoreApplication app(argc, argv);
    TestReplayTiming test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_replaytiming.moc"
