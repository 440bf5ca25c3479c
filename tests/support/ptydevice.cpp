/*
 * Runs both ends of a pseudo-terminal inside the test: the constructor opens the pair, and a
 * notifier on the master feeds whatever the program sends into the received bytes as the event
 * loop runs. The test keeps its own slave descriptor open until destruction, so the line does not
 * hang up when the program closes its port, and the settings mark and the check for another holder
 * go through that descriptor. Once the master is closed it is -1 and reads take nothing, while
 * writing or resizing throws.
 */
#include "ptydevice.h"

#include <QDir>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace quarvel::test {

namespace {

// A read timeout in tenths of a second that no program would choose: the mark.
constexpr cc_t kMark = 42;

// A speed outside this list, such as 230400, gives -1, the same answer baudRate() gives when the
// settings cannot be read.
int speedOf(speed_t speed)
{
    switch (speed) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return -1;
    }
}

} // namespace

PtyDevice::PtyDevice(QObject *parent)
    : QObject(parent)
{
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    m_slavePath = QString::fromLocal8Bit(name);
    // A program the test starts must not inherit the master: a copy there would keep the
    // line up after closeMaster().
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    // A child that inherited the slave would also make isOpenIn() true before it had opened the
    // port itself.
    fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    // The read loops stop when the line is empty because the read then fails with EAGAIN; a
    // blocking master would hang the test there.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PtyDevice::readMaster);
}

PtyDevice::~PtyDevice()
{
    closeMaster();
    if (m_slave >= 0)
        ::close(m_slave);
}

void PtyDevice::readMaster()
{
    if (m_master < 0)
        return;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(m_master, buffer, sizeof buffer);
        if (got > 0) {
            m_received.append(buffer, got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        break;
    }
    // Emitted even when nothing was read, so a listener has to look at received() itself.
    emit bytesArrived();
}

void PtyDevice::setReading(bool reading)
{
    if (m_notifier)
        m_notifier->setEnabled(reading);
    if (reading)
        readMaster();
}

qsizetype PtyDevice::readAtMost(qsizetype count)
{
    qsizetype taken = 0;
    char buffer[4096];
    while (m_master >= 0 && taken < count) {
        // With a count of 5000, the first read asks for 4096 bytes and, if it gets them all, the
        // next for 904. Reading must be switched off first, or the notifier takes the rest.
        const ssize_t got = ::read(m_master, buffer, size_t(std::min<qsizetype>(count - taken, sizeof buffer)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        m_received.append(buffer, got);
        taken += got;
    }
    return taken;
}

void PtyDevice::write(QByteArrayView bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.data() + done, size_t(bytes.size() - done));
        // A full line gives EAGAIN, and the retry never returns to the event loop, so the slave's
        // reader must run independently of this thread.
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0)
            throw std::runtime_error("write to pty master failed");
        done += n;
    }
}

int PtyDevice::baudRate() const
{
    // On the master side, the terminal settings ioctls act on the slave.
    termios settings{};
    if (tcgetattr(m_master, &settings) != 0)
        return -1;
    return speedOf(cfgetospeed(&settings));
}

void PtyDevice::setColumns(unsigned short columns)
{
    const winsize size{24, columns, 0, 0};
    if (::ioctl(m_master, TIOCSWINSZ, &size) != 0)
        throw std::runtime_error("cannot set the terminal size");
}

void PtyDevice::markSettings()
{
    termios settings{};
    if (tcgetattr(m_slave, &settings) != 0)
        throw std::runtime_error("cannot read the terminal settings");
    settings.c_cc[VTIME] = kMark;
    if (tcsetattr(m_slave, TCSANOW, &settings) != 0)
        throw std::runtime_error("cannot set the terminal settings");
}

bool PtyDevice::settingsMarked() const
{
    termios settings{};
    return tcgetattr(m_slave, &settings) == 0 && settings.c_cc[VTIME] == kMark;
}

void PtyDevice::closeMaster()
{
    if (m_master < 0)
        return;
    // The notifier goes before its descriptor is closed, so it never watches a closed or reused
    // number.
    delete m_notifier;
    m_notifier = nullptr;
    ::close(m_master);
    m_master = -1;
}

bool PtyDevice::isOpenIn(qint64 pid) const
{
    // Compared by device number, not by name: in a private /dev the program knows the
    // slave as /dev/ttyUSB0. The test's own descriptor names it even after closeMaster()
    // took the name away.
    struct stat slave {};
    if (m_slave < 0 || ::fstat(m_slave, &slave) != 0)
        return false;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    // Without the System flag, QDir leaves out entries that lead to device files, the slave among
    // them.
    const QStringList entries = QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        struct stat held {};
        // A descriptor closed since the listing fails the stat and is passed over.
        if (::stat(QString(fds + u'/' + entry).toLocal8Bit().constData(), &held) == 0 && S_ISCHR(held.st_mode)
            && held.st_rdev == slave.st_rdev)
            return true;
    }
    return false;
}

} // namespace quarvel::test
