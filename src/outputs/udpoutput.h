#pragma once

#include "outputs/output.h"
#include "outputs/targets.h"

#include <QHostAddress>
#include <QStringList>

class QUdpSocket;

namespace quarvel {

// Sends each line, CR LF included, as one datagram. Nothing answers a datagram, so a
// receiver that is not there loses the lines and nobody is told. A line too long for
// one datagram is skipped.
class UdpOutput : public Output
{
    Q_OBJECT

public:
    // The most an IPv4 datagram carries.
    static constexpr qsizetype kMaxDatagram = 65507;

    // Looks the host up at once; throws Error.
    explicit UdpOutput(const UdpTarget &target, QObject *parent = nullptr);

    void send(const QByteArray &wireLine) override;
    // A datagram a line, as ever.
    void sendEpoch(const QList<QByteArray> &wireLines) override;
    QString state() const override;

private:
    QUdpSocket *m_socket = nullptr;
    QHostAddress m_address;
    quint16 m_port = 0;
    QString m_shownTarget;
};


} // namespace quarvel
