#include "serial/platform.h"

#include <QFile>
#include <QString>

#include <cerrno>
#include <csignal>
#include <limits>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarvel::platform {

int openTerminal(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

WriteResult writeSome(int descriptor, QByteArrayView bytes)
{
    WriteResult result;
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

int lockExclusive(int descriptor)
{
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
        return 0;
    return errno == EWOULDBLOCK ? EBUSY : errno;
}

bool heldExclusive(int descriptor)
{
    int exclusive = 0;
    return ::ioctl(descriptor, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

qint64 driverQueued(int descriptor)
{
    int held = 0;
    return ::ioctl(descriptor, TIOCOUTQ, &held) == 0 ? held : 0;
}

bool hungUp(int descriptor)
{
    pollfd watched{descriptor, POLLIN | POLLOUT, 0};
    return ::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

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

} // namespace quarvel::platform
