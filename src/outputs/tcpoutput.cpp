#include "tcpoutput.h"

#include "common/numbertext.h"
#include "common/systemerror.h"
#include "outputs/endpointtext.h"

#include <QFile>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace quarvel {

namespace {

// What one wake-up reads of a client at most, so a client that floods us cannot hold up
// the tick.
constexpr qsizetype kReadPerWakeUp = 64 * 1024;

QString peerOf(int descriptor)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(descriptor, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return QStringLiteral("?");
    QHostAddress address(reinterpret_cast<const sockaddr *>(&peer));
    const quint16 port = ntohs(peer.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6 &>(peer).sin6_port
                                                          : reinterpret_cast<const sockaddr_in &>(peer).sin_port);
    return endpointText(address, port);
}

// The longest queue of finished handshakes the system keeps for a listener. A burst of
// clients longer than the queue loses handshakes the clients count as done: they wait
// for lines for ever, with no error.
int systemBacklog()
{
    QFile file(QStringLiteral("/proc/sys/net/core/somaxconn"));
    bool read = false;
    const int backlog = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt(&read) : 0;
    return read && backlog > 0 ? backlog : SOMAXCONN;
}

// Makes a just accepted connection ready to serve; 0, or the error of the call that
// failed.
int setUpClient(int descriptor)
{
    // Each line leaves as soon as it is written, not when an acknowledgement comes.
    const int on = 1;
    if (::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
        return errno;
    // The system's own queue for a client stays small too, so one that stops reading
    // reaches the backlog bound, and is dropped, in minutes rather than hours.
    const int sendBuffer = int(TcpOutput::kSystemSendBuffer);
    if (::setsockopt(descriptor, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer) != 0)
        return errno;
    return 0;
}

// Failures of accept() that belong to the one connection being taken (it gave up while
// it waited, its network went away, a firewall turned it down), not to the listener.
bool oneConnectionFailed(int error)
{
    switch (error) {
    case EINTR:
    case ECONNABORTED:
    case EPERM:
    case EPROTO:
    case ENOPROTOOPT:
    case EOPNOTSUPP:
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENONET:
        return true;
    default:
        return false;
    }
}

// What keeps new clients waiting, and what becomes of them.
QString acceptFailureText(int error)
{
    rlimit files{};
    switch (error) {
    case EMFILE:
        if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
            return QStringLiteral("Novos clientes TCP esperam na fila: este processo chegou ao seu limite de %1 "
                                  "arquivos abertos (ulimit -n). Os já conectados continuam recebendo as linhas, "
                                  "e os que esperam são aceitos assim que houver descritores livres.")
                .arg(countText(qint64(files.rlim_cur)));
        }
        return QStringLiteral("Novos clientes TCP esperam na fila: este processo chegou ao seu limite de arquivos "
                              "abertos (ulimit -n). Os já conectados continuam recebendo as linhas, e os que "
                              "esperam são aceitos assim que houver descritores livres.");
    case ENFILE:
        return QStringLiteral("Novos clientes TCP esperam na fila: o sistema chegou ao seu limite de arquivos "
                              "abertos (/proc/sys/fs/file-max). Os já conectados continuam recebendo as linhas, "
                              "e os que esperam são aceitos assim que houver descritores livres.");
    default:
        return QStringLiteral("Novos clientes TCP esperam na fila: não foi possível aceitá-los (%1). Os já "
                              "conectados continuam recebendo as linhas, e a tentativa se repete a cada segundo.")
            .arg(systemErrorText(error));
    }
}

} // namespace

// Takes the connections itself and hands on each as it is, a descriptor: a QTcpSocket
// would end the connection when the client shuts down its sending side, although it
// still reads. Qt's own taking of connections does not survive running out of
// descriptors: once it has found the queue empty, it takes every later failure for an
// empty queue and goes on looking at a listener that stays ready, at full load. Qt
// listens, here, and nothing more.
class TcpListener : public QTcpServer
{
    Q_OBJECT

public:
    // How many connections one wake-up takes at most, so a burst of them cannot hold up
    // the tick; the rest are taken at the next turn of the loop.
    static constexpr int kAcceptPerWakeUp = 64;

    explicit TcpListener(QObject *parent)
        : QTcpServer(parent)
        , m_retry(new QTimer(this))
    {
        m_retry->setSingleShot(true);
        m_retry->setInterval(TcpOutput::kAcceptRetry);
        connect(m_retry, &QTimer::timeout, this, &TcpListener::resume);
    }

    // Listens with the system's longest queue, and takes what comes from then on.
    bool start(const QHostAddress &address, quint16 port)
    {
        setListenBacklogSize(systemBacklog());
        if (!listen(address, port))
            return false;
        pauseAccepting();
        m_waiting = std::make_unique<QSocketNotifier>(socketDescriptor(), QSocketNotifier::Read);
        connect(m_waiting.get(), &QSocketNotifier::activated, this, &TcpListener::takeWaiting);
        return true;
    }

    void stop()
    {
        m_retry->stop();
        m_waiting.reset();
        close();
    }

    // After a failure: the clients that wait are tried again, now that a descriptor
    // may be free.
    void resume()
    {
        if (m_waiting && !m_waiting->isEnabled()) {
            m_retry->stop();
            m_waiting->setEnabled(true);
        }
    }

signals:
    void connection(int descriptor);
    // Clients wait, by this error, until resume() or a while later.
    void cannotAccept(int error);

private:
    void takeWaiting()
    {
        for (int k = 0; k < kAcceptPerWakeUp; ++k) {
            const int descriptor =
                ::accept4(int(socketDescriptor()), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (descriptor >= 0) {
                emit connection(descriptor);
                continue;
            }
            const int error = errno;
            if (error == EAGAIN || error == EWOULDBLOCK)
                return;
            if (oneConnectionFailed(error))
                continue;
            // Out of descriptors, say: taking more would only fail again.
            m_waiting->setEnabled(false);
            m_retry->start();
            emit cannotAccept(error);
            return;
        }
    }

    QTimer *m_retry = nullptr;
    // A member, not a child: it goes before the listening socket closes.
    std::unique_ptr<QSocketNotifier> m_waiting;
};

// One connected client: what of the lines the system has not taken yet, sent as it makes
// room, and what the client sends, read as it comes.
class TcpClient : public QObject
{
    Q_OBJECT

public:
    // Takes over a descriptor setUpClient() made ready.
    TcpClient(int descriptor, QString peer, QObject *parent)
        : QObject(parent)
        , m_descriptor(descriptor)
        , m_peer(std::move(peer))
        , m_readable(new QSocketNotifier(descriptor, QSocketNotifier::Read, this))
        , m_writable(new QSocketNotifier(descriptor, QSocketNotifier::Write, this))
    {
        m_writable->setEnabled(false);
        connect(m_readable, &QSocketNotifier::activated, this, &TcpClient::read);
        connect(m_writable, &QSocketNotifier::activated, this, &TcpClient::write);
    }
    ~TcpClient() override { ::close(m_descriptor); }

    const QString &peer() const { return m_peer; }
    qint64 backlog() const { return m_queue.size(); }
    bool gone() const { return m_gone; }
    // The backlog just after the last line was queued, to see whether it moved since.
    qint64 backlogAfterLastTick = 0;

    // After the bytes already waiting, never before them: with none waiting, straight to
    // the system, and only what it does not take waits.
    void queue(const QByteArray &bytes)
    {
        if (m_gone)
            return;
        if (!m_queue.isEmpty()) {
            m_queue += bytes;
            return;
        }
        const qsizetype taken = sendNow(bytes);
        if (taken >= 0 && taken < bytes.size()) {
            m_queue = bytes.sliced(taken);
            m_writable->setEnabled(true);
        }
    }

    // Whatever is queued still goes out; then the client reads the end of the stream.
    void finish()
    {
        m_finishing = true;
        if (m_queue.isEmpty())
            endStream();
    }

    bool handedOnAll() const { return m_gone || (m_finishing && m_queue.isEmpty()); }

signals:
    void received(const QByteArray &bytes);
    // It has closed, or its connection failed; whatever is queued for it is lost.
    void left();
    // After finish(): all it had queued has gone to the system.
    void handedOn();

private:
    void read()
    {
        QByteArray bytes(kReadPerWakeUp, Qt::Uninitialized);
        const ssize_t n = ::recv(m_descriptor, bytes.data(), size_t(bytes.size()), MSG_DONTWAIT);
        if (n > 0) {
            bytes.truncate(n);
            emit received(bytes);
        } else if (n == 0) {
            // It sends no more, but may well go on reading: the lines go on, and a client
            // that closed altogether shows as a failed write.
            m_readable->setEnabled(false);
        } else if (errno != EAGAIN && errno != EINTR) {
            leave();
        }
    }

    // As much as the system takes now, in one call; -1 when the client has gone.
    qsizetype sendNow(QByteArrayView bytes)
    {
        const ssize_t n = ::send(m_descriptor, bytes.data(), size_t(bytes.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0)
            return n;
        if (errno == EAGAIN || errno == EINTR)
            return 0;
        leave();
        return -1;
    }

    void write()
    {
        const qsizetype taken = sendNow(m_queue);
        if (taken < 0)
            return;
        m_queue.remove(0, taken);
        if (!m_queue.isEmpty())
            return;
        m_writable->setEnabled(false);
        if (m_finishing)
            endStream();
    }

    void endStream()
    {
        ::shutdown(m_descriptor, SHUT_WR);
        emit handedOn();
    }

    void leave()
    {
        if (m_gone)
            return;
        m_gone = true;
        m_queue.clear();
        m_readable->setEnabled(false);
        m_writable->setEnabled(false);
        emit left();
    }

    const int m_descriptor;
    const QString m_peer;
    QSocketNotifier *m_readable = nullptr;
    QSocketNotifier *m_writable = nullptr;
    QByteArray m_queue;
    bool m_finishing = false;
    bool m_gone = false;
};

TcpOutput::TcpOutput(const TcpTarget &target, QObject *parent)
    : Output(parent)
    , m_listener(new TcpListener(this))
{
    if (!m_listener->start(target.address, target.port)) {
        throw Error(ErrorCode::OutputUnavailable,
                    QStringLiteral("Não foi possível escutar em TCP %1: %2.")
                        .arg(endpointText(target.address, target.port), socketErrorText(m_listener->serverError())));
    }
    connect(m_listener, &TcpListener::connection, this, &TcpOutput::accept);
    connect(m_listener, &TcpListener::cannotAccept, this, &TcpOutput::cannotAccept);
}

QString TcpOutput::address() const
{
    return endpointText(m_listener->serverAddress(), m_listener->serverPort());
}

void TcpOutput::accept(int descriptor)
{
    if (m_finishing) {
        ::close(descriptor);
        return;
    }
    const QString peer = peerOf(descriptor);
    if (const int error = setUpClient(descriptor); error != 0) {
        ::close(descriptor);
        emit notice(QStringLiteral("Cliente TCP %1 recusado: não foi possível preparar a conexão: %2.")
                        .arg(peer, systemErrorText(error)));
        return;
    }
    auto *client = new TcpClient(descriptor, peer, this);
    m_clients.append(client);
    // Its descriptor is closed by now: a listener that ran out of them takes the next
    // client waiting.
    connect(client, &QObject::destroyed, m_listener, &TcpListener::resume);
    connect(client, &TcpClient::received, this, &Output::received);
    connect(client, &TcpClient::left, this, [this, client] {
        forget(client);
        if (m_finishing)
            emit handedOn();
        else
            emit notice(QStringLiteral("Cliente TCP %1 saiu.").arg(client->peer()));
    });
    connect(client, &TcpClient::handedOn, this, &Output::handedOn);
    emit notice(QStringLiteral("Cliente TCP %1 conectado em %2.").arg(client->peer(), address()));
}

// Told once for each cause, not at each look at the queue.
void TcpOutput::cannotAccept(int error)
{
    if (error == m_acceptErrorTold)
        return;
    m_acceptErrorTold = error;
    emit notice(acceptFailureText(error));
}

void TcpOutput::forget(TcpClient *client)
{
    if (m_clients.removeOne(client))
        client->deleteLater();
}

void TcpOutput::send(const QByteArray &wireLine)
{
    // A copy: a client whose connection fails as it is handed the line leaves the list.
    const QList<TcpClient *> clients = m_clients;
    QList<TcpClient *> stalled;
    for (TcpClient *client : clients) {
        const qint64 backlog = client->backlog();
        if (backlog > kBacklog) {
            if (backlog >= client->backlogAfterLastTick)
                stalled.append(client);
            else
                client->backlogAfterLastTick = backlog;
            continue;
        }
        client->queue(wireLine);
        client->backlogAfterLastTick = client->backlog();
    }
    for (TcpClient *client : std::as_const(stalled)) {
        emit notice(QStringLiteral("Cliente TCP %1 desconectado: parou de ler (%2 bytes acumulados).")
                        .arg(client->peer(), countText(client->backlog())));
        forget(client);
    }
}

QString TcpOutput::state() const
{
    const qsizetype clients = m_clients.size();
    return QStringLiteral("tcp %1 (%2 %3)")
        .arg(address(), countText(clients), clients == 1 ? QStringLiteral("cliente") : QStringLiteral("clientes"));
}

void TcpOutput::finish()
{
    m_finishing = true;
    m_listener->stop();
    // A copy: a client that fails as it is handed its last bytes leaves the list.
    const QList<TcpClient *> clients = m_clients;
    for (TcpClient *client : clients)
        client->finish();
}

bool TcpOutput::drained() const
{
    return std::all_of(m_clients.cbegin(), m_clients.cend(), [](const TcpClient *client) { return client->handedOnAll(); });
}

} // namespace quarvel

#include "tcpoutput.moc"
