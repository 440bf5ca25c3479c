#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quarvel::test {

// A TCP client on loopback, on a socket of its own, with a small receive buffer: it
// reads only when the test says so, so what it leaves unread soon waits on the
// program's side.
class LoopbackClient
{
public:
    explicit LoopbackClient(quint16 port)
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
    ~LoopbackClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LoopbackClient(const LoopbackClient &) = delete;
    LoopbackClient &operator=(const LoopbackClient &) = delete;

    bool connected() const { return m_connected; }
    // As nc -N does once its input has ended: nothing more to send, still reading.
    bool shutdownSending() { return ::shutdown(m_fd, SHUT_WR) == 0; }
    // Bytes to the program, as a client that answers sends them.
    bool send(const QByteArray &bytes)
    {
        return ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // Gone at once, with a reset rather than an orderly end.
    void abort()
    {
        const linger now{1, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
        ::close(m_fd);
        m_fd = -1;
    }
    // Reads what has arrived; whether the stream has ended.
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

} // namespace quarvel::test
