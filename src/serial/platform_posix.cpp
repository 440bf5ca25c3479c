/*
 * Wraps the system calls on descriptors and paths, returning the error number as a value except
 * where an opening or a status lookup leaves it in errno. readAtMost and writeSome carry on after
 * short transfers and signals, and both write calls report a full descriptor as fewer bytes with
 * no error. Nodes are identified by device, inode and rdev together, which is how removeIfStill
 * tells, after moving a file aside, whether it took the right one.
 */
#include "serial/platform.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <limits>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarvel::platform {

int openTerminal(const QString &path)
{
    // O_NONBLOCK outlasts the opening: later reads and writes on this descriptor give EAGAIN
    // rather than wait.
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

int openPlanted(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
}

void closeDescriptor(int descriptor)
{
    ::close(descriptor);
}

ReadResult readAtMost(int descriptor, qsizetype max)
{
    ReadResult result;
    // Sized to max up front and cut to what arrived at the end, so bytes read before an error are
    // still returned.
    result.bytes.resize(max);
    qsizetype got = 0;
    while (got < max) {
        const ssize_t n = ::read(descriptor, result.bytes.data() + got, size_t(max - got));
        if (n > 0) {
            got += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // End of file (n is 0) leaves the error at 0. Unlike in writeSome, EAGAIN counts as an
        // error here.
        if (n < 0)
            result.error = errno;
        break;
    }
    result.bytes.truncate(got);
    return result;
}

WriteResult writeSome(int descriptor, QByteArrayView bytes)
{
    WriteResult result;
    // With 100 bytes and a descriptor that takes 60 and then gives EAGAIN, the second pass asks
    // for 40 and the result is 60 written, error 0.
    while (result.written < bytes.size()) {
        const ssize_t n =
            ::write(descriptor, bytes.data() + result.written, size_t(bytes.size() - result.written));
        if (n > 0) {
            result.written += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            result.error = errno;
        break;
    }
    return result;
}

WriteResult sendSome(int socket, QByteArrayView bytes)
{
    for (;;) {
        const ssize_t n = ::send(socket, bytes.data(), size_t(bytes.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        // A short send also ends the loop; only a signal repeats it.
        if (n >= 0)
            return {n, 0};
        if (errno != EINTR)
            return {0, errno == EAGAIN || errno == EWOULDBLOCK ? 0 : errno};
    }
}

int lockExclusive(int descriptor)
{
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
        return 0;
    // Gives a lock held elsewhere the same number heldExclusive uses for a terminal in exclusive
    // mode.
    return errno == EWOULDBLOCK ? EBUSY : errno;
}

int heldExclusive(int descriptor)
{
    int exclusive = 0;
    if (::ioctl(descriptor, TIOCGEXCL, &exclusive) != 0)
        return errno == ENOTTY ? 0 : errno;
    return exclusive != 0 ? EBUSY : 0;
}

int clearExclusive(int descriptor)
{
    return ::ioctl(descriptor, TIOCNXCL) == 0 || errno == ENOTTY ? 0 : errno;
}

qint64 driverQueued(int descriptor)
{
    int held = 0;
    return ::ioctl(descriptor, TIOCOUTQ, &held) == 0 ? held : 0;
}

bool hungUp(int descriptor)
{
    pollfd watched{descriptor, POLLIN | POLLOUT, 0};
    // poll reports these three conditions without being asked for them, and the zero timeout makes
    // it return at once. A line that is merely readable or writable gives false.
    return ::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// Signal 0 delivers nothing and only checks that the process exists. The range test must come
// first: kill takes 0 and negative numbers as process groups, and a number too large for pid_t
// would be converted to a different one.
bool processRuns(qint64 pid)
{
    // EPERM: it runs, as another user.
    return pid > 0 && pid <= std::numeric_limits<pid_t>::max() && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

std::optional<NodeIdentity> nodeIdentity(int descriptor)
{
    struct stat node{};
    if (::fstat(descriptor, &node) != 0)
        return std::nullopt;
    return NodeIdentity{quint64(node.st_dev), quint64(node.st_ino), quint64(node.st_rdev)};
}

namespace {

FileStatus statusOf(const struct stat &node)
{
    // The mask drops the file type and keeps the permission, set-ID and sticky bits: 0100644
    // becomes 0644.
    return FileStatus{fileKindOf(node.st_mode),
                      NodeIdentity{quint64(node.st_dev), quint64(node.st_ino), quint64(node.st_rdev)},
                      quint32(node.st_uid), quint32(node.st_mode & 07777)};
}

} // namespace

std::optional<FileStatus> fileStatus(int descriptor)
{
    struct stat node{};
    if (::fstat(descriptor, &node) != 0)
        return std::nullopt;
    return statusOf(node);
}

std::optional<FileStatus> pathStatus(const QString &path)
{
    struct stat node{};
    if (::lstat(QFile::encodeName(path).constData(), &node) != 0)
        return std::nullopt;
    return statusOf(node);
}

bool ownedByUs(const FileStatus &status)
{
    return status.owner == ::geteuid();
}

int shareForReading(int descriptor, const FileStatus &status)
{
    // Adds to the mode that status carries, so 0600 becomes 0644. The status must be this
    // descriptor's own, or another file's mode is applied to it.
    return ::fchmod(descriptor, mode_t(status.mode | S_IRGRP | S_IROTH)) == 0 ? 0 : errno;
}

Removal removeIfStill(const QString &path, const NodeIdentity &node)
{
    const QByteArray name = QFile::encodeName(path);
    // The aside name stays in this folder because a rename cannot cross file systems.
    const QString folder = QFileInfo(path).path();
    // A name no lock has, and that no other file there has either: a taken one is
    // refused by the rename, and another drawn.
    QByteArray aside;
    for (;;) {
        aside = QFile::encodeName(QStringLiteral("%1/.quarvel-stale-%2-%3")
                                      .arg(folder)
                                      .arg(::getpid())
                                      .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        if (::renameat2(AT_FDCWD, name.constData(), AT_FDCWD, aside.constData(), RENAME_NOREPLACE) == 0)
            break;
        // Gone already: another program cleared it first.
        if (errno == ENOENT)
            return Removal{Removal::Changed};
        if (errno != EEXIST)
            return Removal{Removal::Failed, errno};
    }
    struct stat moved{};
    // lstat, so that a link moved aside is compared as itself and not as its target.
    if (::lstat(aside.constData(), &moved) != 0)
        return Removal{Removal::Failed, errno};
    if (NodeIdentity{quint64(moved.st_dev), quint64(moved.st_ino), quint64(moved.st_rdev)} == node) {
        if (::unlink(aside.constData()) != 0)
            return Removal{Removal::Failed, errno};
        return Removal{Removal::Removed};
    }
    // EEXIST means a newer file stands at path; the outcome is then still Changed, not Failed.
    if (::renameat2(AT_FDCWD, aside.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE) != 0 && errno != EEXIST)
        return Removal{Removal::Failed, errno};
    return Removal{Removal::Changed};
}

} // namespace quarvel::platform
