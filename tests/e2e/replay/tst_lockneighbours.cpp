// quarvel-replay, the real binary, beside another serial program's lock file in a
// /run/lock of its own: a running holder keeps it off the port however old its lock is,
// and the lock stays exactly as that program wrote it; an ended holder's lock gives way
// to quarvel's own, which it removes at the end. Anything else planted at the lock's
// path (a FIFO, a socket, a folder, a link) keeps it off the port at once, untouched; and
// a port that went away says once why it is not back yet.

#include "support/endedpid.h"
#include "support/privatedev.h"
#include "support/ptydevice.h"
#include "support/replaycli.h"
#include "support/timeout.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkDatagram>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <algorithm>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quarvel::test;

// Runs the replay program with a temporary folder standing as its /run/lock and a pty standing as
// its serial port, then judges it by its messages, its exit code, the bytes that reach the pty and
// what is left at the lock's path. Two tests are driven by tables and put something at the lock's
// path before the start, so that the first attempt to open the port already meets it. The other
// starts with an empty folder and takes one long run through an unplugging, a foreign lock and a
// return. Guards end helper processes and close sockets, since a failed QVERIFY leaves the
// function at once.
class TestLockNeighbours : public QObject
{
    Q_OBJECT

    // The three lines once, at port 1 (/dev/ttyUSB0), quietly and quickly.
    static QStringList onceToThePort()
    {
        // "-c 1" makes the run end by itself, which the waits on ended() depend on.
        return {QStringLiteral("-q"), QStringLiteral("-d"), QStringLiteral("/dev/ttyUSB0"), QStringLiteral("-i"),
                QStringLiteral("50"), QStringLiteral("-c"), QStringLiteral("1"), QFINDTESTDATA("fixtures/three-lines.nmea")};
    }

private slots:
    void somethingElseThanALockFileAtTheLockPath_data()
    {
        // "thing" picks the branch that plants the object; a value other than fifo, socket or
        // folder falls through to the links. Both link rows expect the same words, because the
        // link itself is what counts, wherever it leads.
        QTest::addColumn<QString>("thing");
        QTest::addColumn<QString>("named"); // as the message names it
        QTest::newRow("a FIFO") << "fifo" << "um pipe nomeado (FIFO)";
        QTest::newRow("a socket") << "socket" << "um socket";
        QTest::newRow("a folder") << "folder" << "uma pasta";
        QTest::newRow("a dangling symbolic link") << "dangling" << "um link simbólico";
        QTest::newRow("a symbolic link to an ended program's lock file") << "link" << "um link simbólico";
    }
    void somethingElseThanALockFileAtTheLockPath()
    {
        QFETCH(QString, thing);
        QFETCH(QString, named);
        if (!PrivateDev::available())
            QSKIP(qPrintable(PrivateDev::why()));

        QTemporaryDir locks;
        QVERIFY(locks.isValid());
        const QByteArray lockPath = QFile::encodeName(locks.filePath(QStringLiteral("LCK..ttyUSB0")));
        // A lock file a link may lead to, which the link does not make quarvel's to remove.
        const QString target = locks.filePath(QStringLiteral("elsewhere"));
        // The pid right-aligned in ten columns and a newline: 4321 becomes six spaces, "4321" and
        // the newline. The pid has ended, so a program that followed the link would find a lock
        // that looks stale and free to remove.
        const QByteArray targetBytes = QByteArray::number(endedPid()).rightJustified(10, ' ') + '\n';
        int socket = -1;
        // A failed check returns from the middle of the function, so the descriptor is closed
        // here; -1 means that this row opened none.
        const auto closeSocket = qScopeGuard([&] {
            if (socket >= 0)
                ::close(socket);
        });
        if (thing == u"fifo") {
            // Nobody opens the other end, so a plain blocking open for reading would never return;
            // the wait on ended() below would catch that.
            QVERIFY(::mkfifo(lockPath.constData(), 0644) == 0);
        } else if (thing == u"socket") {
            socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // Strictly less, to leave room for the final NUL: the copy below does not write one
            // and relies on the zeroed address.
            QVERIFY(size_t(lockPath.size()) < sizeof address.sun_path);
            std::copy(lockPath.begin(), lockPath.end(), address.sun_path);
            QVERIFY(::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0);
            QVERIFY(::listen(socket, 1) == 0);
        } else if (thing == u"folder") {
            // One call makes the folder at the lock's path and a child in it, which must still be
            // listed at the end.
            QVERIFY(QDir(locks.path()).mkpath(QStringLiteral("LCK..ttyUSB0/inside")));
        } else {
            // Written for the dangling row too, although its link leads elsewhere, so that the
            // last check can read it in both rows.
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(targetBytes);
            file.close();
            const QByteArray leadsTo = thing == u"link" ? QFile::encodeName(target) : QByteArray("/nowhere/LCK..ttyUSB0");
            QVERIFY(::symlink(leadsTo.constData(), lockPath.constData()) == 0);
        }
        struct stat before{};
        // lstat looks at the link itself; stat would fail on the dangling one and describe the
        // target of the other.
        QVERIFY(::lstat(lockPath.constData(), &before) == 0);
        const QString linkBefore = QFileInfo(locks.filePath(QStringLiteral("LCK..ttyUSB0"))).symLinkTarget();

        PtyDevice device;
        Replay replay;
        replay.startWithPrivateDev(device.slavePath(), onceToThePort(), locks.path());

        // It answers at once, waiting on nothing there (the deadline is only the test's own).
        QTRY_VERIFY2_WITH_TIMEOUT(replay.ended(), "quarvel-replay hangs on what stands at the lock path", kTimeoutMs);
        QCOMPARE(replay.exitCode(), 1);
        const QString &said = replay.messages();
        QVERIFY2(said.contains(QStringLiteral("A porta /dev/ttyUSB0 não pôde ser aberta: em /run/lock/LCK..ttyUSB0 há %1, "
                                              "e não um arquivo de bloqueio (lock); a porta fica reservada até que "
                                              "esse caminho fique livre.")
                                   .arg(named)),
                 qPrintable(said));
        // Takes in whatever still waits in the pty; without it, an empty received() could just
        // mean that nothing had been read yet.
        device.readPending();
        QCOMPARE(device.received(), QByteArray());

        // What was planted is left exactly as it was.
        struct stat after{};
        QVERIFY(::lstat(lockPath.constData(), &after) == 0);
        // The inode tells a replaced object from the one planted, and the times, down to the
        // nanosecond, a rewritten one. For the folder, adding or removing an entry would also move
        // its time.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        QCOMPARE(QFileInfo(locks.filePath(QStringLiteral("LCK..ttyUSB0"))).symLinkTarget(), linkBefore);
        if (thing == u"folder")
            QCOMPARE(QDir(locks.filePath(QStringLiteral("LCK..ttyUSB0"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                     QStringList{QStringLiteral("inside")});
        if (thing == u"link" || thing == u"dangling") {
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), targetBytes);
        }
    }

    // The phases build on each other: lines flow, the port goes, it returns under a foreign lock,
    // the holder ends, lines flow again. "-c" is left out because the UDP output must keep sending
    // throughout, far beyond the three lines of the file.
    void aPortThatWentAwaySaysOnceWhyItIsNotBack()
    {
        if (!PrivateDev::available())
            QSKIP(qPrintable(PrivateDev::why()));

        auto device = std::make_unique<PtyDevice>();
        QUdpSocket other;
        // Port 0 lets the system choose a free one; the bind comes before the start because the
        // chosen number goes into the "--udp" argument.
        QVERIFY(other.bind(QHostAddress::LocalHost, 0));
        int datagrams = 0;
        connect(&other, &QUdpSocket::readyRead, this, [&] {
            // Drains the queue, since Qt does not emit readyRead again while a datagram is left
            // unread.
            while (other.hasPendingDatagrams()) {
                other.receiveDatagram();
                ++datagrams;
            }
        });
        // A second and a half's worth of lines on the other output, a line each 50 ms:
        // the port, tried every second, has been tried again meanwhile.
        const auto retriesPass = [&] {
            // Counts from the moment of the call: with 12 datagrams in, it waits for 42. Thirty at
            // 50 ms make 1500 ms, longer than the one-second retry. Waiting on datagrams follows
            // the program's own pace, and qWaitFor keeps events running so that they are counted.
            const int from = datagrams;
            return QTest::qWaitFor([&] { return datagrams >= from + 30; }, kTimeoutMs);
        };

        QTemporaryDir locks;
        QVERIFY(locks.isValid());
        Replay replay;
        replay.startWithPrivateDev(device->slavePath(),
                                   {QStringLiteral("-q"), QStringLiteral("-d"), QStringLiteral("/dev/ttyUSB0"),
                                    QStringLiteral("--udp"), QStringLiteral("127.0.0.1:%1").arg(other.localPort()),
                                    QStringLiteral("-i"), QStringLiteral("50"), QFINDTESTDATA("fixtures/three-lines.nmea")},
                                   locks.path());
        // Has to stay a reference: the waits below look for text that arrives later.
        const QString &said = replay.messages();
        QProcess holder;
        const auto stopHolder = qScopeGuard([&] {
            holder.kill();
            holder.waitForFinished();
        });
        // A whole line at the port proves it was open, so what follows is a loss and not a failed
        // first opening.
        QTRY_VERIFY_WITH_TIMEOUT(device->received().contains("\r\n"), kTimeoutMs);

        device->closeMaster();
        // Stops before the reason, so a repeat counts against the single message allowed whatever
        // reason it gives.
        const QString gone = QStringLiteral("A porta /dev/ttyUSB0 não pôde ser aberta: ");
        QTRY_VERIFY_WITH_TIMEOUT(said.contains(gone), kTimeoutMs);
        QVERIFY(retriesPass());
        QCOMPARE(said.count(gone), 1);

        // Plugged in again while another program's lock holds it: a new reason, said once.
        holder.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(holder.waitForStarted());
        QFile lock(locks.filePath(QStringLiteral("LCK..ttyUSB0")));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // The lock is in place before the replug; in the other order a retry could take the port
        // first, and the busy message would never come.
        lock.write(QByteArray::number(holder.processId()).rightJustified(10, ' ') + '\n');
        lock.close();
        auto back = std::make_unique<PtyDevice>();
        QVERIFY(PrivateDev::replug(replay.pid(), back->slavePath()));
        const QString busy =
            QStringLiteral("A porta /dev/ttyUSB0 está em uso por outro programa (processo %1).").arg(holder.processId());
        QTRY_VERIFY_WITH_TIMEOUT(said.contains(busy), kTimeoutMs);
        QVERIFY(retriesPass());
        QCOMPARE(said.count(busy), 1);

        // Its program ends: the stale lock gives way, and the port is back.
        holder.kill();
        // Also reaps the child: until then a killed process keeps its pid as a zombie and can
        // still pass for a running one.
        holder.waitForFinished();
        const QString backAgain = QStringLiteral("A porta serial /dev/ttyUSB0 voltou");
        QTRY_VERIFY_WITH_TIMEOUT(said.contains(backAgain), kTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(back->received().contains("\r\n"), kTimeoutMs);
        const qsizetype retrying = said.indexOf(QStringLiteral("nova tentativa a cada segundo"));
        // indexOf gives -1 for missing text, so the retry notice is checked for presence here; the
        // other three were already found by the waits above.
        QVERIFY2(retrying >= 0 && retrying < said.indexOf(gone) && said.indexOf(gone) < said.indexOf(busy)
                     && said.indexOf(busy) < said.indexOf(backAgain),
                 qPrintable(said));
    }

    void aLockFileOfAnotherProgram_data()
    {
        // "runs" alone decides which outcome the test expects; the age never enters into it.
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("runs");
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("init"); // the pid is 1, which always runs
        QTest::newRow("minicom's, running, an hour old") << "minicom" << true << 3600 << false;
        QTest::newRow("UUCP's, running, fresh") << "uucp" << true << 0 << false;
        QTest::newRow("UUCP's in 11 digits, running, fresh") << "uucp11" << true << 0 << false;
        QTest::newRow("UUCP's, pid 1, an hour old") << "uucp" << true << 3600 << true;
        QTest::newRow("Qt's, running, an hour old") << "qt" << true << 3600 << false;
        QTest::newRow("minicom's, ended, fresh") << "minicom" << false << 0 << false;
        QTest::newRow("UUCP's, ended, an hour old") << "uucp" << false << 3600 << false;
        QTest::newRow("Qt's, ended, an hour old") << "qt" << false << 3600 << false;
    }
    void aLockFileOfAnotherProgram()
    {
        QFETCH(QString, form);
        QFETCH(bool, runs);
        QFETCH(int, ageSeconds);
        QFETCH(bool, init);
        if (!PrivateDev::available())
            QSKIP(qPrintable(PrivateDev::why()));

        QProcess holder;
        if (runs && !init) {
            holder.start(QStringLiteral("sleep"), {QStringLiteral("600")});
            QVERIFY(holder.waitForStarted());
        }
        const auto stopHolder = qScopeGuard([&] {
            holder.kill();
            holder.waitForFinished();
        });
        // "init" wins over "runs": the pid 1 row starts no process of its own, and the guard above
        // then has nothing to stop.
        const qint64 pid = init ? 1 : runs ? holder.processId() : endedPid();
        QByteArray bytes;
        // For pid 4321, the 11-digit form is "00000004321", yet the message must name process
        // 4321, so the leading zeros may not change how the number is read. The last form puts the
        // pid, the program and the host on lines of their own.
        if (form == u"minicom")
            bytes = QByteArray::number(pid).rightJustified(10, ' ') + " minicom root\n";
        else if (form == u"uucp")
            bytes = QByteArray::number(pid).rightJustified(10, ' ') + '\n';
        else if (form == u"uucp11")
            bytes = QByteArray::number(pid).rightJustified(11, '0') + '\n';
        else
            bytes = QByteArray::number(pid) + "\ncutecom\nlocalhost\n";

        QTemporaryDir locks;
        QVERIFY(locks.isValid());
        const QString lockPath = locks.filePath(QStringLiteral("LCK..ttyUSB0"));
        QFile lock(lockPath);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(bytes);
        QVERIFY(lock.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds),
                                 QFileDevice::FileModificationTime));
        lock.close();
        // Read back after the close, so the later comparison starts from what the file system
        // really holds once the test has finished writing.
        const QDateTime mtime = QFileInfo(lockPath).lastModified();

        PtyDevice device;
        Replay replay;
        replay.startWithPrivateDev(device.slavePath(), onceToThePort(), locks.path());

        if (runs) {
            QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
            QCOMPARE(replay.exitCode(), 1);
            const QString &said = replay.messages();
            // The uucp forms carry just a pid, so the message reads "(processo 4321)"; the others
            // also name the program, as in "(minicom, processo 4321)".
            const QString holderName = form.startsWith(u"uucp") ? QString() : QStringLiteral("%1, ").arg(form == u"qt" ? "cutecom" : "minicom");
            QVERIFY2(said.contains(QStringLiteral("está em uso por outro programa (%1processo %2).").arg(holderName).arg(pid)),
                     qPrintable(said));
            QVERIFY(lock.open(QIODevice::ReadOnly));
            QCOMPARE(lock.readAll(), bytes);
            lock.close();
            QCOMPARE(QFileInfo(lockPath).lastModified(), mtime);
            device.readPending();
            QCOMPARE(device.received(), QByteArray());
            return;
        }

        // The stale lock gave way: quarvel-replay holds the port with its own lock and
        // sends; at its end the lock goes with it.
        QTRY_VERIFY_WITH_TIMEOUT(device.received().contains("\r\n"), kTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QCOMPARE(replay.exitCode(), 0);
        // The path was occupied at the start, so its absence covers both the ended program's file
        // and the lock that replaced it.
        QVERIFY(!QFile::exists(lockPath));
    }
};

// Runs without a display, but with the event loop that the processes, sockets and timed waits
// need.
QTEST_GUILESS_MAIN(TestLockNeighbours)
#include "tst_lockneighbours.moc"
