#pragma once

#include <QString>
#include <QStringList>

namespace quarvel {

// Which serial device a port number names. On Linux the numbers run over the serial
// ports present, in this order: the built-in UARTs ttyS* that have hardware behind them,
// then ttyUSB*, ttyACM*, ttyAMA* and rfcomm*, each family in number order. On macOS
// they run over /dev/cu.*; on Windows, N is COMN. The list is read afresh each time.
//
// The device directory and the sysfs root are parameters so that tests can point them
// at a directory of their own; the program always uses the defaults.
class PortDirectory
{
public:
    explicit PortDirectory(QString deviceDir = QStringLiteral("/dev"),
                           QString sysRoot = QStringLiteral("/sys"));

    // The devices numbered 1, 2, ... in that order.
    QStringList devices() const;

    // The device for a port number; throws Error(PortNotFound) for 0, a negative number
    // or a number past the end of the list, with a sentence that names the ports present.
    QString deviceFor(int number) const;

    // One line per port, "1 — /dev/ttyUSB0", or a sentence saying there is none.
    QString describe() const;

private:
    QString m_deviceDir;
    QString m_sysRoot;
};

} // namespace quarvel
