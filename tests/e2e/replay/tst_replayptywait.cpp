// quarvel-replay with virtual ports alone, the real binary: the play waits for a first
// reader, so nothing goes out before anybody can read it; the speed the port carries.

#include "support/privatedev.h"
#include "support/replaycli.h"
#include "support/timeout.h"
#include "support/udpreceiver.h"

#include <QScopeGuard>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <termios.h>

using namespace quarvel::test;

namespace {

// What the program says while no reader has opened the port.
const QString kWaiting = QStringLiteral("Aguardando um programa abrir ");

} // namespace

class TestReplayPtyWait : public QObject
{
    Q_OBJECT

    ReplayFiles m_files;

private slots:
    void initTestCase() { QVERIFY(m_files.isValid()); }

    // With virtual ports alone, the play waits for a first reader: one that opens the port
    // only after the program has said it waits still gets the play from its first line.
    void aLateReaderGetsThePlayFromTheStart_data()
    {
        QTest::addColumn<QStringList>("pace");
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QList<QByteArray>>("expected");
        // Two lines in each epoch: the first epoch is what a start without waiting loses.
        const QList<QByteArray> timed{"$GPRMC,120000.00,A,2359.7600,S,04618.7200,W,8.0,196.0,011226,21.5,W,A*1F",
                                      "$GPHDT,194.8,T*31",
                                      "$GPGGA,120002.00,2359.7643,S,04618.7213,W,1,09,0.9,4.1,M,-5.2,M,,*7A",
                                      "$GPHDT,195.2,T*3A"};
        QTest::newRow("paced by the log") << QStringList{QStringLiteral("-t"), QStringLiteral("-r"), QStringLiteral("100")}
                                          << wireBytes(timed) << timed;
        QTest::newRow("one line an interval") << QStringList{QStringLiteral("-i"), QStringLiteral("50")}
                                              << wireBytes(kAwkwardLines) << cycleOf(kAwkwardLines);
    }

    void aLateReaderGetsThePlayFromTheStart()
    {
        QFETCH(QStringList, pace);
        QFETCH(QByteArray, log);
        QFETCH(QList<QByteArray>, expected);
        const QString file = m_files.write(QStringLiteral("late.nmea"), log);
        const QString link = m_files.filePath(QStringLiteral("late-link"));
        Replay replay;
        replay.start(QStringList{QStringLiteral("--pty"), link, QStringLiteral("-c"), QStringLiteral("1")} + pace
                     + QStringList{file});
        QTRY_VERIFY_WITH_TIMEOUT(replay.messages().contains(kWaiting + link), kTimeoutMs);
        QVERIFY(replay.running());

        PtyReader reader(link);
        QVERIFY(reader.isOpen());
        QTRY_COMPARE_WITH_TIMEOUT(linesOf(reader.received()), expected, kTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QCOMPARE(replay.exitCode(), 0);
        QCOMPARE(linesOf(reader.received()), expected);
    }

    // Another kind of output beside the virtual port has its own receivers: the play
    // starts at once, whether or not the port has a reader.
    void aVirtualPortBesideAnotherOutputWaitsForNobody()
    {
        UdpReceiver receiver;
        QVERIFY(receiver.isBound());
        const QString link = m_files.filePath(QStringLiteral("mixed-link"));
        Replay replay;
        replay.start({QStringLiteral("--pty"), link, QStringLiteral("--udp"), receiver.target(), QStringLiteral("-i"),
                      QStringLiteral("20"), m_files.lines()});
        QTRY_VERIFY_WITH_TIMEOUT(receiver.datagrams().size() >= cycleOf(kAwkwardLines).size(), kTimeoutMs);
        QVERIFY(!replay.messages().contains(kWaiting));
        QVERIFY(replay.running());
    }

    // The terminal carries the speed of -s, so a reader that asks for it sees it; raw still.
    void theVirtualPortHasTheSpeedGiven_data()
    {
        QTest::addColumn<QStringList>("speed");
        QTest::addColumn<speed_t>("expected");
        QTest::newRow("-s 38400") << QStringList{QStringLiteral("-s"), QStringLiteral("38400")} << speed_t(B38400);
        QTest::newRow("-s 4800") << QStringList{QStringLiteral("-s"), QStringLiteral("4800")} << speed_t(B4800);
        QTest::newRow("no -s") << QStringList() << speed_t(B9600);
    }

    void theVirtualPortHasTheSpeedGiven()
    {
        QFETCH(QStringList, speed);
        QFETCH(speed_t, expected);
        const QString link = m_files.filePath(QStringLiteral("speed-link"));
        Replay replay;
        replay.start(QStringList{QStringLiteral("--pty"), link} + speed + QStringList{m_files.lines()});
        QTRY_VERIFY_WITH_TIMEOUT(replay.messages().contains(kWaiting + link), kTimeoutMs);
        const int port = ::open(QFile::encodeName(link).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(port >= 0);
        auto closePort = qScopeGuard([&] { ::close(port); });
        termios settings{};
        QCOMPARE(::tcgetattr(port, &settings), 0);
        QCOMPARE(::cfgetospeed(&settings), expected);
        QCOMPARE(::cfgetispeed(&settings), expected);
        QCOMPARE(settings.c_lflag & (ICANON | ECHO | ISIG), tcflag_t(0));
        QCOMPARE(settings.c_oflag & OPOST, tcflag_t(0));
    }

    // A stop while the play waits for a reader ends it as any stop does.
    void aStopWhileWaitingForAReaderEndsCleanly()
    {
        const QString link = m_files.filePath(QStringLiteral("stop-link"));
        Replay replay;
        replay.start({QStringLiteral("--pty"), link, m_files.lines()});
        QTRY_VERIFY_WITH_TIMEOUT(replay.messages().contains(kWaiting + link), kTimeoutMs);
        replay.signal(SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QCOMPARE(replay.exitCode(), 0);
        struct stat left{};
        QCOMPARE(::lstat(QFile::encodeName(link).constData(), &left), -1);
        QCOMPARE(errno, ENOENT);
    }
};

int main(int argc, char **argv)
{
    PrivateDev::isolateLockDirs();
    QCoreApplication app(argc, argv);
    TestReplayPtyWait test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_replayptywait.moc"
