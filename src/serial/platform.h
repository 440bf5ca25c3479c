#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <optional>

class QString;

// The few system calls the port component makes beside Qt SerialPort, one file per
// system. Only the POSIX one, platform_posix.cpp, exists: quarvel is built and tested on
// Linux.
namespace quarvel::platform {

// Opens a terminal device for reading and writing as serial programs do: without
// waiting for a carrier or a modem line (non-blocking), without making it the
// controlling terminal, closed across exec. The descriptor, or -1 with errno set.
int openTerminal(const QString &path);

// What one writeSome call did: the bytes the descriptor took, and 0 or the system error
// number that stopped it. Fewer bytes than given and no error: the descriptor takes no
// more for now (EAGAIN) and the rest waits for it to become writable.
struct WriteResult
{
    qsizetype written = 0;
    int error = 0;
};
// Writes as much of the bytes as the descriptor takes without blocking, going on after
// a signal interrupts a write.
WriteResult writeSome(int descriptor, QByteArrayView bytes);

// flock(LOCK_EX) without waiting: 0 once the descriptor holds it, EBUSY when another
// holds the device, otherwise the system error number.
int lockExclusive(int descriptor);
// Another descriptor holds the terminal in exclusive mode (TIOCEXCL).
bool heldExclusive(int descriptor);
// Bytes the driver still holds to send; 0 where the driver cannot say (a pseudo-terminal).
qint64 driverQueued(int descriptor);
// The line is gone (hung up, unplugged), as opposed to one read that came back empty.
bool hungUp(int descriptor);

// The process runs, whoever's it is.
bool processRuns(qint64 pid);

// Which node a path leads to, the same under every name a link gives it; a device
// plugged in again, or another one at the same path, is another node.
struct NodeIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    quint64 rdev = 0;
    friend bool operator==(const NodeIdentity &a, const NodeIdentity &b)
    {
        return a.device == b.device && a.inode == b.inode && a.rdev == b.rdev;
    }
    friend bool operator!=(const NodeIdentity &a, const NodeIdentity &b) { return !(a == b); }
};
std::optional<NodeIdentity> nodeIdentity(int descriptor);

} // namespace quarvel::platform
