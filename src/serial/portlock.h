#pragma once

#include <QString>
#include <QStringList>

namespace quarvel {

// Holds a serial device against other programs for as long as quarvel has it open:
// flock(LOCK_EX) on a descriptor of its own, the lock serial programs and libraries take
// for exclusive use, which binds root as much as anyone. At taking it also refuses a
// device another program holds in exclusive mode (TIOCEXCL), which root's own open
// would pass through unnoticed, or by a lock file (LCK..ttyUSB0) whose program still
// runs, in any of the forms serial programs write. Qt SerialPort then writes quarvel's
// own lock file as it opens the port; this check comes first, because Qt's own takes
// some forms (UUCP's), or a lock older than 30 s, for stale and overwrites them, refuses
// a stale one it cannot read, and never says who holds the port.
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

    // After the opening: quarvel's own lock file, which Qt SerialPort writes with the
    // user's umask, readable by every serial program, as theirs are.
    void shareOwnLockFile(const QString &device) const;

    // Who holds the device, as far as its lock file says, after acquire gave EBUSY:
    // "minicom, processo 4242", "processo 4242", or empty when no lock file named one.
    QString holder() const { return m_holder; }

private:
    int checkLockFiles(const QString &device);

    QStringList m_lockDirs;
    QString m_holder;
    int m_descriptor = -1;
};

} // namespace quarvel
