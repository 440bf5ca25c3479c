// quarvel-replay, the real binary, beside another serial program's lock file in a
// /run/lock of its own: a running holder keeps it off the port however old its lock is,
// and the lock stays exactly as that program wrote it; an ended holder's lock gives way
// to quarvel's own, which it removes at the end.

#include "support/endedpid.h"
#include "support/privatedev.h"
#include "support/ptydevice.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using quarvel::test::endedPid;
using quarvel::test::PrivateDev;
using quarvel::test::PtyDevice;

namespace {

// Bounds each wait on quarvel-replay's progress, for a slow machine's sake; a wait ends as soon as
// its condition holds, so only a failing run lasts this long.
constexpr int kPatienceMs = 30000;

} // namespace

class TestLockNeighbours : public QObject
{
    Q_OBJECT

private slots:
    void aLockFileOfAnotherProgram_data()
    {
        // The rows cross age with life: hour-old locks have both a running and an ended holder,
        // and so do fresh ones. Only the pid's state can therefore explain a row's outcome, never
        // the file's age.
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("runs");
        QTest::addColumn<int>("ageSeconds");
        QTest::newRow("minicom's, running, an hour old") << "minicom" << true << 3600;
        QTest::newRow("UUCP's, running, fresh") << "uucp" << true << 0;
        QTest::newRow("Qt's, running, an hour old") << "qt" << true << 3600;
        QTest::newRow("minicom's, ended, fresh") << "minicom" << false << 0;
        QTest::newRow("Qt's, ended, an hour old") << "qt" << false << 3600;
    }
    void aLockFileOfAnotherProgram()
    {
        QFETCH(QString, form);
        QFETCH(bool, runs);
        QFETCH(int, ageSeconds);
        if (!PrivateDev::available())
            QSKIP(qPrintable(PrivateDev::why()));

        // Any living process will do as the holder; 600 seconds of sleep outlast the 30-second
        // waits below.
        QProcess holder;
        if (runs) {
            holder.start(QStringLiteral("sleep"), {QStringLiteral("600")});
            QVERIFY(holder.waitForStarted());
        }
        // A failed QVERIFY returns from the function at once, so the guard, not the last lines,
        // ends the holder. In the ended rows nothing was started and both calls have no effect.
        const auto stopHolder = qScopeGuard([&] {
            holder.kill();
            holder.waitForFinished();
        });
        // Read after waitForStarted(), because QProcess reports 0 until the process runs.
        const qint64 pid = runs ? holder.processId() : endedPid();
        QByteArray bytes;
        // The first two forms pad the pid to ten columns: 4321 becomes six spaces and the four
        // digits. The last leaves it unpadded, with a program and a host name on lines of their
        // own.
        if (form == u"minicom")
            bytes = QByteArray::number(pid).rightJustified(10, ' ') + " minicom root\n";
        else if (form == u"uucp")
            bytes = QByteArray::number(pid).rightJustified(10, ' ') + '\n';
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
        // Read back from disk instead of computed, so the later comparison uses the time exactly
        // as the file system stores it.
        const QDateTime mtime = QFileInfo(lockPath).lastModified();

        PtyDevice device;
        QProcess replay;
        PrivateDev::start(replay, device.slavePath(), QStringLiteral(QUARVEL_REPLAY_BINARY),
                          {QStringLiteral("-q"), QStringLiteral("-d"), QStringLiteral("/dev/ttyUSB0"),
                           QStringLiteral("-i"), QStringLiteral("50"), QStringLiteral("-c"), QStringLiteral("1"),
                           QFINDTESTDATA("fixtures/three-lines.nmea")},
                          locks.path());
        QVERIFY(replay.waitForStarted());
        const auto stopReplay = qScopeGuard([&] {
            replay.kill();
            replay.waitForFinished();
        });

        if (runs) {
            QVERIFY(replay.waitForFinished(kPatienceMs));
            QCOMPARE(replay.exitCode(), 1);
            const QString said = QString::fromLocal8Bit(replay.readAllStandardError());
            // The UUCP form holds no program name, so the message has only "(processo 4321)"; Qt's
            // form gives "(cutecom, processo 4321)".
            const QString holderName = form == u"uucp" ? QString() : QStringLiteral("%1, ").arg(form == u"qt" ? "cutecom" : "minicom");
            QVERIFY2(said.contains(QStringLiteral("está em uso por outro programa (%1processo %2).").arg(holderName).arg(pid)),
                     qPrintable(said));
            QVERIFY(lock.open(QIODevice::ReadOnly));
            QCOMPARE(lock.readAll(), bytes);
            lock.close();
            QCOMPARE(QFileInfo(lockPath).lastModified(), mtime);
            // Pending bytes are collected first; otherwise an empty received() could just mean
            // that nobody had looked.
            device.readPending();
            QCOMPARE(device.received(), QByteArray());
            return;
        }

        // The stale lock gave way: quarvel-replay holds the port with its own lock and
        // sends; at its end the lock goes with it.
        QTRY_VERIFY_WITH_TIMEOUT(device.received().contains("\r\n"), kPatienceMs);
        // The lock is checked only after the exit, since its removal comes at the very end.
        QVERIFY(replay.waitForFinished(kPatienceMs));
        QCOMPARE(replay.exitCode(), 0);
        QVERIFY(!QFile::exists(lockPath));
    }
};

QTEST_GUILESS_MAIN(TestLockNeighbours)
#include "tst_lockneighbours.moc"
