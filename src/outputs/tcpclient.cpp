/*
 * Serves one connected socket without blocking. Bytes go straight to the system while the queue is
 * empty; what it refuses waits in the queue, and the write notifier sends it on as room appears. A
 * failed send or receive ends in leave(), which drops the queue and silences both notifiers, while
 * the descriptor stays open until destruction.
 */
#include "tcpclient.h"

#include "outputs/output.h"
#include "serial/platform.h"

#include <QSocketNotifier>

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace quarvel {

TcpClient::TcpClient(int descriptor, QString peer, QObject *parent)
    : QObject(parent)
    , m_descriptor(descriptor)
    , m_peer(std::move(peer))
    , m_readable(new QSocketNotifier(descriptor, QSocketNotifier::Read, this))
    , m_writable(new QSocketNotifier(descriptor, QSocketNotifier::Write, this))
{
    // A socket with room is always writable, so this notifier is on only while bytes wait;
    // otherwise it would fire without end.
    m_writable->setEnabled(false);
    connect(m_readable, &QSocketNotifier::activated, this, &TcpClient::read);
    connect(m_writable, &QSocketNotifier::activated, this, &TcpClient::write);
}

TcpClient::~TcpClient()
{
    ::close(m_descriptor);
}

void TcpClient::queue(const QByteArray &bytes)
{
    if (m_gone)
        return;
    if (!m_queue.isEmpty()) {
        m_queue += bytes;
        return;
    }
    const qsizetype taken = sendNow(bytes);
    // Of an 80-byte line with 50 taken, the last 30 wait. A result of -1 means leave() has already
    // run, so nothing is kept.
    if (taken >= 0 && taken < bytes.size()) {
        m_queue = bytes.sliced(taken);
        m_writable->setEnabled(true);
    }
}

void TcpClient::finish()
{
    m_finishing = true;
    if (m_queue.isEmpty())
        endStream();
}

void TcpClient::read()
{
    QByteArray bytes(Output::kReadPerWakeUp, Qt::Uninitialized);
    // One read per wake-up; what is left in the socket raises the notifier again.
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

qsizetype TcpClient::sendNow(QByteArrayView bytes)
{
    const platform::WriteResult result = platform::sendSome(m_descriptor, bytes);
    if (result.error == 0)
        return result.written;
    leave();
    return -1;
}

void TcpClient::write()
{
    const qsizetype taken = sendNow(m_queue);
    if (taken < 0)
        return;
    m_queue.remove(0, taken);
    if (!m_queue.isEmpty())
        return;
    m_writable->setEnabled(false);
    // With bytes still queued at finish(), the stream ends here, after the last of them.
    if (m_finishing)
        endStream();
}

void TcpClient::endStream()
{
    ::shutdown(m_descriptor, SHUT_WR);
    emit handedOn();
}

void TcpClient::leave()
{
    if (m_gone)
        return;
    // Set before left() is emitted, so a slot that calls queue() finds the client gone.
    m_gone = true;
    m_queue.clear();
    m_readable->setEnabled(false);
    m_writable->setEnabled(false);
    emit left();
}

} // namespace quarvel
