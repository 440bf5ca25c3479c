#include "common/error.h"
#include "common/systemerror.h"
#include "serial/mscomm.h"
#include "support/devicedir.h"
#include "support/endedpid.h"
#include "support/eventloop.h"
#include "support/privatedev.h"
#include "support/ptydevice.h"
#include "support/wirelines.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QScopeGuard>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <optional>
#include <thread>
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using namespace quarvel;
using test::DeviceDir;
using test::endedPid;
using test::isSubsequence;
using test::numberedLines;
using test::PtyDevice;
using test::receivedLines;

namespace {

// A descriptor of the pseudo-terminal's slave of the test's own, as another program
// would have it; closed with the test.
struct OtherOpening
{
    explicit OtherOpening(const QString &path)
        : fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
    {
    }
    ~OtherOpening()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd;
};

// flock(operation | LOCK_NB) tried by another process on an open descriptor: 0 when it
// got the lock, otherwise its errno.
int flockFromAnotherProcess(int fd, int operation)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(::flock(fd, operation | LOCK_NB) == 0 ? 0 : errno);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A driver that refuses a setting: the terminal-settings call a given number of calls
// from now fails with EINVAL, as a USB adapter's driver does for what it cannot do. Qt
// SerialPort makes one such call per setting (speed, parity, data bits, stop bits).
std::atomic<int> g_tcsetattrUntilFailure{0};

// Another program at work as the port component removes a stale lock: once the first
// kill(pid, 0) that asks whether g_racedPid runs is answered (between the look at the lock
// and its removal), or once the first unlink() in g_racedFolder is done (right after the
// removal), as g_raceAt says, g_racerFile is renamed onto g_racedPath, or g_racedPath
// removed when there is no racer's file. All are set before g_raceArmed is.
enum class RaceAt { Check, Removal };
std::atomic<bool> g_raceArmed{false};
RaceAt g_raceAt = RaceAt::Check;
pid_t g_racedPid = 0;
QByteArray g_racedFolder;
QByteArray g_racedPath;
QByteArray g_racerFile;

void race()
{
    if (g_racerFile.isEmpty())
        ::unlink(g_racedPath.constData());
    else
        ::rename(g_racerFile.constData(), g_racedPath.constData());
}

// fchmod fails with this error number the next time, then works again.
std::atomic<int> g_fchmodFailure{0};

// Another program writes a file at a lock path as Qt SerialPort sets the line up, after
// the lock check: at the next terminal-settings call once g_plantArmed is set, a file of
// g_plantedBytes at g_plantedPath, readable by its owner only, and given to g_plantedOwner
// where that is not -1. g_plantFailed says when it could not be done.
std::atomic<bool> g_plantArmed{false};
std::atomic<bool> g_plantFailed{false};
QByteArray g_plantedPath;
QByteArray g_plantedBytes;
uid_t g_plantedOwner = uid_t(-1);

void plant()
{
    const int fd = ::open(g_plantedPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        g_plantFailed = true;
        return;
    }
    if (::write(fd, g_plantedBytes.constData(), size_t(g_plantedBytes.size())) != g_plantedBytes.size()
        || (g_plantedOwner != uid_t(-1) && ::fchown(fd, g_plantedOwner, gid_t(-1)) != 0))
        g_plantFailed = true;
    ::close(fd);
}

// Other programs that come and go at the port's lock path: after each unlink() in
// g_racedFolder, while g_relocksLeft lasts, a new lock file of g_relockBytes (an ended
// program's) is written at g_racedPath.
std::atomic<int> g_relocksLeft{0};
QByteArray g_relockBytes;

void relock()
{
    const int fd = ::open(g_racedPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        if (::write(fd, g_relockBytes.constData(), size_t(g_relockBytes.size())) != g_relockBytes.size())
            g_relocksLeft = -1;
        ::close(fd);
    }
}

// The next read() of the regular file whose inode is g_readFaultInode fails once with
// g_readFault: EINTR, a signal came first; EIO, the disk failed; or, for 0, takes only
// the first byte, as a read may.
std::atomic<ino_t> g_readFaultInode{0};
int g_readFault = 0;
// The next read() of the terminal whose device number is g_readFaultTerminal fails once
// with EINVAL, as a driver's may while the line stays up.
std::atomic<dev_t> g_readFaultTerminal{0};

// While g_driverHolds is not negative, the terminal whose device number is g_heldTerminal
// says its driver still holds that many bytes to send (TIOCOUTQ), as a UART's does; a
// pseudo-terminal always says 0.
std::atomic<int> g_driverHolds{-1};
dev_t g_heldTerminal = 0;

} // namespace

// Reached before the C library's by every call in this program, Qt's too.
extern "C" ssize_t read(int fd, void *buffer, size_t count)
{
    using Real = ssize_t (*)(int, void *, size_t);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "read"));
    if (const dev_t terminal = g_readFaultTerminal.load()) {
        struct stat node{};
        if (::fstat(fd, &node) == 0 && S_ISCHR(node.st_mode) && node.st_rdev == terminal
            && g_readFaultTerminal.exchange(0) == terminal) {
            errno = EINVAL;
            return -1;
        }
    }
    if (const ino_t inode = g_readFaultInode.load()) {
        struct stat node{};
        if (::fstat(fd, &node) == 0 && S_ISREG(node.st_mode) && node.st_ino == inode
            && g_readFaultInode.exchange(0) == inode) {
            if (g_readFault == 0)
                return real(fd, buffer, std::min<size_t>(count, 1));
            errno = g_readFault;
            return -1;
        }
    }
    return real(fd, buffer, count);
}

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept
{
    va_list arguments;
    va_start(arguments, request);
    void *argument = va_arg(arguments, void *);
    va_end(arguments);
    using Real = int (*)(int, unsigned long, ...);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "ioctl"));
    if (const int holds = g_driverHolds.load(); request == TIOCOUTQ && holds >= 0) {
        struct stat node{};
        if (::fstat(fd, &node) == 0 && S_ISCHR(node.st_mode) && node.st_rdev == g_heldTerminal) {
            *static_cast<int *>(argument) = holds;
            return 0;
        }
    }
    return real(fd, request, argument);
}

extern "C" int kill(pid_t pid, int signal) noexcept
{
    using Real = int (*)(pid_t, int);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "kill"));
    const int result = real(pid, signal);
    const int error = errno;
    if (g_raceArmed.load(std::memory_order_acquire) && g_raceAt == RaceAt::Check && signal == 0
        && pid == g_racedPid && g_raceArmed.exchange(false))
        race();
    errno = error;
    return result;
}

extern "C" int unlink(const char *path) noexcept
{
    using Real = int (*)(const char *);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "unlink"));
    const int result = real(path);
    const int error = errno;
    if (g_raceArmed.load(std::memory_order_acquire) && g_raceAt == RaceAt::Removal
        && QByteArrayView(path).startsWith(g_racedFolder) && g_raceArmed.exchange(false))
        race();
    if (g_relocksLeft.load() > 0 && QByteArrayView(path).startsWith(g_racedFolder) && g_relocksLeft.fetch_sub(1) > 0)
        relock();
    errno = error;
    return result;
}

extern "C" int fchmod(int fd, mode_t mode) noexcept
{
    using Real = int (*)(int, mode_t);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fchmod"));
    if (const int error = g_fchmodFailure.exchange(0)) {
        errno = error;
        return -1;
    }
    return real(fd, mode);
}

extern "C" int tcsetattr(int fd, int action, const termios *settings)
{
    using Real = int (*)(int, int, const termios *);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "tcsetattr"));
    if (g_plantArmed.exchange(false))
        plant();
    if (g_tcsetattrUntilFailure.load() > 0 && g_tcsetattrUntilFailure.fetch_sub(1) == 1) {
        errno = EINVAL;
        return -1;
    }
    return real(fd, action, settings);
}

class TestMSComm : public QObject
{
    Q_OBJECT

public:
    // Whether this program has /run/lock to itself, where Qt SerialPort keeps its lock
    // files, so a test may put other programs' lock files there.
    explicit TestMSComm(bool privateLocks)
        : m_privateLocks(privateLocks)
    {
    }

private:
    bool m_privateLocks = false;

    // A port component whose number 1 is the test's pseudo-terminal.
    struct Rig
    {
        PtyDevice device;
        DeviceDir dir;
        MSComm comm{ports()};
        // Each notification's CommEvent, in order.
        QList<qint16> events;

        Rig()
        {
            QObject::connect(&comm, &MSComm::OnComm, &comm, [this] { events.append(comm.CommEvent()); });
        }

        PortDirectory ports()
        {
            dir.link(QStringLiteral("ttyUSB0"), device.slavePath());
            return dir.ports();
        }
        void open()
        {
            comm.setCommPort(1);
            comm.setPortOpen(true);
        }
        // What opening port 1 was refused with; empty when it opened.
        QString openFailure()
        {
            try {
                open();
            } catch (const Error &error) {
                return error.text();
            }
            return QString();
        }
    };

    // Set in a run of this program in a user namespace whose group has no name.
    static constexpr char kNamelessGroupRun[] = "QUARVEL_TEST_NAMELESS_GROUP";

    // Runs the current test row again in another run of this program, as a user other
    // than root whose group is one /etc/group lacks (a user namespace maps it onto ours),
    // and checks that it ran there and passed.
    static void runAgainInNamelessGroup()
    {
        const QString function = QString::fromLatin1(QTest::currentTestFunction());
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        gid_t nameless = 4242;
        while (::getgrgid(nameless))
            ++nameless;
        const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();
        const QStringList map{QStringLiteral("--user"), QStringLiteral("--map-user=%1").arg(user),
                              QStringLiteral("--map-group=%1").arg(nameless)};
        QProcess trial;
        trial.start(QStringLiteral("unshare"), map + QStringList{QStringLiteral("true")});
        if (!trial.waitForFinished(30000) || trial.exitStatus() != QProcess::NormalExit || trial.exitCode() != 0) {
            const QString why = trial.error() == QProcess::FailedToStart
                ? trial.errorString()
                : QString::fromLocal8Bit(trial.readAllStandardError()).trimmed();
            QSKIP(qPrintable(QStringLiteral("no user namespace here (unshare --user): ") + why));
        }
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(kNamelessGroupRun), QStringLiteral("1"));
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QStringLiteral("unshare"),
                  map + QStringList{QCoreApplication::applicationFilePath(), function + u':' + tag});
        QVERIFY(run.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(run.readAll());
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("PASS   : TestMSComm::%1(%2)").arg(function, tag)), qPrintable(output));
    }

private slots:
    void startsClosedAt9600()
    {
        Rig rig;
        QVERIFY(!rig.comm.PortOpen());
        QCOMPARE(rig.comm.Settings(), QStringLiteral("9600,n,8,1"));
        rig.open();
        QVERIFY(rig.comm.PortOpen());
        QCOMPARE(rig.device.baudRate(), 9600);
        rig.comm.setPortOpen(false);
        QVERIFY(!rig.comm.PortOpen());
    }

    void sendsEveryByteAsItIs()
    {
        Rig rig;
        rig.open();
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        rig.comm.setOutput(all);
        rig.comm.setOutput(QByteArray());
        rig.comm.setOutput("\r\n");
        QTRY_COMPARE(rig.device.received().size(), all.size() + 2);
        QCOMPARE(rig.device.received(), all + "\r\n");
    }

    void outputOnAClosedPortFails()
    {
        Rig rig;
        try {
            rig.comm.setOutput("X\r\n");
            QFAIL("sent on a closed port");
        } catch (const Error &error) {
            QCOMPARE(error.code(), ErrorCode::PortNotOpen);
        }
    }

    void settingsReachTheLine_data()
    {
        QTest::addColumn<bool>("openFirst");
        QTest::newRow("port open: applied at once") << true;
        QTest::newRow("port closed: used at the next opening") << false;
    }
    void settingsReachTheLine()
    {
        QFETCH(bool, openFirst);
        Rig rig;
        if (openFirst)
            rig.open();
        rig.comm.setSettings(QStringLiteral("4800,n,8,1"));
        if (!openFirst)
            rig.open();
        QCOMPARE(rig.device.baudRate(), 4800);
        QCOMPARE(rig.comm.Settings(), QStringLiteral("4800,n,8,1"));

        rig.comm.setSettings(QStringLiteral("9600,n,8,1"));
        if (!openFirst) {
            rig.comm.setPortOpen(false);
            rig.comm.setSettings(QStringLiteral("4800,n,8,1"));
            rig.comm.setSettings(QStringLiteral("9600,n,8,1"));
            rig.open();
        }
        QCOMPARE(rig.device.baudRate(), 9600);
    }

    void badSettingsChangeNothing()
    {
        Rig rig;
        rig.comm.setSettings(QStringLiteral("4800,n,8,1"));
        QVERIFY_THROWS_EXCEPTION(Error, rig.comm.setSettings(QStringLiteral("4800,n,8")));
        QCOMPARE(rig.comm.Settings(), QStringLiteral("4800,n,8,1"));
        rig.open();
        QVERIFY_THROWS_EXCEPTION(Error, rig.comm.setSettings(QStringLiteral("fast")));
        QCOMPARE(rig.device.baudRate(), 4800);
        QVERIFY(rig.comm.PortOpen());
    }

    void openingFailuresSayWhy_data()
    {
        QTest::addColumn<QString>("device"); // what dev/ttyUSB0 is
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says"); // %1 is the device directory
        QTest::newRow("number past the list")
            << "pty" << 2 << int(ErrorCode::PortNotFound)
            << "A porta 2 não existe; as portas encontradas são 1 = %1/ttyUSB0.";
        QTest::newRow("zero") << "pty" << 0 << int(ErrorCode::PortNotFound)
                              << "A porta 0 não existe; as portas encontradas são 1 = %1/ttyUSB0.";
        QTest::newRow("negative") << "pty" << -1 << int(ErrorCode::PortNotFound)
                                  << "A porta -1 não existe; as portas encontradas são 1 = %1/ttyUSB0.";
        QTest::newRow("a device node gone since it was listed")
            << "gone" << 1 << int(ErrorCode::PortOpenFailed)
            << "A porta 1 (%1/ttyUSB0) não pôde ser aberta: não existe.";
        QTest::newRow("a file that is no serial port")
            << "file" << 1 << int(ErrorCode::PortOpenFailed)
            << "A porta 1 (%1/ttyUSB0) não pôde ser aberta: o dispositivo não aceita a configuração de uma porta serial.";
    }
    void openingFailuresSayWhy()
    {
        QFETCH(QString, device);
        QFETCH(int, number);
        QFETCH(int, code);
        QFETCH(QString, says);
        Rig rig;
        if (device == u"gone")
            rig.dir.link(QStringLiteral("ttyUSB0"), rig.dir.devPath() + QStringLiteral("/gone"));
        if (device == u"file") {
            QFile::remove(rig.dir.devPath() + QStringLiteral("/ttyUSB0"));
            rig.dir.addNode(QStringLiteral("ttyUSB0"));
        }
        rig.comm.setCommPort(qint16(number));
        try {
            rig.comm.setPortOpen(true);
            QFAIL("opened");
        } catch (const Error &error) {
            QCOMPARE(int(error.code()), code);
            QCOMPARE(error.text(), says.arg(rig.dir.devPath()));
        }
        QVERIFY(!rig.comm.PortOpen());
    }

    // The group of a device the user may not open is named so the user can join it: by
    // its name, or by its number where the system has none (a user's own group missing
    // from /etc/group, as in a container). The second case runs this same row again in a
    // user namespace whose group is one /etc/group lacks.
    void aPortWithoutPermissionNamesTheGroup_data()
    {
        QTest::addColumn<bool>("nameless");
        QTest::newRow("the pseudo-terminal's group, as the system names it") << false;
        QTest::newRow("a group with no name, by its number") << true;
    }
    void aPortWithoutPermissionNamesTheGroup()
    {
        QFETCH(bool, nameless);
        const bool inNamespace = qEnvironmentVariableIsSet(kNamelessGroupRun);
        if (nameless && !inNamespace) {
            runAgainInNamelessGroup();
            return;
        }
        Rig rig;
        const QByteArray slave = QFile::encodeName(rig.device.slavePath());
        if (inNamespace) {
            // The owner may give the pseudo-terminal its own group.
            QVERIFY(::chown(slave.constData(), uid_t(-1), ::getegid()) == 0);
            QVERIFY2(!::getgrgid(::getegid()), "the namespace's group has a name");
        }
        struct stat before{};
        QVERIFY(::stat(slave.constData(), &before) == 0);
        const group *entry = ::getgrgid(before.st_gid);
        const QString groupName = entry ? QString::fromLocal8Bit(entry->gr_name) : QString::number(before.st_gid);
        const bool root = ::geteuid() == 0;
        // Root opens anything: look at the port as nobody, through a device directory
        // nobody may walk. Anyone else is refused their own pseudo-terminal by its mode.
        if (root) {
            ::chmod(QFile::encodeName(QFileInfo(rig.dir.devPath()).path()).constData(), 0755);
            QVERIFY(::seteuid(65534) == 0);
        } else {
            ::chmod(slave.constData(), 0);
        }
        const QString text = rig.openFailure();
        if (root)
            QVERIFY(::seteuid(0) == 0);
        else
            ::chmod(slave.constData(), before.st_mode & 07777);

        QVERIFY(!rig.comm.PortOpen());
        QCOMPARE(text, QStringLiteral("A porta 1 (%1/ttyUSB0) não pôde ser aberta: sem permissão de acesso; o "
                                      "usuário precisa estar no grupo %2.")
                           .arg(rig.dir.devPath(), groupName));
    }

    void aPortAnotherProgramHoldsIsBusy_data()
    {
        QTest::addColumn<QString>("holder");
        // What kept an earlier opening of the same component from the port: "lock", a
        // running program's lock file that named it; "fifo", a FIFO at the lock's path.
        QTest::addColumn<QString>("earlier");
        QTest::newRow("held with flock(LOCK_EX)") << "flock" << "";
        QTest::newRow("held with flock(LOCK_SH)") << "shared flock" << "";
        QTest::newRow("held in exclusive mode (TIOCEXCL)") << "exclusive" << "";
        QTest::newRow("held by another port component") << "component" << "";
        QTest::newRow("held with flock(LOCK_EX), after a lock file that named its holder") << "flock" << "lock";
        QTest::newRow("held with flock(LOCK_EX), after a FIFO at the lock's path") << "flock" << "fifo";
    }
    void aPortAnotherProgramHoldsIsBusy()
    {
        QFETCH(QString, holder);
        QFETCH(QString, earlier);
        Rig rig;
        // The earlier refusal's holder and reason are its own, never this one's.
        if (!earlier.isEmpty()) {
            const QString lockPath = rig.dir.lockPath() + QStringLiteral("/LCK..ttyUSB0");
            if (earlier == u"lock") {
                QFile lock(lockPath);
                QVERIFY(lock.open(QIODevice::WriteOnly));
                lock.write(QByteArray::number(QCoreApplication::applicationPid()) + " minicom root\n");
            } else {
                QVERIFY(::mkfifo(QFile::encodeName(lockPath).constData(), 0644) == 0);
            }
            rig.comm.setCommPort(1);
            QVERIFY_THROWS_EXCEPTION(Error, rig.comm.setPortOpen(true));
            QVERIFY(QFile::remove(lockPath));
        }
        std::optional<OtherOpening> other;
        std::optional<MSComm> component;
        if (holder == u"component") {
            component.emplace(rig.dir.ports());
            component->setCommPort(1);
            component->setPortOpen(true);
        } else {
            other.emplace(rig.device.slavePath());
            QVERIFY(other->fd >= 0);
            if (holder == u"flock")
                QVERIFY(::flock(other->fd, LOCK_EX | LOCK_NB) == 0);
            else if (holder == u"shared flock")
                QVERIFY(::flock(other->fd, LOCK_SH | LOCK_NB) == 0);
            else
                QVERIFY(::ioctl(other->fd, TIOCEXCL) == 0);
        }

        rig.comm.setCommPort(1);
        try {
            rig.comm.setPortOpen(true);
            QFAIL("opened a port another program holds");
        } catch (const Error &error) {
            QCOMPARE(error.code(), ErrorCode::PortOpenFailed);
            QCOMPARE(error.text(),
                     QStringLiteral("A porta 1 (%1/ttyUSB0) está em uso por outro programa.").arg(rig.dir.devPath()));
        }
        QVERIFY(!rig.comm.PortOpen());
        QCOMPARE(rig.device.received(), QByteArray());

        // Once the other program lets go, the port opens.
        if (other)
            ::ioctl(other->fd, TIOCNXCL);
        other.reset();
        component.reset();
        rig.comm.setPortOpen(true);
        QVERIFY(rig.comm.PortOpen());
    }

    void otherProgramsSeeThePortHeld()
    {
        Rig rig;
        // Open before quarvel opens it, as a program that only waits for the lock would be.
        OtherOpening other(rig.device.slavePath());
        QVERIFY(other.fd >= 0);
        rig.open();
        QCOMPARE(flockFromAnotherProcess(other.fd, LOCK_EX), EWOULDBLOCK);
        QCOMPARE(flockFromAnotherProcess(other.fd, LOCK_SH), EWOULDBLOCK);
        rig.comm.setPortOpen(false);
        QCOMPARE(flockFromAnotherProcess(other.fd, LOCK_EX), 0);
    }

    void lockFilesOfRunningProgramsAreHonoured_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("runs"); // the pid in the lock file
        QTest::addColumn<bool>("old"); // an hour old: Qt SerialPort takes 30 s for stale
        // "qt": the name Qt SerialPort gives the path as given; "node": the name it gives the
        // node that path leads to (/dev/pts/N as LCK..pts_N); "device": LCK..ttyUSB0.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("init"); // the pid is 1, which always runs
        for (const char *form : {"uucp", "minicom", "qt", "binary", "empty"}) {
            for (const bool runs : {true, false}) {
                // An empty file names no process: it may be one another program is
                // writing this instant.
                if (!runs && qstrcmp(form, "empty") == 0)
                    continue;
                for (const bool old : {false, true}) {
                    for (const bool qtName : {true, false}) {
                        QTest::addRow("%s, %s, %s, %s", form, runs ? "running" : "ended", old ? "old" : "fresh",
                                      qtName ? "Qt's name" : "device name")
                            << QString::fromLatin1(form) << runs << old << QString::fromLatin1(qtName ? "qt" : "device")
                            << false;
                    }
                }
            }
        }
        QTest::newRow("qt, running, fresh, Qt's name of the node") << "qt" << true << false << "node" << false;
        QTest::newRow("uucp, ended, old, Qt's name of the node") << "uucp" << false << true << "node" << false;
        QTest::newRow("uucp, pid 1, old, device name") << "uucp" << true << true << "device" << true;
    }
    void lockFilesOfRunningProgramsAreHonoured()
    {
        QFETCH(QString, form);
        QFETCH(bool, runs);
        QFETCH(bool, old);
        QFETCH(QString, name);
        QFETCH(bool, init);
        if (!m_privateLocks)
            QSKIP("needs root and a /run/lock of its own, where Qt SerialPort writes");

        PtyDevice device;
        DeviceDir dir;
        const QString path = dir.link(QStringLiteral("ttyUSB0"), device.slavePath());
        MSComm comm(PortDirectory({dir.devPath(), dir.sysPath(), SystemPaths().locks}));
        comm.setCommPort(1);

        QProcess holder;
        if (runs && !init) {
            holder.start(QStringLiteral("sleep"), {QStringLiteral("600")});
            QVERIFY(holder.waitForStarted());
        }
        const qint64 pid = init ? 1 : runs ? holder.processId() : endedPid();
        const auto cleanup = qScopeGuard([&] {
            holder.kill();
            holder.waitForFinished();
        });
        QByteArray bytes;
        QString named;
        if (form == u"uucp") {
            bytes = QByteArray::number(pid).rightJustified(10, ' ') + '\n';
        } else if (form == u"minicom") {
            bytes = QByteArray::number(pid).rightJustified(10, ' ') + " minicom root\n";
            named = QStringLiteral("minicom, ");
        } else if (form == u"qt") {
            bytes = QByteArray::number(pid) + "\ncutecom\n" + QSysInfo::machineHostName().toUtf8() + '\n';
            named = QStringLiteral("cutecom, ");
        } else if (form == u"binary") {
            bytes.resize(4);
            qToUnaligned(qint32(pid), bytes.data());
        }
        // Qt SerialPort names the lock after the path below /dev, '/' as '_'.
        // Opened through the node the link leads to, /dev/pts/N, it names the lock LCK..pts_N.
        const QString qtLock = QStringLiteral("/run/lock/LCK..") + QString(path).replace(u'/', u'_');
        const QString node = QFileInfo(path).canonicalFilePath();
        QVERIFY2(node.startsWith(u"/dev/pts/"), qPrintable(node));
        const QString lockPath = name == u"qt"     ? qtLock
                                 : name == u"node" ? QStringLiteral("/run/lock/LCK..pts_") + QFileInfo(node).fileName()
                                                   : QStringLiteral("/run/lock/LCK..ttyUSB0");
        QFile lock(lockPath);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // The test's own lock file goes with it, so the rows after it meet none.
        const auto removeLock = qScopeGuard([&] { QFile::remove(lockPath); });
        lock.write(bytes);
        const QDateTime written = QDateTime::currentDateTimeUtc().addSecs(old ? -3600 : 0);
        QVERIFY(lock.setFileTime(written, QFileDevice::FileModificationTime));
        lock.close();
        const auto modified = [&] { return QFileInfo(lockPath).lastModified().toUTC(); };
        const QDateTime mtime = modified();

        if (runs) {
            try {
                comm.setPortOpen(true);
                QFAIL("opened a port another running program holds by a lock file");
            } catch (const Error &error) {
                QCOMPARE(error.code(), ErrorCode::PortOpenFailed);
                QCOMPARE(error.text(), form == u"empty"
                                           ? QStringLiteral("A porta 1 (%1) está em uso por outro programa.").arg(path)
                                           : QStringLiteral("A porta 1 (%1) está em uso por outro programa (%2processo %3).")
                                                 .arg(path, named)
                                                 .arg(pid));
            }
            QVERIFY(!comm.PortOpen());
            // The other program's lock stays exactly as it wrote it.
            QVERIFY(lock.open(QIODevice::ReadOnly));
            QCOMPARE(lock.readAll(), bytes);
            lock.close();
            QCOMPARE(modified(), mtime);
            return;
        }

        // The program is gone: its lock is stale, cleared as serial programs clear it,
        // and quarvel's own takes its place where Qt SerialPort writes, readable by
        // all whatever the user's umask.
        const mode_t umask = ::umask(077);
        comm.setPortOpen(true);
        ::umask(umask);
        QVERIFY(comm.PortOpen());
        if (name != u"qt")
            QVERIFY(!QFile::exists(lockPath));
        QFile own(qtLock);
        QVERIFY(own.open(QIODevice::ReadOnly));
        // Readable by every serial program: the pid first, in decimal, on a line of its own.
        QCOMPARE(own.readLine(), QByteArray::number(QCoreApplication::applicationPid()) + '\n');
        QVERIFY(own.permissions() & QFileDevice::ReadOther);
        comm.setPortOpen(false);
        QVERIFY(!QFile::exists(qtLock));
    }

    void aLockFileIsReadWhateverThePidsWidth_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // %1 is this program's own pid, which runs
        QTest::addColumn<bool>("named"); // the message names this program as the holder
        QTest::newRow("11 digits, zero-padded") << QByteArray("%1\n") << true;
        QTest::newRow("20 digits, zero-padded, with minicom's names") << QByteArray("%1 minicom root\n") << true;
        QTest::newRow("a number larger than any pid") << QByteArray("99999999999\n") << false;
        QTest::newRow("a number past 64 bits") << QByteArray("123456789012345678901234567890\n") << false;
        QTest::newRow("pid 0") << QByteArray("         0\n") << false;
        QTest::newRow("no number") << QByteArray("minicom\n") << false;
    }
    void aLockFileIsReadWhateverThePidsWidth()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, named);
        Rig rig;
        const qint64 pid = QCoreApplication::applicationPid();
        const int width = QTest::currentDataTag()[0] == '2' ? 20 : 11;
        bytes.replace("%1", QByteArray::number(pid).rightJustified(width, '0'));
        const QString lockPath = rig.dir.lockPath() + QStringLiteral("/LCK..ttyUSB0");
        QFile lock(lockPath);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(bytes);
        lock.close();

        rig.comm.setCommPort(1);
        try {
            rig.comm.setPortOpen(true);
            QFAIL("opened a port whose lock file names no ended program");
        } catch (const Error &error) {
            const QString holder = bytes.contains("minicom ") ? QStringLiteral("minicom, processo %1") : QStringLiteral("processo %1");
            QCOMPARE(error.text(), named ? QStringLiteral("A porta 1 (%1/ttyUSB0) está em uso por outro programa (%2).")
                                               .arg(rig.dir.devPath(), holder.arg(pid))
                                         : QStringLiteral("A porta 1 (%1/ttyUSB0) está em uso por outro programa.")
                                               .arg(rig.dir.devPath()));
        }
        QVERIFY(!rig.comm.PortOpen());
        QVERIFY(lock.open(QIODevice::ReadOnly));
        QCOMPARE(lock.readAll(), bytes);
    }

    // A read of a lock file that takes only part of it, or that a signal interrupts, goes
    // on; one that fails keeps the port closed, naming the file and why.
    void aLockFileReadThatIsInterruptedOrFails_data()
    {
        QTest::addColumn<int>("fault"); // 0: the read takes only the first byte
        QTest::newRow("read in pieces") << 0;
        QTest::newRow("interrupted by a signal") << EINTR;
        QTest::newRow("failed by the disk") << EIO;
    }
    void aLockFileReadThatIsInterruptedOrFails()
    {
        QFETCH(int, fault);
        Rig rig;
        const qint64 pid = QCoreApplication::applicationPid();
        const QString lockPath = rig.dir.lockPath() + QStringLiteral("/LCK..ttyUSB0");
        const QByteArray bytes = QByteArray::number(pid) + " minicom root\n";
        QFile lock(lockPath);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(bytes);
        lock.close();
        struct stat node{};
        QVERIFY(::stat(QFile::encodeName(lockPath).constData(), &node) == 0);
        g_readFault = fault;
        g_readFaultInode = node.st_ino;
        const auto disarm = qScopeGuard([] { g_readFaultInode = 0; });

        const QString text = rig.openFailure();
        QCOMPARE(g_readFaultInode.load(), ino_t(0));
        QVERIFY(!rig.comm.PortOpen());
        QCOMPARE(text, fault != EIO
                           ? QStringLiteral("A porta 1 (%1/ttyUSB0) está em uso por outro programa (minicom, processo %2).")
                                 .arg(rig.dir.devPath())
                                 .arg(pid)
                           : QStringLiteral("A porta 1 (%1/ttyUSB0) não pôde ser aberta: o arquivo de bloqueio (lock) %2 "
                                            "não pôde ser lido: %3.")
                                 .arg(rig.dir.devPath(), lockPath, systemErrorText(EIO)));
        QVERIFY(lock.open(QIODevice::ReadOnly));
        QCOMPARE(lock.readAll(), bytes);
    }

    // A lock file the user may not read, or an ended program's lock in a folder the user
    // may not write, keeps the port closed with the file and the reason named, and the
    // file stays. Root may do both: it looks at the port as nobody, the port and the
    // folders open to all but the lock folder, which stays root's.
    void aLockFileTheUserCannotHandleKeepsThePortClosed_data()
    {
        QTest::addColumn<bool>("readable"); // else: it may not be read
        QTest::addColumn<QString>("says"); // %1 is the lock file, %2 the ended program's pid
        QTest::newRow("another user's lock file")
            << false << "o arquivo de bloqueio (lock) %1 não pôde ser lido: sem permissão de acesso";
        QTest::newRow("an ended program's lock in a folder the user may not write")
            << true
            << "o arquivo de bloqueio (lock) %1 é de um programa que já terminou (processo %2), mas não pôde ser "
               "removido: sem permissão de acesso";
    }
    void aLockFileTheUserCannotHandleKeepsThePortClosed()
    {
        QFETCH(bool, readable);
        QFETCH(QString, says);
        Rig rig;
        const qint64 ended = endedPid();
        const QString lockPath = rig.dir.lockPath() + QStringLiteral("/LCK..ttyUSB0");
        const QByteArray bytes = QByteArray::number(ended).rightJustified(10, ' ') + '\n';
        QFile lock(lockPath);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(bytes);
        lock.close();
        QVERIFY(lock.setPermissions(readable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther
                                             : QFile::ReadOwner | QFile::WriteOwner));

        const bool root = ::geteuid() == 0;
        const QByteArray slave = QFile::encodeName(rig.device.slavePath());
        const QByteArray locks = QFile::encodeName(rig.dir.lockPath());
        struct stat before{};
        QVERIFY(::stat(slave.constData(), &before) == 0);
        if (root) {
            QVERIFY(::chmod(QFile::encodeName(QFileInfo(rig.dir.devPath()).path()).constData(), 0755) == 0);
            QVERIFY(::chmod(slave.constData(), 0666) == 0);
            QVERIFY(::seteuid(65534) == 0);
        } else if (readable) {
            QVERIFY(::chmod(locks.constData(), 0555) == 0);
        } else {
            QVERIFY(lock.setPermissions({}));
        }
        const QString text = rig.openFailure();
        if (root) {
            QVERIFY(::seteuid(0) == 0);
            ::chmod(slave.constData(), before.st_mode & 07777);
        } else {
            ::chmod(locks.constData(), 0755);
            lock.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }

        QVERIFY(!rig.comm.PortOpen());
        QCOMPARE(text, QStringLiteral("A porta 1 (%1/ttyUSB0) não pôde ser aberta: %2.")
                           .arg(rig.dir.devPath(), says.replace(QStringLiteral("%1"), lockPath)
                                                       .replace(QStringLiteral("%2"), QString::number(ended))));
        QVERIFY(lock.open(QIODevice::ReadOnly));
        QCOMPARE(lock.readAll(), bytes);
        QCOMPARE(QDir(rig.dir.lockPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("LCK..ttyUSB0")});
    }

    void aStaleLockChangedAsItIsRemovedIsLookedAtAgain_data()
    {
        QTest::addColumn<bool>("racerLocks"); // the other program writes a lock of its own; else it only removes
        QTest::addColumn<bool>("afterRemoval"); // it does so right after the removal; else just before
        QTest::newRow("replaced by a running program's lock before its removal") << true << false;
        QTest::newRow("removed by another program before its removal") << false << false;
        QTest::newRow("a running program's lock written right after its removal") << true << true;
    }
    void aStaleLockChangedAsItIsRemovedIsLookedAtAgain()
    {
        QFETCH(bool, racerLocks);
        QFETCH(bool, afterRemoval);
        Rig rig;
        const QDir locks(rig.dir.lockPath());
        const QString lockPath = locks.filePath(QStringLiteral("LCK..ttyUSB0"));
        const qint64 ended = endedPid();
        QFile stale(lockPath);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray::number(ended).rightJustified(10, ' ') + '\n');
        stale.close();
        // The racer's lock is written beside it, and takes its place in one step.
        const QString racerPath = locks.filePath(QStringLiteral("racer"));
        const QByteArray racer = QByteArray::number(QCoreApplication::applicationPid()).rightJustified(10, ' ') + " racer root\n";
        if (racerLocks) {
            QFile file(racerPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(racer);
        }
        struct stat racerNode{};
        QVERIFY(!racerLocks || ::stat(QFile::encodeName(racerPath).constData(), &racerNode) == 0);

        g_raceAt = afterRemoval ? RaceAt::Removal : RaceAt::Check;
        g_racedPid = pid_t(ended);
        g_racedFolder = QFile::encodeName(locks.path() + u'/');
        g_racedPath = QFile::encodeName(lockPath);
        g_racerFile = racerLocks ? QFile::encodeName(racerPath) : QByteArray();
        g_raceArmed.store(true, std::memory_order_release);
        const auto disarm = qScopeGuard([] { g_raceArmed = false; });
        rig.comm.setCommPort(1);
        if (racerLocks) {
            try {
                rig.comm.setPortOpen(true);
                QFAIL("opened a port whose lock another running program wrote");
            } catch (const Error &error) {
                QCOMPARE(error.text(), QStringLiteral("A porta 1 (%1/ttyUSB0) está em uso por outro programa (racer, "
                                                      "processo %2).")
                                           .arg(rig.dir.devPath())
                                           .arg(QCoreApplication::applicationPid()));
            }
        } else {
            rig.comm.setPortOpen(true);
            QVERIFY(rig.comm.PortOpen());
        }
        // The race did happen, after the look at the stale lock.
        QVERIFY(!g_raceArmed.load());
        // The racer's lock stays as it wrote it, the very file, and nothing else is left.
        const QStringList left = locks.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (!racerLocks) {
            QCOMPARE(left, QStringList());
            return;
        }
        QCOMPARE(left, QStringList{QStringLiteral("LCK..ttyUSB0")});
        struct stat now{};
        QVERIFY(::stat(QFile::encodeName(lockPath).constData(), &now) == 0);
        QCOMPARE(now.st_ino, racerNode.st_ino);
        QVERIFY(stale.open(QIODevice::ReadOnly));
        QCOMPARE(stale.readAll(), racer);
    }

    // Each time a stale lock is removed another ended program's takes its place: the
    // path is looked at again, but a path that changed at each of four looks is taken
    // for a held port.
    void aLockPathThatKeepsChangingIsTakenForAHeldPort_data()
    {
        QTest::addColumn<int>("stale"); // ended programs' locks met one after the other
        QTest::newRow("three ended programs' locks, one after the other") << 3;
        QTest::newRow("four ended programs' locks, one after the other") << 4;
    }
    void aLockPathThatKeepsChangingIsTakenForAHeldPort()
    {
        QFETCH(int, stale);
        Rig rig;
        const QDir locks(rig.dir.lockPath());
        const QString lockPath = locks.filePath(QStringLiteral("LCK..ttyUSB0"));
        g_relockBytes = QByteArray::number(endedPid()).rightJustified(10, ' ') + '\n';
        QFile lock(lockPath);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(g_relockBytes);
        lock.close();
        g_racedFolder = QFile::encodeName(locks.path() + u'/');
        g_racedPath = QFile::encodeName(lockPath);
        g_relocksLeft = stale - 1;
        const auto disarm = qScopeGuard([] { g_relocksLeft = 0; });

        const QString text = rig.openFailure();
        // Every one of them was met and removed.
        QCOMPARE(g_relocksLeft.load(), 0);
        QCOMPARE(locks.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
        if (stale < 4) {
            QCOMPARE(text, QString());
            QVERIFY(rig.comm.PortOpen());
            return;
        }
        QCOMPARE(text, QStringLiteral("A porta 1 (%1/ttyUSB0) está em uso por outro programa.").arg(rig.dir.devPath()));
        QVERIFY(!rig.comm.PortOpen());
    }

    void aPortThatFailsToOpenAfterItsLockIsTakenIsLeftFree_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("says"); // %1 is the port's path, %2 Qt SerialPort's lock file
        QTest::newRow("the driver refuses the line settings")
            << "settings" << "A porta 1 (%1) não pôde ser aberta: o dispositivo não aceita a configuração de uma porta serial.";
        QTest::newRow("quarvel's own lock file cannot be made readable")
            << "share"
            << "A porta 1 (%1) não pôde ser aberta: não foi possível deixar o arquivo de bloqueio (lock) %2 legível "
               "para os outros programas: sem permissão de acesso.";
    }
    void aPortThatFailsToOpenAfterItsLockIsTakenIsLeftFree()
    {
        QFETCH(QString, failure);
        QFETCH(QString, says);
        if (!m_privateLocks)
            QSKIP("needs root and a /run/lock of its own, where Qt SerialPort writes");
        PtyDevice device;
        DeviceDir dir;
        const QString path = dir.link(QStringLiteral("ttyUSB0"), device.slavePath());
        MSComm comm(PortDirectory({dir.devPath(), dir.sysPath(), SystemPaths().locks}));
        comm.setCommPort(1);
        const QString qtLock = QStringLiteral("/run/lock/LCK..") + QString(path).replace(u'/', u'_');

        if (failure == u"settings")
            g_tcsetattrUntilFailure = 1;
        else
            g_fchmodFailure = EPERM;
        const auto disarm = qScopeGuard([] {
            g_tcsetattrUntilFailure = 0;
            g_fchmodFailure = 0;
        });
        try {
            comm.setPortOpen(true);
            QFAIL("opened");
        } catch (const Error &error) {
            QCOMPARE(error.code(), ErrorCode::PortOpenFailed);
            QCOMPARE(error.text(), says.replace(QStringLiteral("%2"), qtLock).arg(path));
        }
        QVERIFY(!comm.PortOpen());
        // No lock is left behind, nor the exclusive mode the opening set, which outlives
        // its descriptor while the device is open elsewhere: another program takes the
        // port at once.
        {
            const OtherOpening other(device.slavePath());
            QVERIFY(other.fd >= 0);
            int exclusive = -1;
            QVERIFY(::ioctl(other.fd, TIOCGEXCL, &exclusive) == 0);
            QCOMPARE(exclusive, 0);
            QCOMPARE(flockFromAnotherProcess(other.fd, LOCK_EX), 0);
        }
        QVERIFY(!QFile::exists(qtLock));
        comm.setPortOpen(true);
        QVERIFY(comm.PortOpen());
    }

    // What another program writes at a lock path as the port opens is not quarvel's own
    // lock file, even when it is the same user's, or starts with quarvel's pid: it stays
    // exactly as it was written.
    void aFileWrittenAtALockPathAsThePortOpensStaysAsItIs_data()
    {
        QTest::addColumn<bool>("otherUser"); // nobody's; else this user's
        QTest::addColumn<QByteArray>("bytes"); // %1 is this program's pid
        QTest::newRow("another user's file that starts with quarvel's pid") << true << QByteArray("%1\n");
        QTest::newRow("a lock file of another program of the same user") << false << QByteArray("         1 minicom root\n");
    }
    void aFileWrittenAtALockPathAsThePortOpensStaysAsItIs()
    {
        QFETCH(bool, otherUser);
        QFETCH(QByteArray, bytes);
        if (otherUser && ::geteuid() != 0)
            QSKIP("needs root, to give the file to another user");
        Rig rig;
        const QString path = rig.dir.lockPath() + QStringLiteral("/LCK..ttyUSB0");
        g_plantedPath = QFile::encodeName(path);
        g_plantedBytes = bytes.replace("%1", QByteArray::number(QCoreApplication::applicationPid()));
        g_plantedOwner = otherUser ? uid_t(65534) : uid_t(-1);
        g_plantFailed = false;
        g_plantArmed = true;
        const auto disarm = qScopeGuard([] { g_plantArmed = false; });
        rig.open();
        QVERIFY(rig.comm.PortOpen());
        QVERIFY(!g_plantArmed);
        QVERIFY(!g_plantFailed);

        struct stat planted{};
        QVERIFY(::stat(g_plantedPath.constData(), &planted) == 0);
        QCOMPARE(planted.st_uid, otherUser ? uid_t(65534) : ::geteuid());
        QCOMPARE(planted.st_mode & 07777, mode_t(0600));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), g_plantedBytes);
    }

    void aPulledCableIsReportedOnceAndClosesThePort()
    {
        Rig rig;
        rig.open();
        rig.device.closeMaster();

        QTRY_VERIFY(rig.events.contains(MSComm::kEvDeviceFailed));
        QVERIFY(!rig.comm.PortOpen());
        // A storm of errors, if the port were left open, would show here.
        test::runEventLoopPasses();
        QCOMPARE(rig.events.count(MSComm::kEvDeviceFailed), 1);
        QCOMPARE(rig.comm.failureText(),
                 QStringLiteral("a comunicação com a porta 1 (%1/ttyUSB0) falhou: o dispositivo foi desconectado ou "
                                "deixou de responder")
                     .arg(rig.dir.devPath()));

        // The device plugged back in at the same place opens again.
        PtyDevice replugged;
        rig.dir.link(QStringLiteral("ttyUSB0"), replugged.slavePath());
        rig.comm.setPortOpen(true);
        rig.comm.setOutput("again\r\n");
        QTRY_COMPARE(replugged.received(), QByteArray("again\r\n"));
    }

    // A read that fails while the line stays up is no pulled cable: the port stays open
    // and what the device sends arrives.
    void aFailedReadOfALineStillUpChangesNothing()
    {
        Rig rig;
        rig.open();
        struct stat node{};
        QVERIFY(::stat(QFile::encodeName(rig.device.slavePath()).constData(), &node) == 0);
        g_readFaultTerminal = node.st_rdev;
        const auto disarm = qScopeGuard([] { g_readFaultTerminal = 0; });
        rig.device.write("$PING\r\n");

        QTRY_VERIFY(!rig.events.isEmpty());
        QCOMPARE(g_readFaultTerminal.load(), dev_t(0));
        QCOMPARE(rig.comm.Input(), QByteArray("$PING\r\n"));
        test::runEventLoopPasses();
        QCOMPARE(rig.events, QList<qint16>{MSComm::kEvReceive});
        QVERIFY(rig.comm.PortOpen());
    }

    void aTickBetweenAFailureAndItsReportRaisesNothing()
    {
        Rig rig;
        rig.open();
        rig.device.closeMaster();
        // This write finds the line gone and closes the port; the report waits for the
        // event loop, and the next tick falls in between.
        rig.comm.setOutput("lost\r\n");
        QVERIFY(!rig.comm.PortOpen());
        rig.comm.setOutput("in the gap\r\n");

        QTRY_VERIFY(rig.events.contains(MSComm::kEvDeviceFailed));
        test::runEventLoopPasses();
        QCOMPARE(rig.events, QList<qint16>{MSComm::kEvDeviceFailed});
        QVERIFY(rig.comm.failureText().contains(QStringLiteral("falha de entrada e saída")));
        // Once reported, output to the closed port is the caller's mistake again.
        QVERIFY_THROWS_EXCEPTION(Error, rig.comm.setOutput("late\r\n"));
    }

    void anEarlierOpeningsFailureIsNotReportedAfterANewOne()
    {
        Rig rig;
        rig.open();
        rig.device.closeMaster();
        // The write finds the line gone; before its report comes, the device is back
        // and the port opens again.
        rig.comm.setOutput("lost\r\n");
        QVERIFY(!rig.comm.PortOpen());
        PtyDevice replugged;
        rig.dir.link(QStringLiteral("ttyUSB0"), replugged.slavePath());
        rig.open();

        test::runEventLoopPasses();
        QVERIFY(rig.events.isEmpty());
        QVERIFY(rig.comm.PortOpen());
        rig.comm.setOutput("again\r\n");
        QTRY_COMPARE(replugged.received(), QByteArray("again\r\n"));
    }

    void aRefusedSpeedLeavesTheLineAsItWas()
    {
        Rig rig;
        rig.open();
        // The driver takes the speed, then refuses the parity.
        g_tcsetattrUntilFailure = 2;
        try {
            rig.comm.setSettings(QStringLiteral("4800,n,8,1"));
            QFAIL("a refused setting was taken");
        } catch (const Error &error) {
            QCOMPARE(error.code(), ErrorCode::SettingsRejected);
            QCOMPARE(error.text(), QStringLiteral("a porta 1 (%1/ttyUSB0) recusou a configuração 4800,n,8,1: o "
                                                  "dispositivo não aceita a configuração de uma porta serial.")
                                       .arg(rig.dir.devPath()));
        }
        g_tcsetattrUntilFailure = 0;
        QCOMPARE(rig.device.baudRate(), 9600);
        QCOMPARE(rig.comm.Settings(), QStringLiteral("9600,n,8,1"));
        QVERIFY(rig.comm.PortOpen());
        rig.comm.setOutput("still\r\n");
        QTRY_COMPARE(rig.device.received(), QByteArray("still\r\n"));
    }

    void aSlowDeviceGetsWholeLinesOnly_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<int>("length"); // of a stored line, without CR LF
        QTest::addColumn<int>("ticks");
        QTest::addColumn<int>("takesPerTick"); // bytes the device reads in a second; 0: it stalls
        // What may wait to go out: two seconds of the line, or one whole line if longer.
        QTest::addColumn<int>("room");
        // More piles up than any pseudo-terminal holds (64 KiB and some), so lines must
        // be skipped; a short stall may fit in the pseudo-terminal's own buffer.
        QTest::addColumn<bool>("overflows");

        QTest::newRow("1 KiB lines, device stalled for 20 ticks") << "9600,n,8,1" << 1024 << 20 << 0 << 1920 << false;
        QTest::newRow("1 KiB lines, device stalled for 200 ticks") << "9600,n,8,1" << 1024 << 200 << 0 << 1920 << true;
        QTest::newRow("1 KiB lines at 4800, device stalled for 200 ticks")
            << "4800,n,8,1" << 1024 << 200 << 0 << 1026 << true;
        QTest::newRow("60-byte lines, device stalled for 1500 ticks")
            << "9600,n,8,1" << 60 << 1500 << 0 << 1920 << true;
        QTest::newRow("60-byte lines at 4800, device stalled for 1500 ticks")
            << "4800,n,8,1" << 60 << 1500 << 0 << 960 << true;
        QTest::newRow("1 KiB lines at 4800, device reading 480 B/s")
            << "4800,n,8,1" << 1024 << 300 << 480 << 1026 << true;
        QTest::newRow("60-byte lines, device reading 24 B/s") << "9600,n,8,1" << 60 << 2500 << 24 << 1920 << true;
    }
    void aSlowDeviceGetsWholeLinesOnly()
    {
        QFETCH(QString, settings);
        QFETCH(int, length);
        QFETCH(int, ticks);
        QFETCH(int, takesPerTick);
        QFETCH(int, room);
        QFETCH(bool, overflows);

        Rig rig;
        rig.comm.setSettings(settings);
        rig.open();
        rig.device.setReading(false);

        const QList<QByteArray> store = numberedLines(200, length);
        QList<QByteArray> sent;
        for (int tick = 0; tick < ticks; ++tick) {
            sent.append(store.at(tick % store.size()));
            rig.comm.setOutput(sent.last() + "\r\n");
            QVERIFY2(rig.comm.OutBufferCount() <= room, qPrintable(QString::number(rig.comm.OutBufferCount())));
            // Between ticks the component sends as the line makes room, and the device
            // takes what it takes in a second.
            QCoreApplication::processEvents();
            rig.device.readAtMost(takesPerTick);
            QCoreApplication::processEvents();
        }
        QVERIFY(rig.comm.PortOpen());
        QVERIFY(!rig.events.contains(MSComm::kEvDeviceFailed));

        // The device reads again: what waited drains, and the next line arrives whole.
        rig.device.setReading(true);
        QTRY_COMPARE_WITH_TIMEOUT(rig.comm.OutBufferCount(), 0, 60000);
        sent.append("$END");
        rig.comm.setOutput("$END\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(rig.device.received().endsWith("$END\r\n"), 60000);

        const QList<QByteArray> got = receivedLines(rig.device.received());
        QVERIFY2(isSubsequence(got, sent), "a line arrived torn, glued, or out of the cycle's order");
        // Every line the component took went out, so a line is missing exactly when one
        // was skipped; the user hears of it once.
        const bool skipped = got.size() < sent.size();
        QCOMPARE(rig.events.count(MSComm::kEvTransmitFull), skipped ? 1 : 0);
        if (skipped) {
            QVERIFY(rig.comm.transmitFullText().startsWith(
                QStringLiteral("O dispositivo na porta 1 (%1/ttyUSB0) não recebe as linhas").arg(rig.dir.devPath())));
        }
        QVERIFY(skipped || !overflows);
        QVERIFY(rig.comm.PortOpen());
    }

    void aStopKeepsTheRestOfATornLineForTheSameDeviceOnly_data()
    {
        QTest::addColumn<QString>("reopened"); // what the next opening opens
        QTest::newRow("the same device, by its number") << "same";
        QTest::newRow("the same device, by another path") << "path";
        QTest::newRow("another device plugged in at the path") << "other";
    }
    void aStopKeepsTheRestOfATornLineForTheSameDeviceOnly()
    {
        QFETCH(QString, reopened);
        Rig rig;
        rig.open();
        rig.device.setReading(false);
        const QByteArray line = numberedLines(1, 1024).first() + "\r\n";
        // Two seconds of 9600 bit/s: a line is taken while at most 1920 - 1026 B wait.
        constexpr qint64 kRoom = 1920;
        const auto waiting = [&] { return rig.comm.OutBufferCount(); };
        // Fill the line until one has gone out in part with a whole one queued behind
        // it; where the fill stalls on a torn line too long to queue another behind,
        // the device takes a few bytes.
        int taken = 0;
        for (int tick = 0; tick < 5000 && !(waiting() > line.size() && waiting() % line.size() != 0); ++tick) {
            if (waiting() + line.size() <= kRoom)
                ++taken;
            else
                rig.device.readAtMost(64);
            rig.comm.setOutput(line);
            QCoreApplication::processEvents();
        }
        QVERIFY(waiting() > line.size() && waiting() % line.size() != 0);
        const qint64 rest = waiting() - line.size();
        rig.comm.setPortOpen(false);
        // Only the rest of the torn line waits for the next opening.
        QCOMPARE(waiting(), rest);
        rig.device.setReading(true);

        // The device has taken the start of the torn line, nothing after it.
        QTRY_COMPARE(rig.device.received().size() % line.size(), line.size() - rest);
        PtyDevice other;
        if (reopened == u"other")
            rig.dir.link(QStringLiteral("ttyUSB0"), other.slavePath());
        if (reopened == u"path")
            rig.comm.setDevicePath(rig.device.slavePath());
        rig.comm.setPortOpen(true);
        // The rest goes out with the opening itself, before any new output.
        if (reopened != u"other")
            QTRY_COMPARE(rig.device.received().size() % line.size(), 0);
        rig.comm.setOutput("$NEXT\r\n");

        if (reopened == u"other") {
            QTRY_VERIFY(other.received().endsWith("$NEXT\r\n"));
            QCOMPARE(other.received(), QByteArray("$NEXT\r\n"));
            return;
        }
        // The rest ends the torn line; the whole line queued behind it is left out.
        QTRY_VERIFY(rig.device.received().endsWith("$NEXT\r\n"));
        QList<QByteArray> got = receivedLines(rig.device.received());
        QCOMPARE(got.takeLast(), QByteArray("$NEXT"));
        QCOMPARE(got, QList<QByteArray>(taken - 1, line.chopped(2)));
    }

    // What the driver still holds to send waits too: a line that does not fit beside it
    // in two seconds of the line is skipped whole.
    void whatTheDriverHoldsCountsAsWaiting()
    {
        Rig rig;
        rig.open();
        struct stat node{};
        QVERIFY(::stat(QFile::encodeName(rig.device.slavePath()).constData(), &node) == 0);
        g_heldTerminal = node.st_rdev;
        g_driverHolds = 1900;
        const auto restore = qScopeGuard([] { g_driverHolds = -1; });
        QCOMPARE(rig.comm.OutBufferCount(), 1900);
        // 1900 B and a line of 62 are more than the 1920 B of two seconds at 9600 bit/s.
        rig.comm.setOutput(QByteArray(60, 'x') + "\r\n");
        QTRY_COMPARE(rig.events, QList<qint16>{MSComm::kEvTransmitFull});

        g_driverHolds = 0;
        rig.comm.setOutput("$NEXT\r\n");
        QTRY_COMPARE(rig.device.received(), QByteArray("$NEXT\r\n"));
    }

    void aLineLongerThanTwoSecondsOfTheLineGoesOut_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<int>("length"); // with CR LF
        QTest::newRow("1 KiB at 4800 bit/s, 960 B in two seconds") << "4800,n,8,1" << 1026;
        QTest::newRow("4 KiB at 9600 bit/s, 1920 B in two seconds") << "9600,n,8,1" << 4096;
    }
    void aLineLongerThanTwoSecondsOfTheLineGoesOut()
    {
        QFETCH(QString, settings);
        QFETCH(int, length);
        Rig rig;
        rig.comm.setSettings(settings);
        rig.open();
        const QByteArray line = numberedLines(1, length - 2).first() + "\r\n";
        rig.comm.setOutput(line);
        QTRY_COMPARE(rig.device.received(), line);
        rig.comm.setOutput(line);
        QTRY_COMPARE(rig.device.received(), line + line);
        QVERIFY(rig.events.isEmpty());
    }

    void theSlowDeviceNoticeComesOncePerTransfer()
    {
        Rig rig;
        const QList<QByteArray> lines = numberedLines(200, 1024);
        for (int transfer = 1; transfer <= 2; ++transfer) {
            rig.open();
            rig.device.setReading(false);
            // Far more than the pseudo-terminal holds.
            for (const QByteArray &line : lines) {
                rig.comm.setOutput(line + "\r\n");
                QCoreApplication::processEvents();
            }
            QTRY_COMPARE(rig.events.count(MSComm::kEvTransmitFull), transfer);
            rig.comm.setPortOpen(false);
            rig.device.setReading(true);
        }
        test::runEventLoopPasses();
        QCOMPARE(rig.events, QList<qint16>(2, MSComm::kEvTransmitFull));
    }

    void notifiesWholeAnswers_data()
    {
        using Bytes = QList<QByteArray>;
        QTest::addColumn<Bytes>("pieces"); // written one after the other, 16 ms apart
        QTest::addColumn<Bytes>("deliveries");

        const QByteArray sentence("$RATTM,01,2.50,45.0,T,0.30,180.0,T,1.20,0.50,N,TGT01,T,,123456.00,A*3C\r\n");
        Bytes eightBytePieces;
        for (qsizetype at = 0; at < sentence.size(); at += 8)
            eightBytePieces.append(sentence.mid(at, 8));
        const QByteArray second("$RAOSD,45.0,A,180.0,P,8.0,P,,,N*5E\r\n");

        QTest::newRow("a sentence in 8-byte pieces") << eightBytePieces << Bytes{sentence};
        QTest::newRow("two sentences in one write") << Bytes{sentence + second} << Bytes{sentence + second};
        QTest::newRow("two sentences, the second in pieces")
            << Bytes{sentence, second.left(8), second.mid(8)} << Bytes{sentence, second};
        QTest::newRow("bytes after a line end come with it") << Bytes{"A\r\nB"} << Bytes{"A\r\nB"};
        QTest::newRow("every byte value, a lone CR at the end")
            << Bytes{QByteArray("$RATTM,\x00\xff\x80\r\nok\r", 14)} << Bytes{QByteArray("$RATTM,\x00\xff\x80\r\nok\r", 14)};
        QTest::newRow("no line end: delivered once the line is quiet")
            << Bytes{"$PING", ",1"} << Bytes{"$PING,1"};
        QTest::newRow("bytes stay as received")
            << Bytes{QByteArray("\x00\xff", 2), QByteArray("\r\x80\n", 3)} << Bytes{QByteArray("\x00\xff\r\x80\n", 5)};
        QTest::newRow("4 KiB without a line end")
            << Bytes(6, QByteArray(1024, 'x')) << Bytes{QByteArray(4096, 'x'), QByteArray(2048, 'x')};
    }
    void notifiesWholeAnswers()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QList<QByteArray>, deliveries);
        using namespace std::chrono_literals;
        // A device at 4800 bit/s sends 8 bytes in some 16 ms. The component's quiet gap
        // is real time: a pause is checked (the component's timers run at its end) only
        // when it ended within this, well inside the gap.
        constexpr auto kPause = 16ms;
        constexpr auto kCheckedPause = 30ms;

        Rig rig;
        QList<QByteArray> got;
        qint64 delivered = 0;
        connect(&rig.comm, &MSComm::OnComm, this, [&] {
            // Received bytes come with code 2 and no other.
            if (rig.comm.CommEvent() != MSComm::kEvReceive) {
                got.append("<event " + QByteArray::number(rig.comm.CommEvent()) + '>');
                return;
            }
            got.append(rig.comm.Input());
            delivered += got.last().size();
        });
        rig.open();

        // Each piece goes in with the component's timers held back, so a machine that
        // holds the test up makes no quiet gap the device did not make: such a pause
        // goes unchecked, and the bytes and their deliveries are judged all the same.
        qint64 written = 0;
        std::chrono::steady_clock::time_point writtenAt;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0) {
                std::this_thread::sleep_until(writtenAt + kPause);
                if (std::chrono::steady_clock::now() - writtenAt < kCheckedPause)
                    QCoreApplication::processEvents();
            }
            // Before the write, so the component's gap began later than this.
            writtenAt = std::chrono::steady_clock::now();
            rig.device.write(pieces[i]);
            written += pieces[i].size();
            // The component has the piece before the next one is written.
            const QDeadlineTimer deadline(20s);
            while (delivered + rig.comm.InBufferCount() < written && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
            QCOMPARE(delivered + rig.comm.InBufferCount(), written);
        }
        QTRY_COMPARE_WITH_TIMEOUT(delivered, written, 20000);
        QCOMPARE(got, deliveries);
        // Each notification took what it delivered out of the component.
        QCOMPARE(rig.comm.Input(), QByteArray());
    }
};

int main(int argc, char **argv)
{
    const bool privateLocks = quarvel::test::PrivateDev::isolateLockDirs();
    QCoreApplication app(argc, argv);
    TestMSComm test(privateLocks);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mscomm.moc"
