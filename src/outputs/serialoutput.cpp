/*
 * Passes lines to a serial port component and turns its events into signals. The constructor
 * configures and opens the port; from then on a device failure starts a repeating timer, whose
 * retry() reopens the port until that succeeds. Whether the port is open decides the rest: send()
 * drops lines while it is closed, and state() marks it as absent.
 */
#include "serialoutput.h"

#include "common/error.h"
#include "serial/linesettings.h"
#include "serial/mscomm.h"

#include <QTimer>

#include <chrono>

namespace quarvel {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kRetryInterval = 1s;

} // namespace

SerialOutput::SerialOutput(const SerialTarget &target, int speed, QObject *parent)
    : Output(parent)
    , m_port(new MSComm(PortDirectory(), this))
    , m_retry(new QTimer(this))
    , m_speed(speed)
{
    m_retry->setInterval(kRetryInterval);
    connect(m_retry, &QTimer::timeout, this, &SerialOutput::retry);
    connect(m_port, &MSComm::OnComm, this, &SerialOutput::onComm);

    m_port->setSettings(LineSettings{speed}.toString(), LineSettings::Speeds::Replay);
    if (target.devicePath.isEmpty())
        m_port->setCommPort(target.number);
    else
        m_port->setDevicePath(target.devicePath);
    // A failure here leaves the constructor as an exception. Only a later device failure starts
    // the retry timer, so a port missing at the start is not waited for.
    m_port->setPortOpen(true);
    // Named as the user finds it on the machine, whichever way it was given.
    m_name = target.devicePath.isEmpty() ? PortDirectory().deviceFor(target.number) : target.devicePath;
}

void SerialOutput::send(const QByteArray &wireLine)
{
    if (m_port->PortOpen())
        m_port->setOutput(wireLine);
}

void SerialOutput::finish()
{
    pollUntilDrained();
}

bool SerialOutput::drained() const
{
    // A closed port counts as drained, so a device that has gone cannot hold up the end.
    return !m_port->PortOpen() || m_port->OutBufferCount() == 0;
}

QString SerialOutput::state() const
{
    const QString port = QStringLiteral("serial %1 a %2 bit/s").arg(m_name).arg(m_speed);
    return m_port->PortOpen() ? port : QStringLiteral("%1 (ausente)").arg(port);
}

void SerialOutput::onComm()
{
    switch (m_port->CommEvent()) {
    case MSComm::kEvReceive:
        if (const QByteArray bytes = m_port->Input(); !bytes.isEmpty())
            emit received(bytes);
        break;
    case MSComm::kEvTransmitFull:
        emit notice(m_port->transmitFullText());
        break;
    case MSComm::kEvDeviceFailed:
        emit notice(QStringLiteral("%1; nova tentativa a cada segundo.").arg(m_port->failureText()));
        m_retry->start();
        break;
    default:
        break;
    }
}

void SerialOutput::retry()
{
    // The timer calls this from the event loop, so a failed opening is caught here and the timer
    // keeps running for the next attempt.
    try {
        m_port->setPortOpen(true);
    } catch (const Error &error) {
        // Why it is not back yet, said once rather than every second, and again when
        // that changes.
        if (const QString reason = userMessage(error, MessageForm::Sentence); reason != m_retryReason) {
            m_retryReason = reason;
            emit notice(m_retryReason);
        }
        return;
    }
    m_retry->stop();
    // Forgotten on success, so the next outage tells its reason even if it is the same one.
    m_retryReason.clear();
    emit notice(QStringLiteral("A porta serial %1 voltou; as linhas seguem para ela.").arg(m_name));
}

} // namespace quarvel
