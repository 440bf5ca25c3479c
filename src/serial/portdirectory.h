#pragma once

#include <QString>
#include <QStringList>

namespace quarvel {

// Where the system keeps what port numbering and port locking read. Tests point them
// at folders of their own; the programs always use the defaults.
struct SystemPaths
{
    QString devices = QStringLiteral("/dev");
    QString sysfs = QStringLiteral("/sys");
    // Where serial programs keep their lock files (LCK..ttyUSB0).
    QStringList locks{QStringLiteral("/run/lock"), QStringLiteral("/var/lock")};
};

// Which serial device a port number names. The numbers run over the serial ports
// present, in this order: the built-in UARTs ttyS* that have hardware behind them, then
// ttyUSB*, ttyACM*, ttyAMA* and rfcomm*, each family in number order. The list is read
// afresh each time.
class PortDirectory
{
public:
    explicit PortDirectory(SystemPaths paths = SystemPaths());

    const SystemPaths &paths() const { return m_paths; }

    // The devices numbered 1, 2, ... in that order.
    QStringList devices() const;

    // The device for a port number; throws Error(PortNotFound) for 0, a negative number
    // or a number past the end of the list, with a sentence that names the ports present.
    QString deviceFor(int number) const;

    // The ports as the user reads them, one a line: "1 = /dev/ttyUSB0 (Prolific
    // Technology Inc. USB-Serial Controller, nº de série A1B2C3,
    // /dev/serial/by-id/usb-Prolific_…-port0)", with what the system knows of the device;
    // or a sentence saying there is none. What the adapter says of itself is shown as
    // data (see shownText()), each string cut at 64 characters, so it never starts a line.
    QString describe() const;

private:
    // "1 = /dev/ttyUSB0 (…)" for each device.
    QStringList numbered() const;
    // What sysfs and /dev/serial/by-id say of a device, for the user to tell it apart.
    QString whatItIs(const QString &device) const;

    SystemPaths m_paths;
};

} // namespace quarvel
