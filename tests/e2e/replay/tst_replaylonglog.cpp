// quarvel-replay -t, the real binary, over a log longer than the window's store holds, read
// as it plays, to a UDP receiver; a program of its own, as it plays for some seconds.

#include "support/nmea.h"
#include "support/replaycli.h"
#include "support/udpreceiver.h"
#include "support/wirelines.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using quarvel::test::kGsa;
using quarvel::test::nmea;
using quarvel::test::Replay;
using quarvel::test::wireBytes;

namespace {

constexpr int kTimeoutMs = 30000;

} // namespace

class TestReplayLongLog : public QObject
{
    Q_OBJECT

private slots:
    // Past the 32.767 lines the window's store holds, read as it plays: every line of every
    // epoch arrives, in the file's order, byte for byte, at a hundred times the log's pace.
    void aLogPastTheStoresBoundPlaysWhole()
    {
        QList<QByteArray> lines;
        for (int tenth = 0; tenth < 2501; ++tenth) {
            const int second = tenth / 10;
            const QByteArray time = "12" + QByteArray::number(second / 60).rightJustified(2, '0')
                + QByteArray::number(second % 60).rightJustified(2, '0') + '.' + QByteArray::number(tenth % 10) + '0';
            for (const QByteArray talker : {"GP", "GN"}) {
                for (const QByteArray body : {",A,4807.038,N,01131.000,E,022.4,084.4,221226,003.1,W", ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"})
                    lines << nmea(talker + (body.startsWith(",A") ? "RMC," : "GGA,") + time + body);
                lines << nmea(talker + "GLL,4916.45,N,12311.12,W," + time + ",A,A") << nmea(talker + "ZDA," + time + ",22,12,2026,00,00")
                      << nmea(talker + "GST," + time + ",1.2,0.7,0.5,45.0,0.6,0.6,1.1") << nmea(talker + "GBS," + time + ",0.9,0.8,2.1,,,,")
                      << nmea(talker + "GRS," + time + ",1,0.1,-0.2,0.1,,,,,,,,,") << kGsa;
            }
        }
        QVERIFY(lines.size() > 40'000);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString log = dir.filePath(QStringLiteral("long.nmea"));
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray content = wireBytes(lines);
        QCOMPARE(file.write(content), content.size());
        file.close();
        quarvel::test::UdpReceiver receiver;
        QVERIFY(receiver.isBound());
        Replay replay;
        replay.start({QStringLiteral("-t"), QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-c"),
                      QStringLiteral("1"), QStringLiteral("--udp"), receiver.target(), log});
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QVERIFY2(replay.exitCode() == 0, qPrintable(replay.messages()));
        QList<QByteArray> expected;
        for (const QByteArray &line : lines)
            expected << line + "\r\n";
        QTRY_VERIFY_WITH_TIMEOUT(receiver.datagrams().size() >= expected.size(), kTimeoutMs);
        QCOMPARE(receiver.datagrams(), expected);
    }

};

QTEST_GUILESS_MAIN(TestReplayLongLog)
#include "tst_replaylonglog.moc"
