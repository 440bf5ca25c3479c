// quarvel-replay -t over real logs, recorded by receivers, multiplexers and loggers in the
// field and kept by public projects: each log with a clock plays every line, in order, byte
// for byte. The logs are shared among programs (QUARVEL_REALLOGS_PLAY_GROUP), each well
// under 10 s. Built only where the folder of logs is (QUARVEL_REALLOGS): they are other
// projects' data, not ours to ship.

#include "e2e/replay/reallogs.h"
#include "support/replayprocess.h"
#include "support/udpreceiver.h"

#include <QFile>
#include <QTest>

#include <algorithm>

namespace {

constexpr int kTimeoutMs = 30000;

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

// Where what arrived first differs from what the file holds.
QString firstDifference(const QList<QByteArray> &received, const QList<QByteArray> &expected)
{
    for (qsizetype i = 0; i < std::min(received.size(), expected.size()); ++i) {
        if (received[i] != expected[i])
            return QStringLiteral("line %1 arrived as %2").arg(i + 1).arg(QString::fromLatin1(received[i].toPercentEncoding()));
    }
    return QStringLiteral("%1 lines arrived of %2").arg(received.size()).arg(expected.size());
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
        QTest::addColumn<QString>("log");
        for (const quarvel::test::RealLog &log : quarvel::test::kRealLogs) {
            if (log.playGroup == QUARVEL_REALLOGS_PLAY_GROUP)
                QTest::newRow(log.path) << quarvel::test::realLogPath(log.path);
        }
    }

    void playsWholeByItsClock()
    {
        QFETCH(QString, log);
        quarvel::test::UdpReceiver receiver;
        QVERIFY(receiver.isBound());
        quarvel::test::ReplayProcess replay(QStringLiteral(QUARVEL_REPLAY_BINARY));
        replay.start({QStringLiteral("-t"), QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-c"),
                      QStringLiteral("1"), QStringLiteral("--udp"), receiver.target(), log});
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QVERIFY2(replay.exitCode() == 0, qPrintable(replay.messages()));
        const QList<QByteArray> expected = wireLinesOf(log);
        const QList<QByteArray> &received = receiver.datagrams();
        QTRY_VERIFY2_WITH_TIMEOUT(received.size() >= expected.size(), qPrintable(firstDifference(received, expected)),
                                  kTimeoutMs);
        QVERIFY2(received == expected, qPrintable(firstDifference(received, expected)));
    }
};

QTEST_GUILESS_MAIN(TestRealLogPlay)
#include "tst_reallogplay.moc"
