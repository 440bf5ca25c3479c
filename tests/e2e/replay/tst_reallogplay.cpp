// quarvel-replay -t over real logs, recorded by receivers, multiplexers and loggers in the
// field and kept by public projects: every line of each log with a clock reaches a UDP
// receiver, in the file's order, byte for byte, since a late epoch leaves late but whole.
// A log too long to play whole at a hundred times its pace in a test plays its first
// lines, copied for the run (it plays whole on a clock the test owns, tst_reallogreplay).
// The logs are shared among programs (QUARVEL_REALLOGS_PLAY_GROUP), each well under 10 s.
// Built only where the folder of logs is (QUARVEL_REALLOGS): they are other projects'
// data, not ours to ship.

#include "e2e/replay/reallogs.h"
#include "support/replayprocess.h"
#include "support/timeout.h"
#include "support/udpreceiver.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>


using quarvel::test::kTimeoutMs;

namespace {

// The file's lines as the program reads them, each as it goes on the wire.
QList<QByteArray> wireLinesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        line += "\r\n";
    }
    return lines;
}

// The log's first lines, as they are in it, in a file of the test's; empty when it cannot be written.
QString headOf(const QString &log, const QTemporaryDir &dir)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray head;
    for (int line = 0; line < quarvel::test::kHeadLines && !file.atEnd(); ++line)
        head += file.readLine();
    const QString path = dir.filePath(QStringLiteral("head.log"));
    QFile copy(path);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(head) != head.size())
        return QString();
    return path;
}

} // namespace

class TestRealLogPlay : public QObject
{
    Q_OBJECT

private slots:
    // The logs of this program's group, one after another: a log played beside others could
    // lose datagrams on a loaded machine's loopback, whose backlog all the senders share.
    void playsWholeByItsClock_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("headOnly");
        for (const quarvel::test::RealLog &log : quarvel::test::kRealLogs) {
            if (log.playGroup == QUARVEL_REALLOGS_PLAY_GROUP)
                QTest::newRow(log.path) << quarvel::test::realLogPath(log.path) << log.headOnly;
        }
    }

    void playsWholeByItsClock()
    {
        QFETCH(QString, path);
        QFETCH(bool, headOnly);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString log = headOnly ? headOf(path, dir) : path;
        QVERIFY(!log.isEmpty());
        quarvel::test::UdpReceiver receiver;
        QVERIFY(receiver.isBound());
        quarvel::test::ReplayProcess replay(QStringLiteral(QUARVEL_REPLAY_BINARY));
        replay.start({QStringLiteral("-t"), QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-c"),
                      QStringLiteral("1"), QStringLiteral("--udp"), receiver.target(), log});
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QVERIFY2(replay.exitCode() == 0, qPrintable(replay.messages()));
        const QList<QByteArray> expected = wireLinesOf(log);
        QVERIFY(!expected.isEmpty());
        const QList<QByteArray> &received = receiver.datagrams();
        QTRY_VERIFY_WITH_TIMEOUT(received.size() >= expected.size(), kTimeoutMs);
        QCOMPARE(received, expected);
    }
};

QTEST_GUILESS_MAIN(TestRealLogPlay)
#include "tst_reallogplay.moc"
