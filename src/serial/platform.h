#pragma once

#include "common/filekind.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <optional>

class QString;

// The few system calls made beside Qt: the port component's, and the outputs' and the
// console's writes.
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
// Sends as much of the bytes as the socket has room for, in one non-blocking send that
// raises no SIGPIPE (a peer that has gone shows as EPIPE), going on after a signal.
WriteResult sendSome(int socket, QByteArrayView bytes);

// Opens a file another user may have planted, to read it and look at what it is before
// trusting it: without waiting (a FIFO, a device), without following a link at its place
// (ELOOP), without making a terminal the controlling one, closed across exec. The
// descriptor, or -1 with errno set.
int openPlanted(const QString &path);
// Closes a descriptor that only read or held a lock: nothing written through it can be
// lost, and Linux frees it whatever close() says.
void closeDescriptor(int descriptor);

// At most max bytes from where the descriptor stands, going on after a signal: the bytes,
// and 0 or the system error number that stopped the reading.
struct ReadResult
{
    QByteArray bytes;
    int error = 0;
};
ReadResult readAtMost(int descriptor, qsizetype max);

// flock(LOCK_EX) without waiting: 0 once the descriptor holds it, EBUSY when another
// holds the device, otherwise the system error number.
int lockExclusive(int descriptor);
// EBUSY when another descriptor holds the terminal in exclusive mode (TIOCEXCL); 0 when
// none does, or when the node is no terminal and so has no such mode (the opening then
// says what it is); otherwise the system error number.
int heldExclusive(int descriptor);
// Takes the terminal out of exclusive mode (TIOCNXCL): 0, also for a node that is no
// terminal, or the system error number.
int clearExclusive(int descriptor);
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

// What a node is; a lock file is a regular file and nothing else.
struct FileStatus
{
    FileKind kind = FileKind::Other;
    NodeIdentity node;
    quint32 owner = 0;
    quint32 mode = 0; // the permission bits
};
// What the descriptor has open; nothing, with errno set, when fstat fails.
std::optional<FileStatus> fileStatus(int descriptor);
// What stands at path itself, a link as the link (lstat); nothing, with errno set, when
// lstat fails.
std::optional<FileStatus> pathStatus(const QString &path);
// Whether the user this program runs as owns the node.
bool ownedByUs(const FileStatus &status);
// Adds read permission for group and others to the file the descriptor has open
// (fchmod, never by path): 0, or the system error number.
int shareForReading(int descriptor, const FileStatus &status);

// Removes the file at path only if it is still the node given, which the caller holds
// open (so that no other file can take its inode number meanwhile). It is first moved
// aside under a name of its own in the same folder, in one step that replaces nothing
// (rename with RENAME_NOREPLACE): what is then checked is what gets removed, even when
// another program writes a lock at path in between. Another file found there goes back
// to its place, over nothing written there since; where yet another file has been
// written at path meanwhile, the one found stays aside, since neither may be overwritten.
// Changed: path no longer held the node (another file, or none), which is worth a look.
struct Removal
{
    enum Outcome { Removed, Changed, Failed } outcome = Failed;
    int error = 0; // the system error number, for Failed
};
Removal removeIfStill(const QString &path, const NodeIdentity &node);

} // namespace quarvel::platform
