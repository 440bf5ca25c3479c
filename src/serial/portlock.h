#pragma once

class QString;

namespace quarvel {

// Holds a serial device against other programs for as long as quarvel has it open:
// flock(LOCK_EX) on a descriptor of its own, the lock serial programs and libraries take
// for exclusive use, which binds root as much as anyone. At taking it also refuses a
// device another program holds in exclusive mode (TIOCEXCL), which root's own open
// would pass through unnoticed.
class PortLock
{
public:
    PortLock() = default;
    PortLock(const PortLock &) = delete;
    PortLock &operator=(const PortLock &) = delete;
    ~PortLock() { release(); }

    // 0 once the device is held; otherwise the system error number of what stood in
    // the way, EBUSY for a device another program holds.
    int acquire(const QString &device);
    void release();

private:
    int m_descriptor = -1;
};

} // namespace quarvel
