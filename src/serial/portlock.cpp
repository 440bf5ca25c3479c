#include "portlock.h"

#include "common/filekind.h"
#include "common/systemerror.h"
#include "serial/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

namespace quarvel {

namespace {

// More than any lock file form holds; what a planted file has beyond it is never read.
constexpr qsizetype kLockFileMax = 256;
// pids are signed 32-bit numbers wherever serial programs run.
constexpr qint64 kPidMax = std::numeric_limits<qint32>::max();
// A program's name is shown in a message: longer ones are not names.
constexpr qsizetype kProgramMax = 32;
// The path is looked at again after a stale lock is removed, or found changed as it was
// being removed: what another program wrote there meanwhile is that program's lock. A path
// that keeps changing is taken for a held port.
constexpr int kLooks = 4;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Printable ASCII, without the space: what a program's name in a lock file is made of.
bool isNameCharacter(char c)
{
    return c > ' ' && c < 0x7f;
}

// The name that starts at from, running to the next blank or line end; empty when it
// holds anything but plain characters, or is too long to be a name.
QString programAt(QByteArrayView bytes, qsizetype from)
{
    qsizetype end = from;
    while (end < bytes.size() && !isBlank(bytes[end]) && bytes[end] != '\n' && bytes[end] != '\r')
        ++end;
    const QByteArrayView name = bytes.sliced(from, end - from);
    if (name.size() > kProgramMax || !std::all_of(name.begin(), name.end(), isNameCharacter))
        return QString();
    return QString::fromLatin1(name);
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

QStringList lockPaths(const QStringList &dirs, const QString &device)
{
    QStringList paths;
    const QStringList names = lockNames(device);
    for (const QString &dir : dirs) {
        for (const QString &name : names)
            paths.append(QDir(dir).filePath(QStringLiteral("LCK..") + name));
    }
    return paths;
}

} // namespace

std::optional<LockOwner> parseLockFile(QByteArrayView bytes)
{
    bytes = bytes.first(std::min(bytes.size(), kLockFileMax));
    // The binary form is told by its NUL: a pid's high byte is 0, and its other bytes
    // may read as digits. No text form has a NUL.
    if (bytes.size() == 4 && bytes.contains('\0')) {
        const qint32 pid = qFromUnaligned<qint32>(bytes.data());
        if (pid <= 0)
            return std::nullopt;
        return LockOwner{pid, QString()};
    }

    qsizetype at = 0;
    while (at < bytes.size() && isBlank(bytes[at]))
        ++at;
    const qsizetype digits = at;
    qint64 pid = 0;
    for (; at < bytes.size() && isDigit(bytes[at]); ++at) {
        // Past the largest pid the number only grows: it stays marked as too large.
        if (pid <= kPidMax)
            pid = pid * 10 + (bytes[at] - '0');
    }
    if (at == digits || pid == 0 || pid > kPidMax)
        return std::nullopt;

    // minicom's name follows on the same line; Qt's starts the next one.
    QString program;
    if (at < bytes.size() && isBlank(bytes[at])) {
        while (at < bytes.size() && isBlank(bytes[at]))
            ++at;
        program = programAt(bytes, at);
    }
    if (program.isEmpty()) {
        const qsizetype lineEnd = bytes.indexOf('\n', at);
        if (lineEnd >= 0)
            program = programAt(bytes, lineEnd + 1);
    }
    return LockOwner{pid, program};
}

PortLock::PortLock(QStringList lockDirs)
    : m_lockDirs(std::move(lockDirs))
{
}

int PortLock::acquire(const QString &device)
{
    m_holder.clear();
    m_problem.clear();
    // This descriptor only carries the lock.
    const int descriptor = platform::openTerminal(device);
    if (descriptor < 0)
        return errno;

    int result = platform::heldExclusive(descriptor);
    if (result == 0)
        result = platform::lockExclusive(descriptor);
    if (result == 0)
        result = checkLockFiles(device);
    if (result != 0) {
        platform::closeDescriptor(descriptor);
        return result;
    }
    m_descriptor = descriptor;
    return 0;
}

int PortLock::refuse(int error, QString problem)
{
    m_problem = std::move(problem);
    return error;
}

int PortLock::checkLockFiles(const QString &device)
{
    for (const QString &path : lockPaths(m_lockDirs, device)) {
        if (const int result = checkLockFile(path))
            return result;
    }
    return 0;
}

int PortLock::checkLockFile(const QString &path)
{
    const auto notALock = [&](FileKind kind) {
        return refuse(EBUSY, QStringLiteral("em %1 há %2, e não um arquivo de bloqueio (lock); a porta fica "
                                            "reservada até que esse caminho fique livre")
                                 .arg(path, fileKindText(kind)));
    };
    const auto unreadable = [&](int error) {
        return refuse(error, QStringLiteral("o arquivo de bloqueio (lock) %1 não pôde ser lido: %2")
                                 .arg(path, systemErrorText(error)));
    };

    for (int look = 0; look < kLooks; ++look) {
        const int descriptor = platform::openPlanted(path);
        if (descriptor < 0) {
            const int error = errno;
            if (error == ENOENT)
                return 0;
            // A link refuses the opening (ELOOP), and so does a socket (ENXIO): what
            // stands there is told by the path itself.
            const std::optional<platform::FileStatus> status = platform::pathStatus(path);
            if (status && status->kind != FileKind::Regular)
                return notALock(status->kind);
            return unreadable(error);
        }
        // Held open until the removal, so that no other file can take its inode number.
        const auto close = qScopeGuard([descriptor] { platform::closeDescriptor(descriptor); });
        const std::optional<platform::FileStatus> status = platform::fileStatus(descriptor);
        if (!status)
            return unreadable(errno);
        if (status->kind != FileKind::Regular)
            return notALock(status->kind);
        const platform::ReadResult read = platform::readAtMost(descriptor, kLockFileMax);
        if (read.error != 0)
            return unreadable(read.error);

        const std::optional<LockOwner> owner = parseLockFile(read.bytes);
        // A lock file that names no process may be one being written this instant, or
        // one whose program cannot be asked: the device is taken, and the file is not
        // ours to touch.
        if (!owner)
            return EBUSY;
        if (platform::processRuns(owner->pid)) {
            m_holder = owner->program.isEmpty()
                ? QStringLiteral("processo %1").arg(owner->pid)
                : QStringLiteral("%1, processo %2").arg(owner->program).arg(owner->pid);
            return EBUSY;
        }
        // Its program has ended: the lock is stale, and like serial programs we clear
        // it, so that the opening can write its own; but only the very file read.
        const platform::Removal removal = platform::removeIfStill(path, status->node);
        if (removal.outcome == platform::Removal::Failed) {
            return refuse(removal.error,
                          QStringLiteral("o arquivo de bloqueio (lock) %1 é de um programa que já terminou "
                                         "(processo %2), mas não pôde ser removido: %3")
                              .arg(path)
                              .arg(owner->pid)
                              .arg(systemErrorText(removal.error)));
        }
    }
    return EBUSY;
}

int PortLock::shareOwnLockFile(const QString &device)
{
    const QByteArray ours = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    for (const QString &path : lockPaths(m_lockDirs, device)) {
        const int descriptor = platform::openPlanted(path);
        // Where Qt SerialPort wrote none, there is nothing to share; and what is no
        // regular file of ours starting with our pid is another's, and stays as it is.
        if (descriptor < 0)
            continue;
        const auto close = qScopeGuard([descriptor] { platform::closeDescriptor(descriptor); });
        const auto failed = [&](int error) {
            return refuse(error, QStringLiteral("não foi possível deixar o arquivo de bloqueio (lock) %1 legível "
                                                "para os outros programas: %2")
                                     .arg(path, systemErrorText(error)));
        };
        const std::optional<platform::FileStatus> status = platform::fileStatus(descriptor);
        if (!status)
            return failed(errno);
        if (status->kind != FileKind::Regular || !platform::ownedByUs(*status))
            continue;
        const platform::ReadResult read = platform::readAtMost(descriptor, ours.size());
        if (read.error != 0)
            return failed(read.error);
        if (read.bytes != ours)
            continue;
        if (const int error = platform::shareForReading(descriptor, *status))
            return failed(error);
    }
    return 0;
}

int PortLock::releaseAfterFailedOpening()
{
    const int error = m_descriptor < 0 ? 0 : platform::clearExclusive(m_descriptor);
    release();
    return error;
}

void PortLock::release()
{
    if (m_descriptor < 0)
        return;
    // Closing the descriptor drops the lock with it.
    platform::closeDescriptor(m_descriptor);
    m_descriptor = -1;
}

} // namespace quarvel
