#pragma once

#include "serial/linesettings.h"
#include "serial/portdirectory.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QSerialPort>
#include <QString>

namespace quarvel {

// The serial port component of the window: a port number, an open state, a settings
// string, bytes out and bytes in, and one notification, OnComm, whose CommEvent says
// what happened. Every call comes from the user-interface thread; failures throw Error.
//
// A device that goes away while open (a pulled USB cable) makes the underlying port
// report errors without end. On the first one the component closes the port itself
// and raises OnComm once with kEvDeviceFailed; failureText() says what went wrong.
class MSComm : public QObject
{
    Q_OBJECT

public:
    static constexpr qint16 kEvReceive = 2;
    static constexpr qint16 kEvDeviceFailed = 1100;

    explicit MSComm(PortDirectory ports = PortDirectory(), QObject *parent = nullptr);

    qint16 CommPort() const { return m_commPort; }
    // Takes effect at the next opening, which fails for a number that names no port.
    void setCommPort(qint16 number) { m_commPort = number; }
    // A device named by its path, for the next openings, in place of the one CommPort
    // names; empty goes back to CommPort.
    void setDevicePath(const QString &path) { m_devicePath = path; }

    bool PortOpen() const { return m_port.isOpen(); }
    // Opens the port CommPort names with the current settings, or closes it.
    void setPortOpen(bool open);

    QString Settings() const { return m_settings.toString(); }
    // Accepted with the port open (applied to the line at once) or closed (used at the
    // next opening). A malformed string changes nothing.
    void setSettings(const QString &settings);

    // Sends the bytes as they are, in one write, adding nothing.
    void setOutput(QByteArrayView bytes);
    // Everything received and not yet read; empties the receive buffer.
    QByteArray Input();

    qint16 CommEvent() const { return m_commEvent; }
    QString failureText() const { return m_failureText; }

signals:
    void OnComm();

private:
    void raise(qint16 event);
    void onErrorOccurred(QSerialPort::SerialPortError error);
    void fail(const QString &why);

    PortDirectory m_ports;
    QSerialPort m_port;
    LineSettings m_settings;
    qint16 m_commPort = 1;
    QString m_devicePath;
    qint16 m_commEvent = 0;
    QString m_failureText;
    // Errors the port reports while we open it or change its settings are ours to
    // report; only those of an open, working line mean that the device failed.
    bool m_reconfiguring = false;
};

} // namespace quarvel
