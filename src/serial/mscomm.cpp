#include "mscomm.h"

#include "error.h"

#include <QScopedValueRollback>

#include <utility>

namespace quarvel {

MSComm::MSComm(PortDirectory ports, QObject *parent)
    : QObject(parent)
    , m_ports(std::move(ports))
{
    connect(&m_port, &QSerialPort::readyRead, this, [this] { raise(kEvReceive); });
    connect(&m_port, &QSerialPort::errorOccurred, this, &MSComm::onErrorOccurred);
}

void MSComm::raise(qint16 event)
{
    m_commEvent = event;
    emit OnComm();
}

void MSComm::setPortOpen(bool open)
{
    if (open == m_port.isOpen())
        return;
    if (!open) {
        m_port.close();
        return;
    }

    const QString device = m_devicePath.isEmpty() ? m_ports.deviceFor(m_commPort) : m_devicePath;
    QScopedValueRollback reconfiguring(m_reconfiguring, true);
    m_port.setPortName(device);
    m_settings.applyTo(m_port);
    if (!m_port.open(QIODevice::ReadWrite)) {
        const QString reason = m_port.error() == QSerialPort::PermissionError
            ? QStringLiteral("a porta está em uso por outro programa ou o usuário não tem permissão "
                             "de acesso (%1)")
                  .arg(m_port.errorString())
            : m_port.errorString();
        throw Error(ErrorCode::PortOpenFailed,
                    QStringLiteral("não foi possível abrir a porta %1 (%2): %3.")
                        .arg(m_commPort)
                        .arg(device, reason));
    }
}

void MSComm::setSettings(const QString &settings)
{
    const LineSettings parsed = LineSettings::parse(settings);
    if (m_port.isOpen()) {
        QScopedValueRollback reconfiguring(m_reconfiguring, true);
        if (!parsed.applyTo(m_port)) {
            const QString reason = m_port.errorString();
            m_settings.applyTo(m_port);
            throw Error(ErrorCode::SettingsRejected,
                        QStringLiteral("a porta %1 recusou a configuração \"%2\": %3.")
                            .arg(m_port.portName(), settings, reason));
        }
    }
    m_settings = parsed;
}

void MSComm::setOutput(QByteArrayView bytes)
{
    if (!m_port.isOpen()) {
        throw Error(ErrorCode::PortNotOpen,
                    QStringLiteral("a porta serial não está aberta; nada foi enviado."));
    }
    const qint64 written = m_port.write(bytes.data(), bytes.size());
    // A failed write is a failed device: the error handler has already closed the port
    // and will report it once; a short write on a port still open is reported the same way.
    if (!m_port.isOpen())
        return;
    if (written != bytes.size()) {
        fail(QStringLiteral("a escrita de %1 bytes falhou (%2)").arg(QString::number(bytes.size()), m_port.errorString()));
        return;
    }
    // Hand the bytes to the device now rather than when the event loop next runs, so a
    // line leaves within its own tick.
    m_port.flush();
}

QByteArray MSComm::Input()
{
    return m_port.readAll();
}

void MSComm::onErrorOccurred(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || m_reconfiguring || !m_port.isOpen())
        return;
    // The port's own text often names a leftover system error; say first what happened.
    QString what;
    switch (error) {
    case QSerialPort::ResourceError:
        what = QStringLiteral("o dispositivo foi desconectado ou deixou de responder");
        break;
    case QSerialPort::ReadError:
        what = QStringLiteral("a leitura falhou");
        break;
    case QSerialPort::WriteError:
        what = QStringLiteral("a escrita falhou");
        break;
    default:
        what = QStringLiteral("erro da porta serial");
        break;
    }
    fail(QStringLiteral("%1; %2").arg(what, m_port.errorString()));
}

void MSComm::fail(const QString &why)
{
    m_failureText = QStringLiteral("%1: %2").arg(m_port.portName(), why);
    // Closing stops the stream of errors a vanished device causes. The notification
    // waits for the event loop, so the window never handles it inside another handler.
    m_port.close();
    QMetaObject::invokeMethod(this, [this] { raise(kEvDeviceFailed); }, Qt::QueuedConnection);
}

} // namespace quarvel
