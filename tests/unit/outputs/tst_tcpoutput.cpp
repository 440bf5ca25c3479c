// quarvel-replay's TCP output in this process, driven a tick at a time, with clients on
// loopback whose reading the test controls byte for byte.

#include "outputs/tcpoutput.h"
#include "support/loopbackclient.h"
#include "support/restuse.h"
#include "support/timeout.h"

#include <QTest>

#include <memory>
#include <vector>

using quarvel::TcpOutput;
using quarvel::TcpTarget;
using quarvel::test::kTimeoutMs;
using quarvel::test::LoopbackClient;
using quarvel::test::useOverBeats;

namespace {

quint16 portOf(const TcpOutput &output)
{
    return quint16(output.address().section(u':', -1).toUInt());
}

QByteArray numberedLine(int number, qsizetype size)
{
    QByteArray line = "$N," + QByteArray::number(number).rightJustified(4, '0') + ',';
    return line + QByteArray(size - line.size() - 2, 'x') + "\r\n";
}

} // namespace

class TestTcpOutput : public QObject
{
    Q_OBJECT

    // Clients connected one after the other, so they are served in that order.
    std::vector<std::unique_ptr<LoopbackClient>> connect(TcpOutput &output, int count)
    {
        std::vector<std::unique_ptr<LoopbackClient>> clients;
        for (int k = 1; k <= count; ++k) {
            clients.push_back(std::make_unique<LoopbackClient>(portOf(output)));
            if (!clients.back()->connected())
                return {};
            const QString connectedNow = QStringLiteral("(%1 cliente").arg(k);
            if (!QTest::qWaitFor([&] { return output.state().contains(connectedNow); }, kTimeoutMs))
                return {};
        }
        return clients;
    }

private slots:
    void theEndWaitsForEveryClientsQueue()
    {
        TcpOutput output(TcpTarget{QHostAddress(QHostAddress::LocalHost), 0});
        // The first and the last do not read until the end, the two between read as the
        // lines come: the end finds some clients with lines waiting and some without,
        // each kind before and after the other.
        const auto clients = connect(output, 4);
        QCOMPARE(clients.size(), size_t(4));
        QByteArray sent;
        for (int k = 0; k < 10; ++k) {
            const QByteArray line = numberedLine(k, 8000);
            output.send(line);
            sent += line;
            clients[1]->readAvailable();
            clients[2]->readAvailable();
        }
        int handedOn = 0;
        QObject::connect(&output, &TcpOutput::handedOn, this, [&handedOn] { ++handedOn; });
        output.finish();
        QVERIFY2(!output.drained(), "the first and the last client should still have lines waiting");

        // Each gets the end of the stream once it has read all that waited for it.
        for (const auto &client : clients)
            QTRY_VERIFY_WITH_TIMEOUT(client->readAvailable(), kTimeoutMs);
        for (const auto &client : clients)
            QCOMPARE(client->received(), sent);
        QVERIFY(output.drained());
        // Said as the last queues went, so the end need not wait any longer.
        QVERIFY(handedOn > 0);
    }

    void linesKeepTheirOrderWhenTheClientMakesRoom()
    {
        TcpOutput output(TcpTarget{QHostAddress(QHostAddress::LocalHost), 0});
        const auto clients = connect(output, 1);
        QCOMPARE(clients.size(), size_t(1));
        LoopbackClient &client = *clients.front();
        QByteArray sent;
        for (int k = 0; k < 20; ++k) {
            sent += numberedLine(k, 4000);
            output.send(sent.right(4000));
        }
        // Room at the system's side, and lines still waiting at the program's, when the
        // next tick comes: it goes after them.
        client.readAvailable();
        QVERIFY(client.received().size() < sent.size());
        sent += numberedLine(20, 4000);
        output.send(sent.right(4000));
        output.finish();
        QTRY_VERIFY_WITH_TIMEOUT(client.readAvailable(), kTimeoutMs);
        QCOMPARE(client.received(), sent);
    }

    // What a client sends comes as it is. One that has said all it will still gets the
    // lines, and is no reason to spin meanwhile; one that resets is told gone at once,
    // without waiting for a line to fail on it.
    void aClientsAnswerItsEndAndItsReset()
    {
        TcpOutput output(TcpTarget{QHostAddress(QHostAddress::LocalHost), 0});
        QList<QByteArray> received;
        QObject::connect(&output, &TcpOutput::received, this, [&received](const QByteArray &bytes) { received << bytes; });
        QStringList notices;
        QObject::connect(&output, &TcpOutput::notice, this, [&notices](const QString &text) { notices << text; });
        const auto clients = connect(output, 2);
        QCOMPARE(clients.size(), size_t(2));
        LoopbackClient &answering = *clients[0];
        // A single byte comes on its own.
        QVERIFY(answering.send("!"));
        QTRY_COMPARE_WITH_TIMEOUT(received, QList<QByteArray>{"!"}, kTimeoutMs);
        received.clear();
        QVERIFY(answering.send("$PQRV,\xff ok\r\n"));
        QTRY_COMPARE_WITH_TIMEOUT(received.join(), QByteArray("$PQRV,\xff ok\r\n"), kTimeoutMs);

        QVERIFY(answering.shutdownSending());
        QVERIFY(useOverBeats().quiet());
        output.send("$A\r\n");
        const auto readByAnswering = [&] {
            answering.readAvailable();
            return answering.received();
        };
        QTRY_COMPARE_WITH_TIMEOUT(readByAnswering(), QByteArray("$A\r\n"), kTimeoutMs);
        // A line that waits in the output until the client reads it, and then nothing more.
        const QByteArray longLine = numberedLine(1, 200000);
        output.send(longLine);
        QTRY_COMPARE_WITH_TIMEOUT(readByAnswering(), "$A\r\n" + longLine, kTimeoutMs);
        QVERIFY(useOverBeats().quiet());
        QCOMPARE(received.join(), QByteArray("$PQRV,\xff ok\r\n"));
        QVERIFY(!received.contains(QByteArray()));

        // One with nothing queued for it, so no line can fail on it.
        LoopbackClient resetting(portOf(output));
        QVERIFY(resetting.connected());
        QTRY_VERIFY_WITH_TIMEOUT(output.state().endsWith(QStringLiteral("(3 clientes)")), kTimeoutMs);
        resetting.abort();
        QTRY_VERIFY_WITH_TIMEOUT(output.state().endsWith(QStringLiteral("(2 clientes)")), kTimeoutMs);
        QVERIFY2(notices.last().endsWith(QStringLiteral(" saiu.")), qPrintable(notices.last()));
    }
};

QTEST_GUILESS_MAIN(TestTcpOutput)
#include "tst_tcpoutput.moc"
