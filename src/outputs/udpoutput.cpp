#include "udpoutput.h"

#include "common/numbertext.h"
#include "common/systemerror.h"
#include "outputs/endpointtext.h"

#include <QHostInfo>
#include <QUdpSocket>

#include <cerrno>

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
    // Qt puts nearly every cause of a refusal under one code, NetworkError, and keeps only
    // the first error it meets; the cause is errno, as sendmsg left it.
    errno = 0;
    if (m_socket->writeDatagram(wireLine, m_address, m_port) < 0)
        refused(errno);
}

void UdpOutput::refused(int error)
{
    ++m_refused;
    // A full buffer or a network gone refuses line after line: a notice each would bury
    // every other message.
    if (m_toldCauses.contains(error))
        return;
    m_toldCauses.append(error);
    const QString cause = error != 0 ? systemErrorText(error) : socketErrorText(m_socket->error());
    emit notice(QStringLiteral("O sistema recusou um datagrama para UDP %1: %2. A linha foi descartada e o envio "
                               "continua; as recusas seguintes pelo mesmo motivo não são avisadas, só contadas na "
                               "linha de estado.")
                    .arg(m_shownTarget, cause));
}

QString UdpOutput::state() const
{
    const QString target = QStringLiteral("udp %1").arg(m_shownTarget);
    if (m_refused == 0)
        return target;
    return QStringLiteral("%1 (%2 %3)")
        .arg(target, countText(m_refused),
             m_refused == 1 ? QStringLiteral("linha descartada") : QStringLiteral("linhas descartadas"));
}

} // namespace quarvel
