// Addresses as quarvel-replay shows them: an IPv6 one in brackets, so its port stands
// apart, and an IPv4 client that came in over IPv6 as the IPv4 address it is.

#include "outputs/endpointtext.h"
#include "outputs/tcpoutput.h"
#include "outputs/udpoutput.h"
#include "support/timeout.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using quarvel::endpointText;
using quarvel::TcpOutput;
using quarvel::TcpTarget;
using quarvel::UdpOutput;
using quarvel::UdpTarget;
using quarvel::test::kTimeoutMs;

namespace {

// Tries a real bind instead of reading the interface list. Port 0 lets the system pick a free one,
// and the probe stops listening when it goes out of scope, so nothing stays bound for the test
// that follows.
bool hasIpv6Loopback()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHostIPv6, 0);
}

} // namespace

// Qt Test pairs each function with the one of the same name ending in _data and runs it once per
// row, so a new case is a new row. The first two pairs only compare text; tcpClient opens real
// sockets on the loopback.
class TestEndpoints : public QObject
{
    Q_OBJECT

private slots:
    void address_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown");
        QTest::newRow("IPv4") << QStringLiteral("192.168.0.10") << QStringLiteral("192.168.0.10:10110");
        QTest::newRow("IPv4 any") << QStringLiteral("0.0.0.0") << QStringLiteral("0.0.0.0:10110");
        QTest::newRow("IPv6 loopback") << QStringLiteral("::1") << QStringLiteral("[::1]:10110");
        QTest::newRow("IPv6 any, not taken for IPv4") << QStringLiteral("::") << QStringLiteral("[::]:10110");
        QTest::newRow("IPv6 with its interface") << QStringLiteral("fe80::1%lo") << QStringLiteral("[fe80::1%lo]:10110");
        QTest::newRow("IPv4-mapped") << QStringLiteral("::ffff:127.0.0.1") << QStringLiteral("127.0.0.1:10110");
        // Without the ffff group the address stays IPv6, although its last four bytes are written
        // like an IPv4 one.
        QTest::newRow("IPv4-compatible is not mapped") << QStringLiteral("::1.2.3.4") << QStringLiteral("[::1.2.3.4]:10110");
    }

    void address()
    {
        QFETCH(QString, address);
        QFETCH(QString, shown);
        QCOMPARE(endpointText(QHostAddress(address), 10110), shown);
    }

    void udpTarget_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("shown");
        QTest::newRow("name as given") << QStringLiteral("localhost") << QStringLiteral("udp localhost:10110");
        QTest::newRow("IPv4") << QStringLiteral("127.0.0.1") << QStringLiteral("udp 127.0.0.1:10110");
        QTest::newRow("IPv6") << QStringLiteral("::1") << QStringLiteral("udp [::1]:10110");
        QTest::newRow("IPv4-mapped") << QStringLiteral("::ffff:127.0.0.1") << QStringLiteral("udp 127.0.0.1:10110");
    }

    // The state is read straight after construction, before any line is sent, so a host name must
    // show as it was given.
    void udpTarget()
    {
        QFETCH(QString, host);
        QFETCH(QString, shown);
        QCOMPARE(UdpOutput(UdpTarget{host, 10110}).state(), shown);
    }

    // The expected texts carry no port, since the system chooses both ports at run time.
    void tcpClient_data()
    {
        QTest::addColumn<QHostAddress>("listen");
        QTest::addColumn<QHostAddress>("client");
        QTest::addColumn<QString>("listenShown");
        QTest::addColumn<QString>("clientShown");
        QTest::newRow("over ::1") << QHostAddress(QHostAddress::LocalHostIPv6) << QHostAddress(QHostAddress::LocalHostIPv6)
                                  << QStringLiteral("[::1]") << QStringLiteral("[::1]");
        // Both families on one socket: the IPv4 client comes in as ::ffff:127.0.0.1.
        QTest::newRow("IPv4 client of a listener on both") << QHostAddress(QHostAddress::Any)
                                                           << QHostAddress(QHostAddress::LocalHost)
                                                           << QStringLiteral("0.0.0.0") << QStringLiteral("127.0.0.1");
    }

    void tcpClient()
    {
        QFETCH(QHostAddress, listen);
        QFETCH(QHostAddress, client);
        QFETCH(QString, listenShown);
        QFETCH(QString, clientShown);
        if (!hasIpv6Loopback())
            QSKIP("This machine has no IPv6 loopback (::1).");
        // Port 0 asks the system for a free port, so the real one has to be read back from
        // address().
        TcpOutput output(TcpTarget{listen, 0});
        QStringList notices;
        connect(&output, &TcpOutput::notice, this, [&notices](const QString &text) { notices << text; });
        const QString address = output.address();
        QVERIFY2(address.startsWith(listenShown + u':'), qPrintable(address));
        // Taken from the last colon, because an IPv6 address has colons of its own: "[::1]:40001"
        // gives 40001.
        const quint16 port = quint16(address.section(u':', -1).toUInt());
        QTcpSocket socket;
        socket.connectToHost(client, port);
        QVERIFY(socket.waitForConnected(kTimeoutMs));
        // The client's side can be connected before the output has handled it, so this wait runs
        // the event loop until the notice comes.
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, kTimeoutMs);
        QCOMPARE(notices.constFirst(), QStringLiteral("Cliente TCP %1:%2 conectado em %3.")
                                           .arg(clientShown).arg(socket.localPort()).arg(address));
    }
};

QTEST_GUILESS_MAIN(TestEndpoints)
#include "tst_endpoints.moc"
