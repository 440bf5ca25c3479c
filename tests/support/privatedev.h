#pragma once

#include <QString>
#include <QStringList>

class QProcess;

namespace quarvel::test {

// Runs a program in a mount namespace of its own whose /dev holds only the basic nodes,
// the pseudo-terminals and a test's pty bound at /dev/ttyUSB0, so the program sees no
// serial port of the machine. The namespace has its own /run/lock too: Qt SerialPort
// keeps its lock files (LCK..ttyUSB0) there, and a program on the host holding that
// name for a real adapter must not make the start fail.
class PrivateDev
{
public:
    // Root, unshare, and a root file system whose mounts can be made private (not so
    // inside a plain chroot). When false, why() says what is missing.
    static bool available();
    static QString why();

    // Starts program with arguments in a new namespace, ptySlave as its /dev/ttyUSB0;
    // lockDir, a folder of the test's, as its /run/lock where given, so the test can put
    // other programs' lock files there and see them after the program has ended.
    static void start(QProcess &process, const QString &ptySlave, const QString &program,
                      const QStringList &arguments = {}, const QString &lockDir = QString());

    // A new device plugged in at /dev/ttyUSB0 of the namespace a running program is in.
    static bool replug(qint64 pid, const QString &ptySlave);

    // Moves the calling test program itself into a mount namespace of its own with an
    // empty /run/lock (and /var/lock where that is a folder of its own), so the lock
    // files it and Qt SerialPort read and write meet none of the machine's. Called
    // before any thread starts, which unshare requires. False, and nothing changed on
    // the machine, when it cannot be done.
    static bool isolateLockDirs();
};

} // namespace quarvel::test
