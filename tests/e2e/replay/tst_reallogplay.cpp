// quarvel-replay -t over real logs, recorded by receivers, multiplexers and loggers in the
// field and kept by public projects: what each log with a clock sends reaches a UDP
// receiver in the file's order, byte for byte. At a hundred times its pace an epoch is due
// every few milliseconds, and the program leaves out an epoch it reaches after the next is
// due, as it leaves out a missed tick: on a busy machine some may be left out, so this
// checks order and bytes; that every line goes out is checked on a clock the test owns
// (tst_reallogreplay). The logs are shared among programs (QUARVEL_REALLOGS_PLAY_GROUP),
// each well under 10 s. Built only where the folder of logs is (QUARVEL_REALLOGS): they are other
// projects' data, not ours to ship.

#include "e2e/replay/reallogs.h"
#include "support/replayprocess.h"
#include "support/udpreceiver.h"

#include <QFile>
#include <QTest>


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

// The first datagram that is not the file's next line, or none: what arrived is the file's
// lines in order, some left out perhaps, none changed, moved or made up.
QString firstOutOfOrder(const QList<QByteArray> &received, const QList<QByteArray> &expected)
{
    qsizetype next = 0;
    for (qsizetype i = 0; i < received.size(); ++i) {
        while (next < expected.size() && expected[next] != received[i])
            ++next;
        if (next == expected.size())
            return QStringLiteral("datagram %1 (%2) is no next line of the file").arg(i + 1).arg(QString::fromLatin1(received[i].toPercentEncoding()));
        ++next;
    }
    return QString();
}

} // namespace

class TestRealLogPlay : public QObject
{
    Q_OBJECT

private slots:
    // The logs of this program's group, one after another: a log played beside others could
    // lose datagrams on a loaded machine's loopback, whose backlog all the senders share.
    void playsInOrderByItsClock_data()
    {
        QTest::addColumn<QString>("log");
        for (const quarvel::test::RealLog &log : quarvel::test::kRealLogs) {
            if (log.playGroup == QUARVEL_REALLOGS_PLAY_GROUP)
                QTest::newRow(log.path) << quarvel::test::realLogPath(log.path);
        }
    }

    void playsInOrderByItsClock()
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
        // The first epoch goes out at once, before anything can be late.
        QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty(), kTimeoutMs);
        QVERIFY(received.first() == expected.first());
        const QString outOfOrder = firstOutOfOrder(received, expected);
        QVERIFY2(outOfOrder.isEmpty(), qPrintable(outOfOrder));
    }
};

QTEST_GUILESS_MAIN(TestRealLogPlay)
#include "tst_reallogplay.moc"
