#include "privatedev.h"

#include <QProcess>
#include <QStandardPaths>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarvel::test {

namespace {

// $1 is the pty's slave, $2 a folder to be /run/lock or empty, the rest the command. The host's /dev stays reachable only long
// enough to bind the few nodes a program needs. On Debian /var/lock links to /run/lock;
// where it is a folder of its own it gets a tmpfs as well, since Qt looks there first.
const char kSetup[] = R"(set -e
slave=$1
locks=$2
shift 2
real=$(mktemp -d)
mount --rbind /dev "$real"
mount -t tmpfs -o mode=755,size=1m quarvel-dev /dev
for node in null zero full random urandom tty ptmx; do
    touch /dev/$node
    mount --bind "$real/$node" /dev/$node
done
mkdir /dev/pts /dev/shm
mount --bind "$real/pts" /dev/pts
mount --bind "$real/shm" /dev/shm
touch /dev/ttyUSB0
mount --bind "$real/${slave#/dev/}" /dev/ttyUSB0
umount -l "$real"
rmdir "$real"
if [ -n "$locks" ]; then
    mount --bind "$locks" /run/lock
else
    mount -t tmpfs -o mode=1777,size=1m quarvel-lock /run/lock
fi
if [ -d /var/lock ] && [ ! -L /var/lock ]; then
    mount -t tmpfs -o mode=1777,size=1m quarvel-lock /var/lock
fi
exec "$@"
)";

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

bool PrivateDev::available()
{
    return why().isEmpty();
}

QString PrivateDev::why()
{
    if (geteuid() != 0)
        return QStringLiteral("needs root to give the program a /dev of its own");
    for (const char *tool : {"unshare", "nsenter", "mount"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
    }
    if (!run(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                                         QStringLiteral("private"), QStringLiteral("true")}))
        return QStringLiteral("mounts cannot be made private here (a chroot?)");
    return QString();
}

void PrivateDev::start(QProcess &process, const QString &ptySlave, const QString &program,
                       const QStringList &arguments, const QString &lockDir)
{
    process.start(QStringLiteral("unshare"),
                  QStringList{QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                              QStringLiteral("sh"), QStringLiteral("-c"), QLatin1String(kSetup), QStringLiteral("sh"),
                              ptySlave, lockDir, program}
                      + arguments);
}

bool PrivateDev::replug(qint64 pid, const QString &ptySlave)
{
    return run(QStringLiteral("nsenter"),
               {QStringLiteral("-t"), QString::number(pid), QStringLiteral("-m"), QStringLiteral("sh"),
                QStringLiteral("-c"), QStringLiteral("umount -l /dev/ttyUSB0 && mount --bind \"$1\" /dev/ttyUSB0"),
                QStringLiteral("sh"), ptySlave});
}

bool PrivateDev::isolateLockDirs()
{
    if (geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0)
        return false;
    // Only once the namespace's mounts are private may anything be mounted in it.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    const auto emptied = [](const char *dir) {
        return ::mount("quarvel-lock", dir, "tmpfs", 0, "mode=1777,size=1m") == 0;
    };
    struct stat var{};
    const bool varOfItsOwn = ::lstat("/var/lock", &var) == 0 && S_ISDIR(var.st_mode);
    return emptied("/run/lock") && (!varOfItsOwn || emptied("/var/lock"));
}

} // namespace quarvel::test
