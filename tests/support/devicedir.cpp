/*
 * Builds a throwaway tree of dev, sys/class/tty and lock folders under one temporary folder, then
 * fills it with links, plain files and UART type entries. The constructor makes the folders the
 * other methods write into, and a folder, link or file that cannot be made there throws
 * std::runtime_error.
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
    // QFile::link does not overwrite an existing name, so an old link has to go first.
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

} // namespace quarvel::test
