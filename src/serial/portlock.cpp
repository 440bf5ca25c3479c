#include "portlock.h"

#include "serial/platform.h"

#include <cerrno>
#include <unistd.h>

namespace quarvel {

int PortLock::acquire(const QString &device)
{
    release();
    // This descriptor only carries the lock.
    const int descriptor = platform::openTerminal(device);
    if (descriptor < 0)
        return errno;

    const int result = platform::heldExclusive(descriptor) ? EBUSY : platform::lockExclusive(descriptor);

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
