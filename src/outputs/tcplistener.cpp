#include "tcplistener.h"

#include "outputs/tcpoutput.h"

#include <QFile>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <sys/socket.h>

namespace quarvel {

namespace {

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

} // namespace

TcpListener::TcpListener(QObject *parent)
    : QTcpServer(parent)
    , m_retry(new QTimer(this))
{
    m_retry->setSingleShot(true);
    m_retry->setInterval(TcpOutput::kAcceptRetry);
    connect(m_retry, &QTimer::timeout, this, &TcpListener::resume);
}

TcpListener::~TcpListener() = default;

bool TcpListener::start(const QHostAddress &address, quint16 port)
{
    setListenBacklogSize(systemBacklog());
    if (!listen(address, port))
        return false;
    pauseAccepting();
    m_waiting = std::make_unique<QSocketNotifier>(socketDescriptor(), QSocketNotifier::Read);
    connect(m_waiting.get(), &QSocketNotifier::activated, this, &TcpListener::takeWaiting);
    return true;
}

void TcpListener::stop()
{
    m_retry->stop();
    m_waiting.reset();
    close();
}

void TcpListener::resume()
{
    if (m_waiting && !m_waiting->isEnabled()) {
        m_retry->stop();
        m_waiting->setEnabled(true);
    }
}

void TcpListener::takeWaiting()
{
    for (int k = 0; k < kAcceptPerWakeUp; ++k) {
        const int descriptor = ::accept4(int(socketDescriptor()), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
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

} // namespace quarvel
