#pragma once

#include "serial/portdirectory.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

namespace quarvel::test {

// A device directory, a sysfs and a lock folder of the test's own, so port numbers name only the
// devices a test puts there and never a serial port of the machine.
class DeviceDir
{
public:
    DeviceDir();

    QString devPath() const { return m_root.filePath(QStringLiteral("dev")); }
    QString sysPath() const { return m_root.filePath(QStringLiteral("sys")); }
    // Where lock files of other programs go, for the port component to find them.
    QString lockPath() const { return m_root.filePath(QStringLiteral("lock")); }
    PortDirectory ports() const { return PortDirectory({devPath(), sysPath(), {lockPath()}}); }

    // dev/name as a link to target (a pseudo-terminal's slave); replaces an old link.
    QString link(const QString &name, const QString &target);
    // dev/name as a plain file, enough for the numbering, which never opens a device.
    void addNode(const QString &name);
    // What sysfs says of a built-in UART: type 0 means there is no hardware behind it.
    void setUartType(const QString &name, int type);
    // dev/tty as a USB adapter, laid out in sysfs as Linux does: the tty's device at
    // usb/below ("1-1:1.0/ttyUSB0"), below the USB device usb ("1-1"), which holds the
    // attributes (idVendor, the maker's strings), each written with the kernel's final LF.
    void plugUsb(const QString &tty, const QString &usb, const QString &below,
                 const QMap<QString, QByteArray> &attributes);

private:
    QTemporaryDir m_root;
};

} // namespace quarvel::test
