#include "ptyoutput.h"

#include "common/argumentbytes.h"
#include "common/filekind.h"
#include "common/systemerror.h"
#include "serial/platform.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace quarvel {

namespace {

// The slave side of a Unix 98 pseudo-terminal, as /dev/pts holds them.
bool isPseudoTerminal(dev_t device)
{
    constexpr unsigned kFirstMajor = 136;
    constexpr unsigned kLastMajor = 143;
    return major(device) >= kFirstMajor && major(device) <= kLastMajor;
}

// The terminal's code for a speed in bit/s, of those the options take.
speed_t terminalSpeed(int bitsPerSecond)
{
    switch (bitsPerSecond) {
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        break;
    }
    throw Error(ErrorCode::OutputUnavailable,
                QStringLiteral("A porta virtual não aceita a velocidade de %1 bit/s.").arg(bitsPerSecond));
}

// How often a port waiting for its first reader looks for one.
constexpr int kReaderWatchMs = 20;

} // namespace

PtyOutput::PtyOutput(const QString &link, int speed, QObject *parent)
    : Output(parent)
    , m_link(link)
{
    int slave = -1;
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    const speed_t code = terminalSpeed(speed);
    if (::cfsetispeed(&raw, code) != 0 || ::cfsetospeed(&raw, code) != 0) {
        throw Error(ErrorCode::OutputUnavailable,
                    QStringLiteral("Não foi possível definir a velocidade da porta virtual: %1.")
                        .arg(systemErrorText(errno)));
    }
    if (openpty(&m_master, &slave, name, nullptr, nullptr) != 0) {
        throw Error(ErrorCode::OutputUnavailable,
                    QStringLiteral("Não foi possível criar a porta virtual: %1.")
                        .arg(systemErrorText(errno)));
    }
    // Set here rather than through openpty(), which does not say whether it took.
    if (::tcsetattr(slave, TCSANOW, &raw) != 0) {
        const int error = errno;
        ::close(slave);
        ::close(m_master);
        throw Error(ErrorCode::OutputUnavailable,
                    QStringLiteral("Não foi possível configurar a porta virtual: %1.")
                        .arg(systemErrorText(error)));
    }
    m_slavePath = QFile::decodeName(name);
    // gpsd and the like open the port after dropping their privileges to a member of
    // dialout, so it is made as the system makes a serial device: that group, mode 0660.
    // Where the group does not exist, or is not ours to give, it stays the terminal's.
    if (const group *dialout = ::getgrnam("dialout"); dialout && ::fchown(slave, uid_t(-1), dialout->gr_gid) == 0)
        ::fchmod(slave, 0660);
    // Nobody but a reader holds the slave, so the terminal tells us whether there is one.
    ::close(slave);

    try {
        const int flags = ::fcntl(m_master, F_GETFL);
        if (flags < 0 || ::fcntl(m_master, F_SETFL, flags | O_NONBLOCK) != 0
            || ::fcntl(m_master, F_SETFD, FD_CLOEXEC) != 0) {
            throw Error(ErrorCode::OutputUnavailable,
                        QStringLiteral("Não foi possível preparar a porta virtual: %1.")
                            .arg(systemErrorText(errno)));
        }
        makeLink();
    } catch (...) {
        ::close(m_master);
        throw;
    }

    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    m_readNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PtyOutput::readMaster);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PtyOutput::writePending);
}

PtyOutput::~PtyOutput()
{
    char target[4096];
    const ssize_t length = ::readlink(argumentBytes(m_link).constData(), target, sizeof target);
    if (length > 0 && QByteArray(target, length) == argumentBytes(m_slavePath))
        ::unlink(argumentBytes(m_link).constData());
    if (m_drainSlave >= 0)
        ::close(m_drainSlave);
    ::close(m_master);
}

void PtyOutput::makeLink()
{
    const QByteArray link = argumentBytes(m_link);
    const QByteArray target = argumentBytes(m_slavePath);
    if (::symlink(target.constData(), link.constData()) == 0)
        return;
    const int error = errno;
    struct stat existing{};
    if (error == ENOENT) {
        throw Error(ErrorCode::OutputUnavailable,
                    QStringLiteral("Não foi possível criar o link “%1”: a pasta “%2” não existe.")
                        .arg(m_link, QFileInfo(m_link).path()));
    }
    if (error != EEXIST || ::lstat(link.constData(), &existing) != 0) {
        throw Error(ErrorCode::OutputUnavailable,
                    QStringLiteral("Não foi possível criar o link “%1”: %2.")
                        .arg(m_link, systemErrorText(error)));
    }
    if (!S_ISLNK(existing.st_mode)) {
        throw Error(ErrorCode::OutputUnavailable,
                    QStringLiteral("“%1” já existe e é %2, não um link simbólico; nada foi substituído.")
                        .arg(m_link, fileKindText(fileKindOf(existing.st_mode))));
    }
    // Only a link that leads nowhere is ours to take: one left behind by a run that was
    // killed, whose terminal has gone with it. A link that leads somewhere is someone's.
    struct stat pointedTo{};
    if (::stat(link.constData(), &pointedTo) == 0) {
        const QString leadsTo = QFileInfo(m_link).symLinkTarget();
        // A terminal at the link's end is there because a program holds it: another
        // replay serving this link, most likely, which would go on where nobody reaches it.
        if (S_ISCHR(pointedTo.st_mode) && isPseudoTerminal(pointedTo.st_rdev)) {
            throw Error(ErrorCode::OutputUnavailable,
                        QStringLiteral("O link “%1” aponta para %2, um dispositivo em uso (talvez por "
                                       "outro quarvel-replay); ele não será substituído.")
                            .arg(m_link, leadsTo));
        }
        throw Error(ErrorCode::OutputUnavailable,
                    QStringLiteral("O link “%1” aponta para “%2”, que é %3; ele não será substituído.")
                        .arg(m_link, leadsTo, fileKindText(fileKindOf(pointedTo.st_mode))));
    }
    if (const int failure = errno; failure != ENOENT && failure != ENOTDIR) {
        throw Error(ErrorCode::OutputUnavailable,
                    QStringLiteral("O link “%1” não pôde ser seguido (%2); ele não será substituído.")
                        .arg(m_link, systemErrorText(failure)));
    }
    // The new link takes the old one's place in one step, so a reader never finds the
    // path missing or half made.
    const QByteArray temporary = link + ".quarvel-replay-" + QByteArray::number(::getpid());
    ::unlink(temporary.constData());
    if (::symlink(target.constData(), temporary.constData()) != 0
        || ::rename(temporary.constData(), link.constData()) != 0) {
        const int failure = errno;
        ::unlink(temporary.constData());
        throw Error(ErrorCode::OutputUnavailable,
                    QStringLiteral("Não foi possível substituir o link “%1”: %2.")
                        .arg(m_link, systemErrorText(failure)));
    }
}

void PtyOutput::watchForReader()
{
    if (!m_readerWatch) {
        m_readerWatch = new QTimer(this);
        m_readerWatch->setInterval(kReaderWatchMs);
        connect(m_readerWatch, &QTimer::timeout, this, [this] {
            if (!checkReader())
                return;
            m_readerWatch->stop();
            emit readerArrived();
        });
    }
    m_readerWatch->start();
}

bool PtyOutput::checkReader()
{
    pollfd terminal{m_master, POLLIN, 0};
    const bool hasReader = ::poll(&terminal, 1, 0) >= 0 && !(terminal.revents & POLLHUP);
    if (hasReader && !m_hasReader) {
        m_hasReader = true;
        m_readNotifier->setEnabled(true);
    } else if (!hasReader && m_hasReader) {
        readerLeft();
    }
    return m_hasReader;
}

void PtyOutput::readerLeft()
{
    m_hasReader = false;
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    m_pending.clear();
    m_written = 0;
    // What the reader left in the terminal, a line cut short among it, would reach the
    // next reader first. Only the slave side can throw its input away.
    const int slave = platform::openTerminal(m_slavePath);
    if (slave >= 0) {
        ::tcflush(slave, TCIFLUSH);
        ::close(slave);
    }
}

void PtyOutput::send(const QByteArray &wireLine)
{
    // A reader that leaves shows on the read notifier, so only the absence of one needs
    // looking into at each tick.
    if (!m_hasReader && !checkReader())
        return;
    if (!m_pending.isEmpty()) {
        // The line before is still going out: this one is skipped whole.
        writePending();
        return;
    }
    m_pending = wireLine;
    m_written = 0;
    writePending();
}

void PtyOutput::writePending()
{
    const platform::WriteResult result = platform::writeSome(m_master, QByteArrayView(m_pending).sliced(m_written));
    m_written += result.written;
    if (result.error != 0) {
        readerLeft();
        return;
    }
    if (m_written < m_pending.size()) {
        m_writeNotifier->setEnabled(true);
        return;
    }
    m_pending.clear();
    m_written = 0;
    if (m_writeNotifier->isEnabled())
        m_writeNotifier->setEnabled(false);
}

void PtyOutput::readMaster()
{
    QByteArray bytes(kReadPerWakeUp, Qt::Uninitialized);
    qsizetype taken = 0;
    bool left = false;
    while (taken < bytes.size()) {
        const ssize_t n = ::read(m_master, bytes.data() + taken, size_t(bytes.size() - taken));
        if (n > 0) {
            taken += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // EIO: the last reader closed the slave.
        left = !(n < 0 && errno == EAGAIN);
        break;
    }
    if (taken > 0) {
        bytes.truncate(taken);
        emit received(bytes);
    }
    if (left)
        readerLeft();
}

QString PtyOutput::state() const
{
    return m_hasReader ? QStringLiteral("pty %1").arg(m_link) : QStringLiteral("pty %1 (sem leitor)").arg(m_link);
}

void PtyOutput::finish()
{
    if (!checkReader())
        return;
    m_drainSlave = platform::openTerminal(m_slavePath);
    pollUntilDrained();
}

bool PtyOutput::drained() const
{
    if (!m_hasReader)
        return true;
    if (!m_pending.isEmpty())
        return false;
    if (m_drainSlave < 0)
        return true;
    // What the master wrote reaches the reader's side a moment later, by the kernel's own
    // work: a count of unread bytes taken right after the write can still say 0, and the
    // line would be lost with the master. A poll of that side first hands the bytes on.
    pollfd slave{m_drainSlave, POLLIN, 0};
    return ::poll(&slave, 1, 0) <= 0 || (slave.revents & POLLIN) == 0;
}

} // namespace quarvel
