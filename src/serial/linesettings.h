#pragma once

#include <QList>
#include <QString>
#include <QStringView>

class QSerialPort;

namespace quarvel {

// The line settings of the port, written as the speed buttons hand them over:
// "9600,n,8,1" or "4800,n,8,1" (no parity, 8 data bits, 1 stop bit). Only the speed
// differs between the two.
struct LineSettings
{
    // The window offers 4800 and 9600 bit/s; quarvel-replay offers the faster lines of
    // AIS and NMEA 0183-HS equipment too.
    enum class Speeds { Window, Replay };

    qint32 baudRate = 9600;

    // The speeds offered, slowest first.
    static QList<qint32> offered(Speeds speeds);
    // Those speeds as the texts list them: "4800, 9600, … ou 115200".
    static QString offeredText(Speeds speeds);
    // Throws Error(SettingsInvalid) for any other string, or another speed.
    static LineSettings parse(QStringView text, Speeds speeds = Speeds::Window);
    QString toString() const;

    // Bytes the line carries in a second: each byte takes ten bit times (start bit,
    // eight data bits, stop bit).
    qint64 bytesPerSecond() const { return baudRate / 10; }

    // Hands the settings to the port; an open port takes them at once. False if the
    // port refused one of them.
    bool applyTo(QSerialPort &port) const;
};

} // namespace quarvel
