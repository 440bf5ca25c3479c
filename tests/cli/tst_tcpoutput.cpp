// quarvel-replay's TCP output in this process, driven a tick at a time, with clients on
// loopback whose reading the test controls byte for byte.

#include "cli/tcpoutput.h"

#include <QTest>

#include <cerrno>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using quarvel::cli::TcpOutput;
using quarvel::cli::TcpTarget;

namespace {

constexpr int kTimeoutMs = 30000;

// A client that reads only when the test says so, with a small receive buffer, so what
// it leaves unread soon waits on the program's side.
class Client
{
public:
    explicit Client(quint16 port)
        : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        const int small = 4096;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    ~Client() { ::close(m_fd); }

    bool connected() const { return m_connected; }
    // What has arrived so far; whether the stream has ended.
    bool readAvailable()
    {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                m_received.append(buffer, n);
                continue;
            }
            if (n == 0)
                m_ended = true;
            return m_ended;
        }
    }
    const QByteArray &received() const { return m_received; }

private:
    int m_fd = -1;
    bool m_connected = false;
    bool m_ended = false;
    QByteArray m_received;
};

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
    std::vector<std::unique_ptr<Client>> connect(TcpOutput &output, int count)
    {
        std::vector<std::unique_ptr<Client>> clients;
        for (int k = 1; k <= count; ++k) {
            clients.push_back(std::make_unique<Client>(portOf(output)));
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
        output.finish();
        QVERIFY2(!output.drained(), "the first and the last client should still have lines waiting");

        // Each gets the end of the stream once it has read all that waited for it.
        for (const auto &client : clients)
            QTRY_VERIFY_WITH_TIMEOUT(client->readAvailable(), kTimeoutMs);
        for (const auto &client : clients)
            QCOMPARE(client->received(), sent);
        QVERIFY(output.drained());
    }

    void linesKeepTheirOrderWhenTheClientMakesRoom()
    {
        TcpOutput output(TcpTarget{QHostAddress(QHostAddress::LocalHost), 0});
        const auto clients = connect(output, 1);
        QCOMPARE(clients.size(), size_t(1));
        Client &client = *clients.front();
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
};

QTEST_GUILESS_MAIN(TestTcpOutput)
#include "tst_tcpoutput.moc"
