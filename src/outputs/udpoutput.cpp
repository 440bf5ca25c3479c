#include "udpoutput.h"

#include "common/numbertext.h"
#include "outputs/endpointtext.h"

#include <QHostInfo>
#include <QUdpSocket>

namespace quarvel {

UdpOutput::UdpOutput(const UdpTarget &target, QObject *parent)
    : Output(parent)
    , m_socket(new QUdpSocket(this))
    , m_port(target.port)
    , m_shownTarget(endpointText(target.host, target.port))
{
    if (!m_address.setAddress(target.host)) {
        const QHostInfo found = QHostInfo::fromName(target.host);
        if (found.addresses().isEmpty()) {
            throw Error(ErrorCode::OutputUnavailable,
                        QStringLiteral("O destino UDP “%1” não foi encontrado: o nome não é de "
                                       "nenhuma máquina conhecida.")
                            .arg(target.host));
        }
        m_address = found.addresses().constFirst();
    }
}

void UdpOutput::sendEpoch(const QList<QByteArray> &wireLines)
{
    for (const QByteArray &wireLine : wireLines)
        send(wireLine);
}

void UdpOutput::send(const QByteArray &wireLine)
{
    if (wireLine.size() > kMaxDatagram)
        return;
    // A refused datagram (no receiver yet) is the receiver's loss, not a fault here.
    m_socket->writeDatagram(wireLine, m_address, m_port);
}

QString UdpOutput::state() const
{
    return QStringLiteral("udp %1").arg(m_shownTarget);
}

} // namespace quarvel
