#pragma once

#include "cli/options.h"
#include "cli/output.h"

#include <QHostAddress>

class QUdpSocket;

namespace quarvel::cli {

// Sends each line, CR LF included, as one datagram. Nothing answers a datagram, so a
// receiver that is not there loses the lines and nobody is told.
class UdpOutput : public Output
{
    Q_OBJECT

public:
    // Looks the host up at once; throws StartFailure.
    explicit UdpOutput(const UdpTarget &target, QObject *parent = nullptr);

    void send(const QByteArray &wireLine) override;
    QString state() const override;

private:
    QUdpSocket *m_socket = nullptr;
    QHostAddress m_address;
    quint16 m_port = 0;
    QString m_shownTarget;
};

} // namespace quarvel::cli
