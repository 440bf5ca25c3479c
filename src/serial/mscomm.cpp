#include "mscomm.h"

#include "common/error.h"
#include "common/systemerror.h"
#include "serial/platform.h"

#include <QFileInfo>
#include <QScopedValueRollback>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

namespace quarvel {

namespace {

using namespace std::chrono_literals;

// How much of the line's time may wait to go out. Enough to ride out a device that
// pauses for a moment; short enough that what it gets when it reads again is current.
constexpr std::chrono::seconds kOutputWindow = 2s;
// A receive notification comes at a line end, or after the line has been quiet this
// long (a sentence arrives in pieces a few milliseconds apart), or once this much waits.
constexpr std::chrono::milliseconds kQuietGap = 50ms;
constexpr qint64 kReceiveChunk = 4096;

// The group a user joins to open the device: the device's own group, by its number where
// the system has no name for it; dialout, as on Debian, where the device cannot be looked at.
QString deviceGroup(const QString &device)
{
    const QFileInfo info(device);
    if (!info.exists())
        return QStringLiteral("dialout");
    const QString group = info.group();
    return group.isEmpty() ? QString::number(info.groupId()) : group;
}

} // namespace

MSComm::MSComm(PortDirectory ports, QObject *parent)
    : QObject(parent)
    , m_ports(std::move(ports))
    , m_lock(m_ports.paths().locks)
{
    m_quiet.setSingleShot(true);
    m_quiet.setTimerType(Qt::PreciseTimer);
    m_quiet.setInterval(kQuietGap);
    connect(&m_port, &QSerialPort::readyRead, this, &MSComm::onReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &MSComm::onErrorOccurred);
    connect(&m_quiet, &QTimer::timeout, this, &MSComm::onQuiet);
    connect(&m_writable, &QSocketNotifier::activated, this, &MSComm::sendQueued);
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
    if (open)
        openPort();
    else
        closeOnRequest();
}

void MSComm::openPort()
{
    const bool byNumber = m_devicePath.isEmpty();
    const QString device = byNumber ? m_ports.deviceFor(m_commPort) : m_devicePath;
    // "porta 1 (/dev/ttyUSB0)", or "porta /dev/ttyUSB0" for a device given by its path.
    const QString portName = byNumber ? QStringLiteral("porta %1 (%2)").arg(m_commPort).arg(device)
                                      : QStringLiteral("porta %1").arg(device);
    const QString port = QStringLiteral("A ") + portName;
    const auto refuse = [&](const QString &why) {
        return Error(ErrorCode::PortOpenFailed, QStringLiteral("%1 não pôde ser aberta: %2.").arg(port, why));
    };
    const auto busy = [&] {
        const QString holder = m_lock.holder();
        return Error(ErrorCode::PortOpenFailed,
                     holder.isEmpty() ? QStringLiteral("%1 está em uso por outro programa.").arg(port)
                                      : QStringLiteral("%1 está em uso por outro programa (%2).").arg(port, holder));
    };

    if (const int error = m_lock.acquire(device)) {
        if (!m_lock.problem().isEmpty())
            throw refuse(m_lock.problem());
        if (error == EBUSY)
            throw busy();
        if (error == EACCES || error == EPERM) {
            throw refuse(QStringLiteral("%1; o usuário precisa estar no grupo %2")
                             .arg(systemErrorText(error), deviceGroup(device)));
        }
        throw refuse(systemErrorText(error));
    }

    QScopedValueRollback reconfiguring(m_reconfiguring, true);
    m_port.setPortName(device);
    m_settings.applyTo(m_port);
    if (!m_port.open(QIODevice::ReadWrite)) {
        const int exclusive = m_lock.releaseAfterFailedOpening();
        if (exclusive != 0) {
            throw refuse(QStringLiteral("%1; além disso, não foi possível desfazer o modo exclusivo que a "
                                        "abertura deixou na porta: %2")
                             .arg(serialPortErrorText(m_port.error()), systemErrorText(exclusive)));
        }
        // The device itself let us in a moment ago: a refusal now is a lock file that
        // came in between.
        if (m_port.error() == QSerialPort::PermissionError)
            throw busy();
        throw refuse(serialPortErrorText(m_port.error()));
    }
    if (m_lock.shareOwnLockFile(device) != 0) {
        m_port.close();
        m_lock.release();
        throw refuse(m_lock.problem());
    }

    m_portName = portName;
    m_skipReported = false;
    // A failure report of an earlier opening, still on its way, is not about this one.
    m_failurePending = false;
    // The rest of a torn line goes only to the very device that has its start: the same
    // node, whatever path named it, and never another device plugged in at that path.
    const std::optional<platform::NodeIdentity> node = platform::nodeIdentity(int(m_port.handle()));
    if (!node || node != m_tailNode)
        dropQueue();
    m_tailNode.reset();
    m_writable.setSocket(m_port.handle());
    sendQueued();
}

void MSComm::closeOnRequest()
{
    // Whatever still fits goes out before the port closes; a line the device has only
    // in part keeps its rest for the device's next opening, unless the line turned out
    // to be gone. Whole lines behind it are dropped: at the next start they are old.
    const bool lineUp = writeQueued() == 0;
    const std::optional<platform::NodeIdentity> node = platform::nodeIdentity(int(m_port.handle()));
    closePort();
    if (lineUp && m_frontSent > 0 && node) {
        m_outQueue.erase(m_outQueue.begin() + 1, m_outQueue.end());
        m_queuedBytes = m_outQueue.front().size();
        m_tailNode = node;
    } else {
        dropQueue();
    }
}

void MSComm::dropQueue()
{
    m_outQueue.clear();
    m_queuedBytes = 0;
    m_frontSent = 0;
}

void MSComm::setSettings(const QString &settings, LineSettings::Speeds speeds)
{
    const LineSettings parsed = LineSettings::parse(settings, speeds);
    if (m_port.isOpen()) {
        QScopedValueRollback reconfiguring(m_reconfiguring, true);
        if (!parsed.applyTo(m_port)) {
            const QString reason = serialPortErrorText(m_port.error());
            m_settings.applyTo(m_port);
            throw Error(ErrorCode::SettingsRejected,
                        QStringLiteral("a %1 recusou a configuração %2: %3.").arg(m_portName, settings, reason));
        }
    }
    m_settings = parsed;
}

void MSComm::setOutput(QByteArrayView bytes)
{
    if (!m_port.isOpen()) {
        // A tick between a failure and its report: the user hears of the failure once,
        // from the report.
        if (m_failurePending)
            return;
        throw Error(ErrorCode::PortNotOpen,
                    QStringLiteral("a porta serial não está aberta; nada foi enviado."));
    }
    if (bytes.isEmpty())
        return;

    const qint64 room = std::max(m_settings.bytesPerSecond() * kOutputWindow.count(), qint64(bytes.size()));
    if (OutBufferCount() + bytes.size() > room) {
        skipped();
        return;
    }
    m_outQueue.emplace_back(bytes.toByteArray());
    m_queuedBytes += bytes.size();
    sendQueued();
}

qint64 MSComm::OutBufferCount() const
{
    const qint64 held = m_port.isOpen() ? platform::driverQueued(int(m_port.handle())) : 0;
    return m_queuedBytes - m_frontSent + held;
}

QByteArray MSComm::Input()
{
    return m_port.readAll();
}

void MSComm::onReadyRead()
{
    if (m_port.canReadLine() || m_port.bytesAvailable() >= kReceiveChunk) {
        m_quiet.stop();
        raise(kEvReceive);
        return;
    }
    m_quiet.start();
}

void MSComm::onQuiet()
{
    if (m_port.isOpen() && m_port.bytesAvailable() > 0)
        raise(kEvReceive);
}

int MSComm::writeQueued()
{
    const int descriptor = int(m_port.handle());
    while (!m_outQueue.empty()) {
        const QByteArray &front = m_outQueue.front();
        const platform::WriteResult result = platform::writeSome(descriptor, QByteArrayView(front).sliced(m_frontSent));
        m_frontSent += result.written;
        if (result.error != 0)
            return result.error;
        // The device takes no more for now; the rest waits for room on the line.
        if (m_frontSent < front.size())
            return 0;
        m_queuedBytes -= front.size();
        m_outQueue.pop_front();
        m_frontSent = 0;
    }
    return 0;
}

void MSComm::sendQueued()
{
    if (const int error = writeQueued()) {
        fail(systemErrorText(error));
        return;
    }
    m_writable.setEnabled(!m_outQueue.empty());
}

void MSComm::skipped()
{
    if (m_skipReported)
        return;
    m_skipReported = true;
    m_transmitFullText =
        QStringLiteral("O dispositivo na %1 não recebe as linhas no ritmo em que elas saem: as linhas que "
                       "não couberam na fila de saída foram descartadas inteiras. A transferência continua, e o "
                       "dispositivo recebe a linha atual quando voltar a ler.")
            .arg(m_portName);
    // Reported between events, never inside the tick that skipped.
    QMetaObject::invokeMethod(this, [this] { raise(kEvTransmitFull); }, Qt::QueuedConnection);
}

void MSComm::onErrorOccurred(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || m_reconfiguring || !m_port.isOpen())
        return;
    // A vanished device is the one failure of an open line. A read that merely came
    // back empty, or any other complaint of a line still up, changes nothing.
    const bool lost = error == QSerialPort::ResourceError
        || ((error == QSerialPort::ReadError || error == QSerialPort::WriteError
             || error == QSerialPort::UnknownError)
            && platform::hungUp(int(m_port.handle())));
    if (!lost) {
        m_port.clearError();
        return;
    }
    fail(serialPortErrorText(QSerialPort::ResourceError));
}

void MSComm::closePort()
{
    m_writable.setEnabled(false);
    m_quiet.stop();
    m_port.close();
    m_lock.release();
}

void MSComm::fail(const QString &why)
{
    m_failureText = QStringLiteral("a comunicação com a %1 falhou: %2").arg(m_portName, why);
    // Closing stops the stream of errors a vanished device causes; what waited to go
    // out went with it.
    closePort();
    dropQueue();
    m_failurePending = true;
    // The report waits for the event loop, so the window never handles it inside
    // another handler; an opening in between takes it back.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_failurePending)
                return;
            m_failurePending = false;
            raise(kEvDeviceFailed);
        },
        Qt::QueuedConnection);
}

} // namespace quarvel
