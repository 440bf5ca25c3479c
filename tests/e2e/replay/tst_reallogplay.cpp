// quarvel-replay -t over real logs, recorded by receivers, multiplexers and loggers in the
// field and kept by public projects: each log with a clock plays every line, in order, byte
// for byte. Built only where the folder of logs is (QUARVEL_REALLOGS): they are other
// projects' data, not ours to ship.

#include "e2e/replay/reallogs.h"
#include "support/replayprocess.h"
#include "support/udpreceiver.h"

#include <QFile>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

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
    // Every log with a clock, all at once, each to its own receiver: each plays whole at
    // a hundred times its pace, the lines in order, byte for byte.
    void playsEachLogWithAClockWhole()
    {
        struct Play
        {
            QString log;
            std::unique_ptr<quarvel::test::UdpReceiver> receiver;
            std::unique_ptr<quarvel::test::ReplayProcess> replay;
        };
        std::vector<Play> plays;
        for (const quarvel::test::RealLog &log : quarvel::test::kRealLogs) {
            if (!log.played)
                continue;
            Play play{quarvel::test::realLogPath(log.path), std::make_unique<quarvel::test::UdpReceiver>(),
                      std::make_unique<quarvel::test::ReplayProcess>(QStringLiteral(QUARVEL_REPLAY_BINARY))};
            QVERIFY(play.receiver->isBound());
            play.replay->start({QStringLiteral("-t"), QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-c"),
                                QStringLiteral("1"), QStringLiteral("--udp"), play.receiver->target(), play.log});
            plays.push_back(std::move(play));
        }
        for (const Play &play : plays) {
            QTRY_VERIFY2_WITH_TIMEOUT(play.replay->ended(), qPrintable(play.log), kTimeoutMs);
            QVERIFY2(play.replay->exitCode() == 0, qPrintable(play.log + QStringLiteral(": ") + play.replay->messages()));
        }
        for (const Play &play : plays) {
            const QList<QByteArray> expected = wireLinesOf(play.log);
            const QList<QByteArray> &received = play.receiver->datagrams();
            QTRY_VERIFY2_WITH_TIMEOUT(received.size() >= expected.size(), qPrintable(play.log), kTimeoutMs);
            QVERIFY2(received == expected, qPrintable(play.log + QStringLiteral(": ") + firstDifference(received, expected)));
        }
    }
};

QTEST_GUILESS_MAIN(TestRealLogPlay)
#include "tst_reallogplay.moc"
