#pragma once

#include "outputs/output.h"
#include "outputs/targets.h"

#include <QHostAddress>
#include <QList>
#include <QStringList>

class QUdpSocket;

namespace quarvel {

// Sends each line, CR LF included, as one datagram. Nothing answers a datagram, so a
// receiver that is not there loses the lines and nobody is told. A line too long for
// one datagram is skipped. A datagram the system refuses (no room in its buffers, no
// route to the receiver) is lost too: told once for each cause, and counted in the state.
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
    void refused(int error);

    QUdpSocket *m_socket = nullptr;
    QHostAddress m_address;
    quint16 m_port = 0;
    QString m_shownTarget;
    qint64 m_refused = 0;
    // The errno of each cause told.
    QList<int> m_toldCauses;
};


} // namespace quarvel
