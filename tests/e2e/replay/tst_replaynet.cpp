// quarvel-replay's network outputs, the real binary: TCP clients that read, stall, half
// close or read late, and one UDP datagram per line.

#include "outputs/udpoutput.h"
#include "support/loopbackclient.h"
#include "support/privatedev.h"
#include "support/replaycli.h"
#include "support/timeout.h"
#include "support/udpreceiver.h"

#include <QTcpSocket>

#include <memory>
#include <vector>

using quarvel::UdpOutput;
using namespace quarvel::test;

class TestReplayNet : public QObject
{
    Q_OBJECT

    ReplayFiles m_files;

private slots:
    void initTestCase() { QVERIFY(m_files.isValid()); }

    void everyTcpClientGetsTheSameLines()
    {
        // Long lines, so a client that never reads fills its backlog in a few seconds.
        const QList<QByteArray> lines{QByteArray(30000, 'a'), QByteArray(30000, 'b'), QByteArray("$GPRMC,c")};
        const QString file = m_files.write(QStringLiteral("long.nmea"), wireBytes(lines));
        Replay replay;
        replay.start({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("-i"), QStringLiteral("10"),
                      QStringLiteral("-c"), QStringLiteral("100"), file});
        QTRY_VERIFY_WITH_TIMEOUT(replay.tcpPort() != 0, kTimeoutMs);

        std::vector<std::unique_ptr<QTcpSocket>> clients;
        std::vector<QByteArray> received(3);
        for (int k = 0; k < 3; ++k) {
            clients.push_back(std::make_unique<QTcpSocket>());
            QTcpSocket *client = clients.back().get();
            connect(client, &QTcpSocket::readyRead, this, [client, &received, k] { received[size_t(k)] += client->readAll(); });
            client->connectToHost(QHostAddress::LocalHost, replay.tcpPort());
            QVERIFY(client->waitForConnected(kTimeoutMs));
        }
        LoopbackClient stalled(replay.tcpPort());
        QVERIFY(stalled.connected());

        QTRY_VERIFY_WITH_TIMEOUT(replay.messages().contains(QStringLiteral("desconectado: parou de ler")), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), 60000);
        QCOMPARE(replay.exitCode(), 0);
        for (const auto &client : clients)
            QTRY_VERIFY_WITH_TIMEOUT(client->state() == QAbstractSocket::UnconnectedState, kTimeoutMs);

        // Each client got every line from the tick it came in to the end, in order, whole;
        // the later ones the tail of what the earlier ones got.
        for (size_t k = 0; k < received.size(); ++k) {
            QVERIFY2(followsCycle(linesOf(received[k]), cycleOf(lines)), qPrintable(QString::number(k)));
            QVERIFY(received[k].endsWith(wireBytes({lines.last(), lines.last()})));
            if (k > 0)
                QVERIFY(received[k - 1].endsWith(received[k]));
        }
        QVERIFY(linesOf(received.back()).size() > 300);
    }

    void aHalfClosedClientKeepsReading()
    {
        Replay replay;
        replay.start({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("-i"), QStringLiteral("10"), m_files.lines()});
        QTRY_VERIFY_WITH_TIMEOUT(replay.tcpPort() != 0, kTimeoutMs);
        LoopbackClient client(replay.tcpPort());
        QVERIFY(client.connected());
        QTRY_VERIFY_WITH_TIMEOUT(replay.messages().contains(QStringLiteral("conectado")), kTimeoutMs);
        QVERIFY(client.shutdownSending());
        const qsizetype enough = 3 * cycleOf(kAwkwardLines).size();
        QTRY_VERIFY_WITH_TIMEOUT(client.readAvailable() || linesOf(client.received()).size() >= enough, kTimeoutMs);
        QVERIFY2(!client.readAvailable(), qPrintable(replay.messages()));
        QVERIFY(followsCycle(linesOf(client.received()), cycleOf(kAwkwardLines)));
        QVERIFY(!replay.messages().contains(QStringLiteral("saiu")));
    }

    void theLastLinesReachAClientThatReadsLate()
    {
        // More than the system holds for a client that does not read, less than the backlog bound.
        QList<QByteArray> lines;
        for (int k = 0; k < 8; ++k)
            lines.append("$L," + QByteArray::number(k) + ',' + QByteArray(8000, char('a' + k)));
        const QString file = m_files.write(QStringLiteral("late.nmea"), wireBytes(lines));
        Replay replay;
        replay.start({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("-i"), QStringLiteral("100"),
                      QStringLiteral("-c"), QStringLiteral("1"), file});
        QTRY_VERIFY_WITH_TIMEOUT(replay.tcpPort() != 0, kTimeoutMs);
        // Both come in at some tick of the cycle, early enough for the late one to have
        // more waiting at the end than the system holds for it.
        QTcpSocket prompt;
        QByteArray promptReceived;
        connect(&prompt, &QTcpSocket::readyRead, this, [&] { promptReceived += prompt.readAll(); });
        prompt.connectToHost(QHostAddress::LocalHost, replay.tcpPort());
        QVERIFY(prompt.waitForConnected(kTimeoutMs));
        LoopbackClient late(replay.tcpPort());
        QVERIFY(late.connected());
        // The cycle has ended when the prompt client's stream does; the late one reads only now.
        QTRY_VERIFY_WITH_TIMEOUT(prompt.state() == QAbstractSocket::UnconnectedState, kTimeoutMs);
        QVERIFY(late.received().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(late.readAvailable(), kTimeoutMs);
        QVERIFY2(!late.received().isEmpty(), qPrintable(replay.messages()));
        QVERIFY(promptReceived.endsWith(late.received()));
        QVERIFY(late.received().endsWith(wireBytes({lines.last(), lines.last()})));
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QCOMPARE(replay.exitCode(), 0);
    }

    void oneDatagramPerLine()
    {
        UdpReceiver receiver;
        QVERIFY(receiver.isBound());
        const QList<QByteArray> &datagrams = receiver.datagrams();
        Replay replay;
        replay.start({QStringLiteral("--udp"), receiver.target(),
                      QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-i"), QStringLiteral("10"), m_files.lines()});
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QCOMPARE(replay.exitCode(), 0);
        QList<QByteArray> expected;
        for (const QByteArray &line : cycleOf(kAwkwardLines))
            expected.append(line + "\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(datagrams, expected, kTimeoutMs);
    }

    // The largest UDP payload is a line's to fill: with its CR LF it goes whole, in one
    // datagram, and a line one byte longer is the one told and left out.
    void aLineOfTheLargestDatagramGoesWhole()
    {
        const QByteArray largest(UdpOutput::kMaxDatagram - 2, 'x');
        const QList<QByteArray> lines{"$A,a", largest, largest + 'y', "$C,c"};
        const QString file = m_files.write(QStringLiteral("largest.nmea"), wireBytes(lines));
        UdpReceiver receiver;
        QVERIFY(receiver.isBound());
        const QList<QByteArray> &datagrams = receiver.datagrams();
        Replay replay;
        replay.start({QStringLiteral("--udp"), receiver.target(),
                      QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-i"), QStringLiteral("10"), file});
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QCOMPARE(replay.exitCode(), 0);
        const QList<QByteArray> expected{"$A,a\r\n", largest + "\r\n", "$C,c\r\n", "$C,c\r\n"};
        QTRY_COMPARE_WITH_TIMEOUT(datagrams, expected, kTimeoutMs);
        QCOMPARE(replay.messages(), QStringLiteral("quarvel-replay: A linha 3 tem 65.508 bytes com o CR LF, mais do que "
                                                   "cabe num datagrama UDP (65.507): ela não será enviada por UDP.\n"));
    }

    void aLineTooLongForADatagramIsToldOnceAndSkipped()
    {
        const QList<QByteArray> lines{"$A,a", QByteArray(UdpOutput::kMaxDatagram - 1, 'x'), "$C,c"};
        const QString file = m_files.write(QStringLiteral("too-long.nmea"), wireBytes(lines));
        UdpReceiver receiver;
        QVERIFY(receiver.isBound());
        const QList<QByteArray> &datagrams = receiver.datagrams();
        Replay replay;
        replay.start({QStringLiteral("--udp"), receiver.target(),
                      QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-i"), QStringLiteral("10"), file});
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QCOMPARE(replay.exitCode(), 0);
        const QList<QByteArray> expected{"$A,a\r\n", "$C,c\r\n", "$C,c\r\n"};
        QTRY_COMPARE_WITH_TIMEOUT(datagrams, expected + expected, kTimeoutMs);
        QCOMPARE(replay.messages(), QStringLiteral("quarvel-replay: A linha 2 tem 65.508 bytes com o CR LF, mais do que "
                                                   "cabe num datagrama UDP (65.507): ela não será enviada por UDP.\n"));
    }
};

int main(int argc, char **argv)
{
    // The replays lock their serial ports, pseudo-terminals here, in a /run/lock of this
    // test's own: a lock that another program on the machine holds, or left, for the same
    // terminal number must not refuse them.
    PrivateDev::isolateLockDirs();
    QCoreApplication app(argc, argv);
    TestReplayNet test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_replaynet.moc"
