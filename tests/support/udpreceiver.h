#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QObject>
#include <QString>
#include <QUdpSocket>

namespace quarvel::test {

// A UDP receiver of the test's on loopback, collecting every datagram as the event loop runs.
class UdpReceiver : public QObject
{
public:
    UdpReceiver()
    {
        m_bound = m_socket.bind(QHostAddress::LocalHost, 0);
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
