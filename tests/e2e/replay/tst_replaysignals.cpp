// quarvel-replay, the real binary, at its edges: what stops it from starting, the stop
// signals, file names as bytes, and serial devices by path and number, pulled and plugged
// back in a private /dev of its own.

#include "support/privatedev.h"
#include "support/replaycli.h"
#include "support/timeout.h"
#include "support/udpreceiver.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>
#include <csignal>
#include <sys/inotify.h>

using namespace quarvel::test;

class TestReplaySignals : public QObject
{
    Q_OBJECT

    ReplayFiles m_files;

private slots:
    void initTestCase() { QVERIFY(m_files.isValid()); }

    void cannotStart_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such file") << QStringList{"--udp", "127.0.0.1:9", "/nonexistent/lines.nmea"}
                                      << "quarvel-replay: Não foi possível abrir o arquivo “/nonexistent/lines.nmea”";
        QTest::newRow("link in no folder") << QStringList{"--pty", "/nonexistent/gps", "FILE"}
                                           << "quarvel-replay: Não foi possível criar o link “/nonexistent/gps”: a pasta “/nonexistent” não existe.\n";
        QTest::newRow("no such device") << QStringList{"-d", "/nonexistent/ttyUSB0", "FILE"}
                                        << "A porta /nonexistent/ttyUSB0 não pôde ser aberta: não existe.";
    }

    void cannotStart()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        arguments.replaceInStrings(QStringLiteral("FILE"), m_files.lines());
        Replay replay;
        replay.start(arguments);
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QCOMPARE(replay.exitCode(), 1);
        QVERIFY2(replay.messages().contains(message), qPrintable(replay.messages()));
    }

    void aStopSignalRemovesTheLink_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void aStopSignalRemovesTheLink()
    {
        QFETCH(int, signal);
        const QString link = m_files.filePath(QStringLiteral("stop-link"));
        Replay replay;
        replay.start({QStringLiteral("--pty"), link, QStringLiteral("--tcp"), QStringLiteral("0"), m_files.lines()});
        QTRY_VERIFY_WITH_TIMEOUT(replay.tcpPort() != 0, kTimeoutMs);
        QVERIFY(QFileInfo(link).isSymLink());
        replay.signal(signal);
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QCOMPARE(replay.exitCode(), 0);
        QVERIFY(!QFileInfo(link).isSymLink());
    }

    // A file name is bytes: any valid UTF-8, past the BMP too, and bytes that are not
    // UTF-8 at all reach the file as they were given.
    void aFileNameIsBytes_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("Latin-1, as an older system or a memory card names it") << QByteArray("caf\xe9.nmea");
        QTest::newRow("an emoji") << QByteArray("track-\xf0\x9f\x92\x80.nmea");
        QTest::newRow("a cedilla") << QByteArray("rota-\xc3\xa7.nmea");
        QTest::newRow("CJK") << QByteArray("\xe8\x88\xaa\xe8\xbf\xb9.nmea");
    }

    void aFileNameIsBytes()
    {
        QFETCH(QByteArray, name);
        const QByteArray path = QFile::encodeName(m_files.path()) + '/' + name;
        {
            QFile file;
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            QVERIFY(fd >= 0);
            QVERIFY(file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
            QCOMPARE(file.write(wireBytes(kAwkwardLines)), wireBytes(kAwkwardLines).size());
        }
        const auto removeFile = qScopeGuard([&] { ::unlink(path.constData()); });
        // The name as printf's octal escapes, so the shell passes its bytes as they are.
        QString escaped;
        for (const char byte : name)
            escaped += uchar(byte) < 0x80 ? QString(QLatin1Char(byte)) : QStringLiteral("\\%1").arg(uchar(byte), 3, 8, QLatin1Char('0'));
        UdpReceiver receiver;
        QVERIFY(receiver.isBound());
        const QList<QByteArray> &datagrams = receiver.datagrams();
        Replay replay;
        replay.start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"), QStringLiteral("exec \"$0\" --udp %1 -c 1 -i 10 \"$(printf '%2/%3')\"")
                                                 .arg(receiver.target(), m_files.path(), escaped),
                      QStringLiteral(QUARVEL_REPLAY_BINARY)});
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QVERIFY2(replay.exitCode() == 0, qPrintable(replay.messages()));
        QList<QByteArray> expected;
        for (const QByteArray &line : cycleOf(kAwkwardLines))
            expected.append(line + "\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(datagrams, expected, kTimeoutMs);
    }

    void cyclesEndTheReplay()
    {
        // The device's side of a serial port, opened by its path, takes every line.
        PtyDevice device;
        Replay replay;
        replay.start({QStringLiteral("-d"), device.slavePath(), QStringLiteral("--cycles"), QStringLiteral("2"),
                      QStringLiteral("-i"), QStringLiteral("10"), m_files.lines()});
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QCOMPARE(replay.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(device.received(), wireBytes(cycleOf(kAwkwardLines) + cycleOf(kAwkwardLines)), kTimeoutMs);
    }

    void aDeviceThatStopsReadingLosesWholeLines()
    {
        const QList<QByteArray> lines{"$A," + QByteArray(900, 'a'), "$B," + QByteArray(900, 'b'), QByteArray("$C,c")};
        const QString file = m_files.write(QStringLiteral("slow.nmea"), wireBytes(lines));
        UdpReceiver receiver;
        QVERIFY(receiver.isBound());
        const QList<QByteArray> &datagrams = receiver.datagrams();
        PtyDevice device;
        device.setReading(false);
        Replay replay;
        replay.start({QStringLiteral("-d"), device.slavePath(), QStringLiteral("--udp"),
                      receiver.target(), QStringLiteral("-i"),
                      QStringLiteral("10"), file});
        QTRY_VERIFY_WITH_TIMEOUT(replay.messages().contains(QStringLiteral("foram descartadas inteiras")), kTimeoutMs);
        // The other output has every line, in order, meanwhile.
        const qsizetype before = datagrams.size();
        QTRY_VERIFY_WITH_TIMEOUT(datagrams.size() >= before + 50, kTimeoutMs);
        QVERIFY(followsCycle(linesOf(datagrams.join()), cycleOf(lines)));

        device.setReading(true);
        QTRY_VERIFY_WITH_TIMEOUT(linesOf(device.received()).size() >= 30, kTimeoutMs);
        // Lines were lost on the way to the device, but only whole ones.
        for (const QByteArray &line : linesOf(device.received()))
            QVERIFY2(lines.contains(line), line.left(40).constData());
        QVERIFY(device.received().startsWith(lines.first() + "\r\n"));
        QCOMPARE(replay.messages().count(QStringLiteral("foram descartadas inteiras")), 1);
        QVERIFY(replay.running());
    }

    // One port given twice, by its number and by a path, or by two paths, would open
    // twice and the second opening would find the first's lock: it is bad usage, told
    // before any port is opened.
    void onePortGivenTwiceIsRefused_data()
    {
        QTest::addColumn<QStringList>("arguments"); // PTS: the device's own path
        QTest::addColumn<QString>("error");
        QTest::newRow("a number, then its device") << QStringList{"-p", "1", "-d", "/dev/ttyUSB0"}
                                                   << "A porta 1 (/dev/ttyUSB0) e o dispositivo “/dev/ttyUSB0” são a mesma "
                                                      "porta serial; informe cada porta uma vez só.";
        QTest::newRow("a device, then its number") << QStringList{"--device=/dev/ttyUSB0", "--udp", "127.0.0.1:9", "-p1"}
                                                   << "O dispositivo “/dev/ttyUSB0” e a porta 1 (/dev/ttyUSB0) são a mesma "
                                                      "porta serial; informe cada porta uma vez só.";
        QTest::newRow("two names of one device") << QStringList{"-d", "/dev/ttyUSB0", "-d", "PTS"}
                                                 << "O dispositivo “/dev/ttyUSB0” e o dispositivo “PTS” são a mesma "
                                                    "porta serial; informe cada porta uma vez só.";
    }

    void onePortGivenTwiceIsRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        if (!PrivateDev::available())
            QSKIP(qPrintable(PrivateDev::why()));
        PtyDevice device;
        arguments.replaceInStrings(QStringLiteral("PTS"), device.slavePath());
        // Every opening of the device, by anyone, from here on.
        const int opens = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(opens >= 0);
        const auto closeOpens = qScopeGuard([&] { ::close(opens); });
        QVERIFY(::inotify_add_watch(opens, QFile::encodeName(device.slavePath()).constData(), IN_OPEN) >= 0);
        char events[4096];

        Replay replay;
        replay.startWithPrivateDev(device.slavePath(), arguments << m_files.lines());
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QCOMPARE(replay.exitCode(), 2);
        QCOMPARE(replay.messages(),
                 QStringLiteral("quarvel-replay: %1\nUse “quarvel-replay --help” para ver as opções.\n")
                     .arg(QString(error).replace(QStringLiteral("PTS"), device.slavePath())));
        QCOMPARE(::read(opens, events, sizeof events), ssize_t(-1));
        QCOMPARE(errno, EAGAIN);
        // The watch sees an opening: the test's own.
        const int fd = ::open(QFile::encodeName(device.slavePath()).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        ::close(fd);
        QVERIFY(::read(opens, events, sizeof events) > 0);
        QCOMPARE(device.received(), QByteArray());
    }

    void portsListedByNumber()
    {
        if (!PrivateDev::available())
            QSKIP(qPrintable(PrivateDev::why()));
        PtyDevice device;
        Replay replay;
        replay.startWithPrivateDev(device.slavePath(), {QStringLiteral("--list-ports")});
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QCOMPARE(replay.exitCode(), 0);
        QCOMPARE(replay.standardOutput(), QByteArray("1 = /dev/ttyUSB0\n"));
    }

    void aPulledDeviceComesBack()
    {
        if (!PrivateDev::available())
            QSKIP(qPrintable(PrivateDev::why()));
        auto device = std::make_unique<PtyDevice>();
        UdpReceiver other;
        QVERIFY(other.isBound());

        Replay replay;
        replay.startWithPrivateDev(device->slavePath(),
                                   {QStringLiteral("-p"), QStringLiteral("1"), QStringLiteral("--udp"),
                                    other.target(), QStringLiteral("-i"),
                                    QStringLiteral("50"), m_files.lines()});
        QTRY_VERIFY_WITH_TIMEOUT(linesOf(device->received()).size() >= 3, kTimeoutMs);
        QVERIFY(followsCycle(linesOf(device->received()), cycleOf(kAwkwardLines)));

        device->closeMaster();
        QTRY_VERIFY_WITH_TIMEOUT(replay.messages().contains(QStringLiteral("nova tentativa a cada segundo")), kTimeoutMs);
        // The other outputs carry on meanwhile.
        const qsizetype before = other.datagrams().size();
        QTRY_VERIFY_WITH_TIMEOUT(other.datagrams().size() >= before + 5, kTimeoutMs);
        QVERIFY(replay.running());

        // Plugged back: a new device at the same place.
        auto back = std::make_unique<PtyDevice>();
        QVERIFY(PrivateDev::replug(replay.pid(), back->slavePath()));

        QTRY_VERIFY_WITH_TIMEOUT(replay.messages().contains(QStringLiteral("voltou")), kTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(linesOf(back->received()).size() >= 5, kTimeoutMs);
        QVERIFY(back->received().startsWith(linesOf(back->received()).first() + "\r\n"));
        QVERIFY(followsCycle(linesOf(back->received()), cycleOf(kAwkwardLines)));
        QVERIFY(replay.running());
    }
};

int main(int argc, char **argv)
{
    // The replays lock their serial ports, pseudo-terminals here, in a /run/lock of this
    // test's own: a lock that another program on the machine holds, or left, for the same
    // terminal number must not refuse them.
    PrivateDev::isolateLockDirs();
    QCoreApplication app(argc, argv);
    TestReplaySignals test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_replaysignals.moc"
