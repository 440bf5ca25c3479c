#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace quarvel {

// Who a lock file says holds the device: its pid, and the program's name where the
// file gives one.
struct LockOwner
{
    qint64 pid = 0;
    QString program;
};

// The holder a lock file's first bytes name, in every form serial programs write: the
// pid in decimal, of any width and padding ("%10d\n", UUCP's), followed by a program and
// a user name on the same line (minicom's), or by the program's name and the host on
// lines of their own (Qt's); or old UUCP's pid as a 4-byte binary integer. Nothing when
// the bytes name no process that could be asked whether it runs: no number, 0, or a
// number larger than any pid. A program's name is kept only as short plain text.
std::optional<LockOwner> parseLockFile(QByteArrayView bytes);

// Holds a serial device against other programs for as long as quarvel has it open:
// flock(LOCK_EX) on a descriptor of its own, the lock serial programs and libraries take
// for exclusive use, which binds root as much as anyone. At taking it also refuses a
// device another program holds in exclusive mode (TIOCEXCL), which root's own open
// would pass through unnoticed, or by a lock file (LCK..ttyUSB0) whose program still
// runs, in any of the forms serial programs write. Qt SerialPort then writes quarvel's
// own lock file as it opens the port; this check comes first, because Qt's own takes
// some forms (UUCP's), or a lock older than 30 s, for stale and overwrites them, refuses
// a stale one it cannot read, never says who holds the port, and waits for ever on a
// FIFO planted at the lock's path.
class PortLock
{
public:
    // The folders where serial programs keep their lock files.
    explicit PortLock(QStringList lockDirs);
    PortLock(const PortLock &) = delete;
    PortLock &operator=(const PortLock &) = delete;
    ~PortLock() { release(); }

    // 0 once the device is held; otherwise the system error number of what stood in
    // the way, EBUSY for a device another program holds. Only while nothing is held.
    int acquire(const QString &device);
    void release();
    // After an opening that failed: Qt SerialPort puts the terminal in exclusive mode as
    // it opens, and leaves it so when the opening fails after that; the mode outlives the
    // descriptor while any other has the terminal open, and would keep every other user
    // off the port. Only quarvel can have set it while it held the device, so it is taken
    // back before the device is released. 0, or the system error number that kept it.
    int releaseAfterFailedOpening();

    // After the opening: quarvel's own lock file, which Qt SerialPort writes with the
    // user's umask, readable by every serial program, as theirs are. 0, or the system
    // error number that kept it from being so; problem() then says which file.
    int shareOwnLockFile(const QString &device);

    // Who holds the device, as far as its lock file says, after acquire gave EBUSY:
    // "minicom, processo 4242", "processo 4242", or empty when no lock file named one.
    QString holder() const { return m_holder; }
    // After acquire or shareOwnLockFile failed over a lock path, the whole reason, as it
    // follows "A porta 1 (/dev/ttyUSB0) não pôde ser aberta: "; empty otherwise.
    QString problem() const { return m_problem; }

private:
    int checkLockFiles(const QString &device);
    int checkLockFile(const QString &path);
    // Keeps the reason, and gives back the error.
    int refuse(int error, QString problem);

    QStringList m_lockDirs;
    QString m_holder;
    QString m_problem;
    int m_descriptor = -1;
};

} // namespace quarvel
