// quarvel-replay, the real binary, over logs longer than the window's store holds, read as
// they play: by -t to a UDP receiver, and what the start holds of them; a program of its
// own, as it plays for some seconds.

#include "support/nmea.h"
#include "support/replaycli.h"
#include "support/timeout.h"
#include "support/udpreceiver.h"
#include "support/wirelines.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace quarvel::test;

namespace {

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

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
        QVERIFY(writeFile(log, wireBytes(lines)));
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


    // What the start reads ahead, for the UDP bound and the hint on the log's pace, stops at
    // 4 MiB of long lines as it stops at 10.000 short ones; the hint says how far it read.
    void theStartReadsAheadAFewMiB()
    {
        QByteArray content;
        for (int second = 0; second < 6000; ++second) {
            const QByteArray time = QByteArray::number(second / 3600).rightJustified(2, '0')
                + QByteArray::number(second / 60 % 60).rightJustified(2, '0') + QByteArray::number(second % 60).rightJustified(2, '0');
            const QByteArray fix = quarvel::test::rmc(time);
            // Each fix with its long line is 2 KiB without their breaks.
            content += fix + "\r\n" + nmea("PXXX," + QByteArray(2048 - fix.size() - 9, 'x')) + "\r\n";
        }
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString log = dir.filePath(QStringLiteral("wide.nmea"));
        QVERIFY(writeFile(log, content));
        Replay replay;
        replay.start({QStringLiteral("-q"), QStringLiteral("--udp"), QStringLiteral("127.0.0.1:9"), log});
        QTRY_VERIFY_WITH_TIMEOUT(replay.messages().contains(QStringLiteral("épocas")), kTimeoutMs);
        replay.signal(SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QCOMPARE(replay.messages(), QStringLiteral("quarvel-replay: As primeiras 4.096 linhas do registro estão em 2.048 épocas, "
                                                   "e ele sai uma linha por intervalo, não no ritmo em que foi gravado; com "
                                                   "“-t”, ele segue o próprio ritmo.\n"));
    }
};

QTEST_GUILESS_MAIN(TestReplayLongLog)
#include "tst_replaylonglog.moc"
