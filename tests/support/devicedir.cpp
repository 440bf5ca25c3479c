/*
 * Builds a small imitation of /dev and /sys under one temporary directory, out of plain files,
 * directories and symbolic links. The constructor lays down the fixed folders, and the other
 * methods add entries below them through devPath() and sysPath(). A step whose failure is checked
 * throws std::runtime_error.
 */
#include "devicedir.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace quarvel::test {

DeviceDir::DeviceDir()
{
    if (!m_root.isValid() || !QDir(m_root.path()).mkpath(QStringLiteral("dev"))
        || !QDir(m_root.path()).mkpath(QStringLiteral("sys/class/tty"))
        || !QDir(m_root.path()).mkpath(QStringLiteral("lock")))
        throw std::runtime_error("cannot make a device directory");
}

QString DeviceDir::link(const QString &name, const QString &target)
{
    const QString path = QDir(devPath()).filePath(name);
    // QFile::link() does not overwrite an existing name, so the old link goes first; when there is
    // none, the failed remove is harmless.
    QFile::remove(path);
    if (!QFile::link(target, path))
        throw std::runtime_error("cannot link a device");
    return path;
}

void DeviceDir::addNode(const QString &name)
{
    QFile node(QDir(devPath()).filePath(name));
    if (!node.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot make a device node");
}

void DeviceDir::setUartType(const QString &name, int type)
{
    const QString dir = QDir(sysPath()).filePath(QStringLiteral("class/tty/") + name);
    QDir().mkpath(dir);
    QFile file(dir + QStringLiteral("/type"));
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write a sysfs entry");
    file.write(QByteArray::number(type) + '\n');
}

void DeviceDir::plugUsb(const QString &tty, const QString &usb, const QString &below,
                        const QMap<QString, QByteArray> &attributes)
{
    const QString device = sysPath() + QStringLiteral("/devices/pci0000:00/0000:00:14.0/usb1/") + usb;
    // With usb "1-1" and below "1-1:1.0/ttyUSB0" this ends in usb1/1-1/1-1:1.0/ttyUSB0, two levels
    // under the directory that gets the attributes.
    const QString ttyDevice = device + u'/' + below;
    const QString ttyClass = sysPath() + QStringLiteral("/class/tty/") + tty;
    // Plugging the same tty twice throws, because its "device" link already exists.
    if (!QDir().mkpath(ttyDevice) || !QDir().mkpath(ttyClass) || !QFile::link(ttyDevice, ttyClass + QStringLiteral("/device")))
        throw std::runtime_error("cannot plug a USB device");
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
        QFile file(device + u'/' + it.key());
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value() + '\n') != it.value().size() + 1)
            throw std::runtime_error("cannot write a sysfs entry");
    }
    // Comes last, so the name appears in dev only once its sysfs entries are written.
    addNode(tty);
}

} // namespace quarvel::test
