#include "portlock.h"

#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace quarvel {

int PortLock::acquire(const QString &device)
{
    release();
    // Non-blocking, so the opening waits neither for a carrier nor for a modem line,
    // and no controlling terminal: this descriptor only carries the lock.
    const int descriptor = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return errno;

    int result = 0;
    int exclusive = 0;
    if (::ioctl(descriptor, TIOCGEXCL, &exclusive) == 0 && exclusive != 0)
        result = EBUSY;
    else if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0)
        result = errno == EWOULDBLOCK ? EBUSY : errno;

    if (result != 0) {
        ::close(descriptor);
        return result;
    }
    m_descriptor = descriptor;
    return 0;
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
