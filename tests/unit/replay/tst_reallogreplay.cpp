// quarvel-replay's play loop by each real log's own clock, in this process, on a clock the
// test steps by hand: every line of every log that has a clock goes out once a pass, in
// the file's order, byte for byte, the long logs whole too; the real program's run over
// the same logs (tst_reallogplay) shows the bytes reach a UDP receiver. Built only where
// the folder of logs is (QUARVEL_REALLOGS).

#include "e2e/replay/reallogs.h"
#include "nmea/logclock.h"
#include "outputs/output.h"
#include "replay/linestore.h"
#include "replay/replayer.h"
#include "replay/replayfile.h"
#include "replay/replayreport.h"
#include "replay/replaytick.h"
#include "support/fakeclock.h"

#include <QTest>

#include <chrono>
#include <optional>

using namespace std::chrono_literals;

namespace {

// Takes every line at once, and is drained at once.
class CapturingOutput : public quarvel::Output
{
public:
    void send(const QByteArray &wireLine) override { sent += wireLine; }
    QString state() const override { return QStringLiteral("captura"); }

    QByteArray sent;
};

class SilentReport : public quarvel::ReplayReport
{
public:
    void copyReceived(const QByteArray &) override {}
    void message(const QString &) override {}
    bool showsStatus() const override { return false; }
    void setStatus(const QString &) override {}
};

} // namespace

class TestRealLogReplay : public QObject
{
    Q_OBJECT

private slots:
    void playsByItsClockWhole_data()
    {
        QTest::addColumn<QString>("log");
        // Every log, the long ones too: on this clock a day of a log takes no time.
        for (const quarvel::test::RealLog &log : quarvel::test::kRealLogs)
            QTest::newRow(log.path) << quarvel::test::realLogPath(log.path);
    }

    void playsByItsClockWhole()
    {
        QFETCH(QString, log);
        quarvel::LineStore store;
        const quarvel::LoadResult loaded = quarvel::loadReplayFile(log, store);
        QCOMPARE(loaded.limit, quarvel::LoadLimit::None);
        QByteArray expected;
        for (int line = 0; line < store.count(); ++line)
            expected += quarvel::wireLine(store.line(line));

        const std::optional<quarvel::LogClock> logClock = quarvel::LogClock::of(store);
        // A log without a clock has nothing for -t to pace by, which the program says at start.
        if (!logClock)
            return;
        quarvel::test::FakeClock clock;
        SilentReport report;
        CapturingOutput output;
        quarvel::Replayer replayer(store, 0ms, 1, report, clock);
        replayer.paceByLog(logClock->source, 100);
        replayer.addOutput(&output);
        bool finished = false;
        connect(&replayer, &quarvel::Replayer::finished, this, [&] { finished = true; });
        replayer.start();
        // Every deadline on the way wakes the loop at its own time, in order.
        clock.advanceBy(0ms);
        for (int hour = 0; hour < 48 && !finished; ++hour)
            clock.advanceBy(1h);
        QVERIFY(finished);
        QCOMPARE(output.sent.size(), expected.size());
        QVERIFY(output.sent == expected);
    }
};

QTEST_GUILESS_MAIN(TestRealLogReplay)
#include "tst_reallogreplay.moc"
