#pragma once

#include "serial/linesettings.h"
#include "serial/platform.h"
#include "serial/portdirectory.h"
#include "serial/portlock.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <deque>
#include <optional>

namespace quarvel {

// The serial port component of the window: a port number, an open state, a settings
// string, bytes out and bytes in, and one notification, OnComm, whose CommEvent says
// what happened. Every call comes from the user-interface thread; failures throw Error.
//
// Output goes out whole or not at all. What waits to go out is bounded to about two
// seconds of the line's time (always room for one whole output): a device that reads
// slowly or not at all makes outputs that do not fit be skipped whole, never torn, and
// the first skip of an opening raises OnComm with kEvTransmitFull. That is flow, not
// failure: the port stays open.
//
// A device that goes away while open (a pulled USB cable) makes the underlying port
// report errors without end. On the first one the component closes the port itself
// and raises OnComm once with kEvDeviceFailed; failureText() says what went wrong.
//
// While open, the component holds the device with flock(LOCK_EX) and a lock file, and
// it refuses to open a device another program holds in exclusive mode, with flock or
// with a lock file of a running program (PortLock).
class MSComm : public QObject
{
    Q_OBJECT

public:
    static constexpr qint16 kEvReceive = 2;
    static constexpr qint16 kEvTransmitFull = 1010;
    static constexpr qint16 kEvDeviceFailed = 1100;

    explicit MSComm(PortDirectory ports = PortDirectory(), QObject *parent = nullptr);

    // Takes effect at the next opening, which fails for a number that names no port.
    void setCommPort(qint16 number) { m_commPort = number; }
    // A device named by its path, for the next openings, in place of the one CommPort
    // names; empty goes back to CommPort.
    void setDevicePath(const QString &path) { m_devicePath = path; }

    bool PortOpen() const { return m_port.isOpen(); }
    // Opens the port CommPort names with the current settings, or closes it. A failed
    // opening throws an Error whose text is a whole sentence naming the port and why.
    void setPortOpen(bool open);

    QString Settings() const { return m_settings.toString(); }
    // Accepted with the port open (applied to the line at once) or closed (used at the
    // next opening). A malformed string, or a speed not among those offered, changes nothing.
    void setSettings(const QString &settings, LineSettings::Speeds speeds = LineSettings::Speeds::Window);

    // Sends the bytes as they are, adding nothing, after what still waits to go out;
    // or, when they do not fit in what may wait, skips them whole.
    void setOutput(QByteArrayView bytes);
    // Bytes waiting to go out: those queued here and those the driver still holds.
    qint64 OutBufferCount() const;

    // Everything received since the last receive notification; empties the receive
    // buffer. A receive notification comes once a line end has arrived, once the line
    // has been quiet for a moment after some bytes, or once a good handful is waiting.
    QByteArray Input();
    // Bytes received and not yet taken by Input.
    qint64 InBufferCount() const { return m_port.bytesAvailable(); }

    qint16 CommEvent() const { return m_commEvent; }
    // What the last kEvDeviceFailed was about, in Portuguese: "a comunicação com a
    // porta 1 (/dev/ttyUSB0) falhou: ...".
    QString failureText() const { return m_failureText; }
    // The notice of the last kEvTransmitFull, in Portuguese, as whole sentences.
    QString transmitFullText() const { return m_transmitFullText; }

signals:
    void OnComm();

private:
    void raise(qint16 event);
    void openPort();
    void closeOnRequest();
    void dropQueue();
    void onReadyRead();
    void onQuiet();
    void onErrorOccurred(QSerialPort::SerialPortError error);
    // Writes what is queued until the line takes no more; 0, or the system error number
    // of a failed write.
    int writeQueued();
    void sendQueued();
    void skipped();
    void closePort();
    void fail(const QString &why);

    PortDirectory m_ports;
    PortLock m_lock;
    QSerialPort m_port;
    // Watches for room on the line while output waits.
    QSocketNotifier m_writable{QSocketNotifier::Write};
    // Runs while received bytes wait without a line end.
    QTimer m_quiet;
    LineSettings m_settings;
    qint16 m_commPort = 1;
    QString m_devicePath;
    qint16 m_commEvent = 0;
    // The port of the opening in use, for the texts: "porta 1 (/dev/ttyUSB0)".
    QString m_portName;
    // Whole outputs in order; the first may have gone out in part already.
    std::deque<QByteArray> m_outQueue;
    qsizetype m_frontSent = 0;
    qint64 m_queuedBytes = 0;
    // The device a partly sent output belongs to: at its next opening the rest goes
    // out first, so the device never sees a torn line glued to the next one.
    std::optional<platform::NodeIdentity> m_tailNode;
    bool m_skipReported = false;
    // The component closed the port on a failure whose report has not yet been raised.
    bool m_failurePending = false;
    QString m_failureText;
    QString m_transmitFullText;
    // Errors the port reports while we open it or change its settings are ours to
    // report; only those of an open, working line mean that the device failed.
    bool m_reconfiguring = false;
};

} // namespace quarvel
