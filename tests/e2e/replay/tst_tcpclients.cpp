// quarvel-replay, the real binary, serving TCP clients by the thousand: all of them
// connecting at once, and more of them than it has descriptors for.

#include "support/replaycli.h"
#include "support/timeout.h"
#include "support/wirelines.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace quarvel::test;

namespace {

const QList<QByteArray> kLines{"$GPRMC,first", "$GPGGA,second", "$GPGLL,third"};

// Whether the bytes start with a whole line of the file, as a client that came in at
// any tick receives it.
bool startsWithALine(const QByteArray &received)
{
    return std::any_of(kLines.cbegin(), kLines.cend(),
                       [&](const QByteArray &line) { return received.startsWith(line + "\r\n"); });
}

// Clients on loopback, on non-blocking sockets watched by one epoll: each connects at
// once and reads whatever comes, while the test's event loop goes on collecting the
// program's messages.
class Clients
{
public:
    Clients()
        : m_epoll(::epoll_create1(EPOLL_CLOEXEC))
    {
    }
    ~Clients()
    {
        for (const int fd : m_fds) {
            if (fd >= 0)
                ::close(fd);
        }
        ::close(m_epoll);
    }
    Clients(const Clients &) = delete;
    Clients &operator=(const Clients &) = delete;

    // Starts count more connections, each without waiting for the one before; whether
    // every one of them was started.
    bool connect(quint16 port, int count)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int k = 0; k < count; ++k) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return false;
            m_fds.push_back(fd);
            m_received.emplace_back();
            if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 && errno != EINPROGRESS)
                return false;
            epoll_event watch{};
            watch.events = EPOLLIN;
            watch.data.u32 = quint32(m_fds.size() - 1);
            if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &watch) != 0)
                return false;
        }
        return true;
    }

    // Reads what comes until done() holds or the deadline passes; whether done() holds.
    // A client that has a line is no longer read when only the first line counts.
    template<typename Done>
    bool readUntil(Done done, bool firstLineOnly = false)
    {
        const QDeadlineTimer deadline(kTimeoutMs);
        std::vector<epoll_event> ready(1024);
        char buffer[4096];
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents();
            const int n = ::epoll_wait(m_epoll, ready.data(), int(ready.size()), 20);
            for (int k = 0; k < n; ++k) {
                const quint32 client = ready[size_t(k)].data.u32;
                const ssize_t got = ::recv(m_fds[client], buffer, sizeof buffer, 0);
                if (got > 0)
                    m_received[client].append(buffer, got);
                if (got == 0 || (got < 0 && errno != EAGAIN)
                    || (firstLineOnly && m_received[client].contains("\r\n"))) {
                    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_fds[client], nullptr);
                }
            }
        }
        return true;
    }

    int count() const { return int(m_fds.size()); }
    const QByteArray &received(int client) const { return m_received[size_t(client)]; }
    int withData() const
    {
        return int(std::count_if(m_received.cbegin(), m_received.cend(), [](const QByteArray &r) { return !r.isEmpty(); }));
    }
    void close(int client)
    {
        ::close(m_fds[size_t(client)]);
        m_fds[size_t(client)] = -1;
    }

private:
    int m_epoll = -1;
    std::vector<int> m_fds;
    std::vector<QByteArray> m_received;
};

rlimit openFilesLimit()
{
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    return files;
}

} // namespace

class TestTcpClients : public QObject
{
    Q_OBJECT

    ReplayFiles m_files;
    QString m_file;

private slots:
    void initTestCase()
    {
        m_file = m_files.writeLines(QStringLiteral("lines.nmea"), kLines);
        QVERIFY(m_files.isValid() && !m_file.isEmpty());
    }

    // All of them at once, as when the network comes back, to a program started as a
    // desktop session starts it (1.024 open files, far more allowed): every one is
    // taken and gets a line.
    void aBurstOfClientsIsServedWhole()
    {
        constexpr int kClients = 8000;
        rlimit files = openFilesLimit();
        if (files.rlim_max != RLIM_INFINITY && files.rlim_max < rlim_t(kClients + 200))
            QSKIP("The hard limit of open files here is too low to hold 8.000 sockets on each side.");
        files.rlim_cur = files.rlim_max;
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &files), 0);

        Clients clients;
        Replay replay;
        replay.setOpenFilesLimit(1024, files.rlim_max);
        replay.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("-i"),
                      QStringLiteral("50"), m_file});
        QTRY_VERIFY_WITH_TIMEOUT(replay.tcpPort() != 0, kTimeoutMs);

        QVERIFY(clients.connect(replay.tcpPort(), kClients));
        clients.readUntil([&] { return clients.withData() == kClients; }, true);
        QCOMPARE(clients.withData(), kClients);
        for (int k = 0; k < kClients; ++k)
            QVERIFY2(startsWithALine(clients.received(k)), clients.received(k).toPercentEncoding().constData());
        QVERIFY(replay.running());
    }

    // More clients than descriptors: told once; the ones connected go on getting lines;
    // the others wait, and are taken as descriptors free up.
    void clientsBeyondTheDescriptorsWait()
    {
        constexpr rlim_t kDescriptors = 64;
        constexpr int kClients = 80;
        Clients clients;
        Replay replay;
        replay.setOpenFilesLimit(kDescriptors, kDescriptors);
        replay.start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("-i"),
                      QStringLiteral("20"), m_file});
        QTRY_VERIFY_WITH_TIMEOUT(replay.tcpPort() != 0, kTimeoutMs);
        // A few first, served while the queue empties, as on any day; then the crowd: a
        // listener that has found its queue empty before still sees the descriptors run out.
        constexpr int kFirst = 4;
        QVERIFY(clients.connect(replay.tcpPort(), kFirst));
        QVERIFY(clients.readUntil([&] { return clients.withData() == kFirst; }));
        QVERIFY(clients.connect(replay.tcpPort(), kClients - kFirst));

        const QString told = QStringLiteral("Novos clientes TCP esperam na fila: este processo chegou ao seu limite "
                                            "de 64 arquivos abertos (ulimit -n). Os já conectados continuam recebendo "
                                            "as linhas, e os que esperam são aceitos assim que houver descritores "
                                            "livres.\n");
        QVERIFY2(clients.readUntil([&] { return replay.messages().contains(told); }), qPrintable(replay.messages()));
        // Every descriptor it had is taken by now, and each of those clients gets its lines.
        const int taken = int(replay.messages().count(QStringLiteral(" conectado em ")));
        QVERIFY2(taken > kClients / 2 && taken < kClients, qPrintable(QString::number(taken)));
        QVERIFY(clients.readUntil([&] { return clients.withData() == taken; }));
        std::vector<int> served;
        std::vector<int> waiting;
        for (int k = 0; k < kClients; ++k)
            (clients.received(k).isEmpty() ? waiting : served).push_back(k);
        QVERIFY(clients.readUntil([&] {
            return std::all_of(served.cbegin(), served.cend(), [&](int k) { return clients.received(k).count("\r\n") >= 10; });
        }));
        for (const int k : served)
            QVERIFY(startsWithALine(clients.received(k)));

        // As many served clients leave as wait: each one waiting is taken in turn.
        for (size_t k = 0; k < waiting.size(); ++k)
            clients.close(served[k]);
        QVERIFY2(clients.readUntil([&] {
            return std::all_of(waiting.cbegin(), waiting.cend(), [&](int k) { return !clients.received(k).isEmpty(); });
        }), qPrintable(replay.messages()));
        for (const int k : waiting)
            QVERIFY(startsWithALine(clients.received(k)));
        QCOMPARE(replay.messages().count(told), 1);
        QVERIFY(replay.running());
    }
};

QTEST_GUILESS_MAIN(TestTcpClients)
#include "tst_tcpclients.moc"
