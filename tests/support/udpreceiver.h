#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QObject>
#include <QString>
#include <QUdpSocket>

#include <sys/socket.h>

namespace quarvel::test {

// A UDP receiver of the test's on loopback, collecting every datagram as the event loop runs.
//
// Its receive queue holds far more than a test sends: on a busy machine the test may not
// run for a second or two while the program sends a burst, and loopback drops what does
// not fit in the queue, which would read as a line the program never sent.
class UdpReceiver : public QObject
{
public:
    static constexpr int kReceiveQueue = 16 * 1024 * 1024;

    UdpReceiver()
    {
        m_bound = m_socket.bind(QHostAddress::LocalHost, 0);
        // Past the system's cap (net.core.rmem_max) only as root; otherwise as far as it goes.
        const int size = kReceiveQueue;
        const int descriptor = int(m_socket.socketDescriptor());
        if (::setsockopt(descriptor, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
            ::setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] {
            while (m_socket.hasPendingDatagrams())
                m_datagrams.append(m_socket.receiveDatagram().data());
        });
    }
    bool isBound() const { return m_bound; }
    // Where --udp sends to it.
    QString target() const { return QStringLiteral("127.0.0.1:%1").arg(m_socket.localPort()); }
    const QList<QByteArray> &datagrams() const { return m_datagrams; }

private:
    QUdpSocket m_socket;
    bool m_bound = false;
    QList<QByteArray> m_datagrams;
};

} // namespace quarvel::test
