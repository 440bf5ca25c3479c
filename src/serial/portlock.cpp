#include "portlock.h"

#include "serial/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>

#include <cerrno>
#include <optional>
#include <unistd.h>
#include <utility>

namespace quarvel {

namespace {

// More than any lock file form holds.
constexpr qint64 kLockFileMax = 256;

struct LockOwner
{
    qint64 pid = 0;
    QString program;
};

// The pid, and the program's name where there is one, in the forms serial programs
// write: "%10d\n" (UUCP), "%10d minicom root\n" (minicom), "pid\nname\nhost\n" (Qt), and
// old UUCP's pid as a 4-byte binary integer.
std::optional<LockOwner> readLockOwner(const QByteArray &bytes)
{
    // The binary form is told by its NUL: a pid's high byte is 0, and its other bytes
    // may read as digits. No text form has a NUL.
    if (bytes.size() == 4 && bytes.contains('\0'))
        return LockOwner{qFromUnaligned<qint32>(bytes.constData()), QString()};
    static const QRegularExpression kAscii(QStringLiteral("^[ \\t]*(\\d{1,10})(?:[ \\t]+(\\S+))?[^\\n]*(?:\\n(\\S+))?"));
    const QRegularExpressionMatch match = kAscii.match(QString::fromLatin1(bytes));
    if (match.hasMatch()) {
        const QString program = match.hasCaptured(2) ? match.captured(2) : match.captured(3);
        return LockOwner{match.capturedView(1).toLongLong(), program};
    }
    return std::nullopt;
}

// The names a lock file for the device may have: most programs take the device's file
// name (LCK..ttyUSB0), Qt SerialPort its path below /dev with '/' as '_'; both for the
// path as given and for the node it leads to.
QStringList lockNames(const QString &device)
{
    QStringList names;
    for (const QString &path : {device, QFileInfo(device).canonicalFilePath()}) {
        if (path.isEmpty())
            continue;
        names.append(QFileInfo(path).fileName());
        QString belowDev = path.startsWith(QLatin1String("/dev/")) ? path.mid(5) : path;
        names.append(belowDev.replace(u'/', u'_'));
    }
    names.removeDuplicates();
    return names;
}

} // namespace

PortLock::PortLock(QStringList lockDirs)
    : m_lockDirs(std::move(lockDirs))
{
}

int PortLock::acquire(const QString &device)
{
    m_holder.clear();
    // This descriptor only carries the lock.
    const int descriptor = platform::openTerminal(device);
    if (descriptor < 0)
        return errno;

    int result = platform::heldExclusive(descriptor) ? EBUSY : platform::lockExclusive(descriptor);
    if (result == 0)
        result = checkLockFiles(device);
    if (result != 0) {
        ::close(descriptor);
        return result;
    }
    m_descriptor = descriptor;
    return 0;
}

int PortLock::checkLockFiles(const QString &device)
{
    const QStringList names = lockNames(device);
    for (const QString &dir : std::as_const(m_lockDirs)) {
        for (const QString &name : names) {
            const QString path = QDir(dir).filePath(QStringLiteral("LCK..") + name);
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const std::optional<LockOwner> owner = readLockOwner(file.read(kLockFileMax));
            file.close();
            // A lock file that names no process may be one being written this instant:
            // the device is taken, and the file is not ours to touch.
            if (!owner)
                return EBUSY;
            if (platform::processRuns(owner->pid)) {
                m_holder = owner->program.isEmpty()
                    ? QStringLiteral("processo %1").arg(owner->pid)
                    : QStringLiteral("%1, processo %2").arg(owner->program).arg(owner->pid);
                return EBUSY;
            }
            // Its program has ended: the lock is stale, and like serial programs we clear
            // it, so that the opening can write its own.
            QFile::remove(path);
        }
    }
    return 0;
}

void PortLock::shareOwnLockFile(const QString &device) const
{
    const QByteArray ours = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    for (const QString &dir : std::as_const(m_lockDirs)) {
        for (const QString &name : lockNames(device)) {
            QFile file(QDir(dir).filePath(QStringLiteral("LCK..") + name));
            if (file.open(QIODevice::ReadOnly) && file.readLine() == ours)
                file.setPermissions(file.permissions() | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        }
    }
}

void PortLock::release()
{
    if (m_descriptor < 0)
        return;
    // Closing the descriptor drops the lock with it.
    ::close(m_descriptor);
    m_descriptor = -1;
}

} // namespace quarvel
