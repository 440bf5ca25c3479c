#pragma once

#include <QSerialPort>
#include <QString>
#include <QStringView>

namespace quarvel {

// The line settings of a port, written as "speed,parity,data bits,stop bits", as in
// "9600,n,8,1". Parity is one of n, e, o, m, s; data bits 5 to 8; stop bits 1, 1.5 or 2;
// the speed one of the usual rates from 110 to 256000 bit/s.
struct LineSettings
{
    qint32 baudRate = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;

    // Throws Error(SettingsInvalid) for anything that is not such a string.
    static LineSettings parse(QStringView text);
    QString toString() const;

    // Hands the settings to the port; an open port takes them at once. False if the
    // port refused one of them.
    bool applyTo(QSerialPort &port) const;

    friend bool operator==(const LineSettings &a, const LineSettings &b)
    {
        return a.baudRate == b.baudRate && a.parity == b.parity && a.dataBits == b.dataBits
            && a.stopBits == b.stopBits;
    }
    friend bool operator!=(const LineSettings &a, const LineSettings &b) { return !(a == b); }
};

} // namespace quarvel
