// quarvel-replay's virtual port in this process: the terminal and its link, a reader
// that comes, reads slowly and leaves, and the end that waits for it to read the last line.

#include "common/error.h"
#include "common/systemerror.h"
#include "outputs/ptyoutput.h"
#include "serial/linesettings.h"
#include "support/restuse.h"
#include "support/timeout.h"

#include <QDir>
#include <QHash>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <memory>
#include <numeric>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

using quarvel::Error;
using quarvel::LineSettings;
using quarvel::PtyOutput;
using quarvel::test::kTimeoutMs;
using quarvel::test::RestUse;
using quarvel::test::systemCalls;
using quarvel::test::useOverBeats;

namespace {

// The descriptors this process has open now.
qsizetype openDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size();
}

// A program with the port open, as gpsd holds it.
class Reader
{
public:
    explicit Reader(const QString &link)
        : m_fd(::open(QFile::encodeName(link).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
    {
    }
    ~Reader() { close(); }

    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    void write(const QByteArray &bytes) { QCOMPARE(::write(m_fd, bytes.constData(), size_t(bytes.size())), bytes.size()); }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // At most count bytes of what waits, into received().
    qsizetype read(qsizetype count = 1 << 20)
    {
        QByteArray bytes(count, Qt::Uninitialized);
        const ssize_t n = ::read(m_fd, bytes.data(), size_t(count));
        if (n > 0)
            received += bytes.left(n);
        return n > 0 ? n : 0;
    }

    // All received so far, with what waits now.
    const QByteArray &readNow()
    {
        read();
        return received;
    }

    QByteArray received;

private:
    int m_fd = -1;
};

// A port whose end the test watches look at it.
class WatchedPty : public PtyOutput
{
public:
    using PtyOutput::PtyOutput;

    bool drained() const override
    {
        ++looks;
        return PtyOutput::drained();
    }

    mutable int looks = 0;
};

QByteArray numberedLine(int number, qsizetype size)
{
    const QByteArray start = "$N," + QByteArray::number(number).rightJustified(4, '0') + ',';
    return start + QByteArray(size - start.size() - 2, 'x') + "\r\n";
}

} // namespace

class TestPtyOutput : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString link(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // The terminal carries every speed the options offer.
    void theTerminalHasTheSpeedGiven_data()
    {
        QTest::addColumn<int>("speed");
        QTest::addColumn<speed_t>("code");
        const QHash<int, speed_t> codes{{4800, B4800},   {9600, B9600},   {19200, B19200},
                                        {38400, B38400}, {57600, B57600}, {115200, B115200}};
        for (const qint32 speed : LineSettings::offered(LineSettings::Speeds::Replay))
            QTest::newRow(qPrintable(QStringLiteral("%1 bit/s").arg(speed))) << int(speed) << codes.value(speed);
    }

    void theTerminalHasTheSpeedGiven()
    {
        QFETCH(int, speed);
        QFETCH(speed_t, code);
        QVERIFY(code != 0);
        PtyOutput output(link(QStringLiteral("speed")), speed);
        Reader reader(output.link());
        QVERIFY(reader.isOpen());
        termios settings{};
        QCOMPARE(::tcgetattr(reader.descriptor(), &settings), 0);
        QCOMPARE(::cfgetospeed(&settings), code);
        QCOMPARE(::cfgetispeed(&settings), code);
        // Raw, eight bits a byte, and a reader that blocks waits for a byte rather than
        // taking an empty read for the end.
        QCOMPARE(settings.c_lflag & (ICANON | ECHO | ISIG), tcflag_t(0));
        QCOMPARE(settings.c_cflag & CSIZE, tcflag_t(CS8));
        QCOMPARE(settings.c_cc[VMIN], cc_t(1));
    }

    // Made as the system makes a serial device: still its maker's, in group dialout where
    // there is one, and open to that group.
    void theTerminalIsMadeLikeASerialDevice()
    {
        PtyOutput output(link(QStringLiteral("owned")), 4800);
        struct stat port{};
        QCOMPARE(::stat(QFile::encodeName(output.slavePath()).constData(), &port), 0);
        QCOMPARE(port.st_uid, ::geteuid());
        const group *dialout = ::getgrnam("dialout");
        if (!dialout)
            QSKIP("This machine has no group dialout.");
        QCOMPARE(port.st_gid, dialout->gr_gid);
        QCOMPARE(port.st_mode & 07777, mode_t(0660));
    }

    // What cannot be made is said, and nothing of it is left open or behind.
    void whatCannotBeMadeIsToldAndLeftNothingOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("linkedTo");
        QTest::addColumn<int>("speed");
        QTest::addColumn<QString>("told");
        QTest::newRow("a speed no terminal has") << QStringLiteral("odd-speed") << QString() << 1200
                                                 << QStringLiteral("A porta virtual não aceita a velocidade de 1200 bit/s.");
        QTest::newRow("a folder that does not exist")
            << QStringLiteral("no-such-folder/gps") << QString() << 4800
            << QStringLiteral("Não foi possível criar o link “LINK”: a pasta “FOLDER” não existe.");
        // Where it leads cannot be known, so it may be someone's.
        QTest::newRow("a link that leads to itself")
            << QStringLiteral("loop") << QStringLiteral("loop") << 4800
            << QStringLiteral("O link “LINK” não pôde ser seguido (%1); ele não será substituído.")
                   .arg(quarvel::systemErrorText(ELOOP));
    }

    void whatCannotBeMadeIsToldAndLeftNothingOpen()
    {
        QFETCH(QString, name);
        QFETCH(QString, linkedTo);
        QFETCH(int, speed);
        QFETCH(QString, told);
        told.replace(QStringLiteral("LINK"), link(name)).replace(QStringLiteral("FOLDER"), QFileInfo(link(name)).path());
        if (!linkedTo.isEmpty())
            QVERIFY(QFile::link(linkedTo, link(name)));
        const qsizetype before = openDescriptors();
        try {
            PtyOutput output(link(name), speed);
            QFAIL("the port was made");
        } catch (const Error &error) {
            QCOMPARE(error.text(), told);
        }
        QCOMPARE(openDescriptors(), before);
        if (!linkedTo.isEmpty())
            QCOMPARE(QFileInfo(link(name)).symLinkTarget(), link(linkedTo));
    }

    // A link that leads nowhere, left by a run that was killed, is taken over.
    void aLinkThatLeadsNowhereIsTakenOver_data()
    {
        QTest::addColumn<QString>("linkedTo");
        QTest::newRow("to nothing") << QStringLiteral("/nonexistent");
        QTest::newRow("through a file") << QStringLiteral("FILE/gps");
    }

    void aLinkThatLeadsNowhereIsTakenOver()
    {
        QFETCH(QString, linkedTo);
        const QString file = link(QStringLiteral("a-file"));
        QFile plain(file);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        const QString path = link(QStringLiteral("left-behind"));
        QVERIFY(QFile::link(linkedTo.replace(QStringLiteral("FILE"), file), path));
        // What a run of the same process number left of its own taking over.
        const QString leftover = path + QStringLiteral(".quarvel-replay-%1").arg(::getpid());
        QVERIFY(QFile::link(QStringLiteral("/nonexistent"), leftover));
        PtyOutput output(path, 4800);
        QCOMPARE(QFileInfo(path).symLinkTarget(), output.slavePath());
        QVERIFY(!QFileInfo(leftover).isSymLink());
    }

    // A link to a device is someone's: one to a pseudo-terminal's slave (majors 136 to 143)
    // most likely another replay's, which is said so.
    void aLinkToADeviceIsLeftAlone_data()
    {
        QTest::addColumn<unsigned>("major");
        QTest::addColumn<bool>("aTerminal");
        QTest::newRow("just below the terminals") << 135u << false;
        QTest::newRow("the first of the terminals") << 136u << true;
        QTest::newRow("the last of the terminals") << 143u << true;
        QTest::newRow("just above the terminals") << 144u << false;
    }

    void aLinkToADeviceIsLeftAlone()
    {
        QFETCH(unsigned, major);
        QFETCH(bool, aTerminal);
        // Made only to be looked at, never opened.
        const QString node = link(QStringLiteral("device-%1").arg(major));
        if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0600, makedev(major, 0)) != 0)
            QSKIP("This test cannot make a device node (it needs root).");
        const QString path = link(QStringLiteral("to-device-%1").arg(major));
        QVERIFY(QFile::link(node, path));
        const QString told = aTerminal
            ? QStringLiteral("O link “%1” aponta para %2, um dispositivo em uso (talvez por outro quarvel-replay); ele "
                             "não será substituído.")
            : QStringLiteral("O link “%1” aponta para “%2”, que é um dispositivo de caracteres; ele não será "
                             "substituído.");
        try {
            PtyOutput output(path, 4800);
            QFAIL("the link was replaced");
        } catch (const Error &error) {
            QCOMPARE(error.text(), told.arg(path, node));
        }
        QCOMPARE(QFileInfo(path).symLinkTarget(), node);
    }

    // A program started with its standard input closed: the terminal the port opens may
    // be descriptor 0, and it is closed, flushed and drained like any other.
    void descriptorZeroIsOneToo()
    {
        const int input = ::dup(0);
        QVERIFY(input >= 0);
        auto restore = qScopeGuard([input] {
            ::dup2(input, 0);
            ::close(input);
        });
        const auto zeroIsOpen = [] { return ::fcntl(0, F_GETFD) >= 0; };
        {
            PtyOutput output(link(QStringLiteral("zero")), 9600);
            auto reader = std::make_unique<Reader>(output.link());
            QVERIFY(reader->isOpen());
            // The first reader leaves a line unread, which the next must not get.
            output.send("$FIRST\r\n");
            QCOMPARE(::close(0), 0);
            reader.reset();
            QTRY_COMPARE_WITH_TIMEOUT(output.state(), QStringLiteral("pty %1 (sem leitor)").arg(output.link()), kTimeoutMs);
            QVERIFY(!zeroIsOpen());
            QCOMPARE(::dup2(input, 0), 0);
            reader = std::make_unique<Reader>(output.link());
            QVERIFY(reader->isOpen());
            output.send("$NEXT\r\n");
            QTRY_COMPARE_WITH_TIMEOUT(reader->readNow(), QByteArray("$NEXT\r\n"), kTimeoutMs);

            output.send("$LAST\r\n");
            QCOMPARE(::close(0), 0);
            output.finish();
            QVERIFY(zeroIsOpen());
            QVERIFY(!output.drained());
            QTRY_COMPARE_WITH_TIMEOUT(reader->readNow(), QByteArray("$NEXT\r\n$LAST\r\n"), kTimeoutMs);
            QTRY_VERIFY_WITH_TIMEOUT(output.drained(), kTimeoutMs);
        }
        QVERIFY(!zeroIsOpen());
    }

    // The link names the terminal while the port is there and goes with it; one that names
    // something else by then is someone else's and stays.
    void theLinkGoesWithThePort()
    {
        const QString path = link(QStringLiteral("gone"));
        const qsizetype before = openDescriptors();
        {
            PtyOutput output(path, 9600);
            QCOMPARE(QFileInfo(path).symLinkTarget(), output.slavePath());
            Reader reader(path);
            QVERIFY(reader.isOpen());
            output.send("$A\r\n");
            output.finish();
            QTRY_COMPARE_WITH_TIMEOUT(reader.readNow(), QByteArray("$A\r\n"), kTimeoutMs);
            QVERIFY(output.drained());
        }
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(openDescriptors(), before);

        const QString kept = link(QStringLiteral("kept"));
        {
            PtyOutput output(kept, 9600);
            QVERIFY(QFile::remove(kept));
            QVERIFY(QFile::link(QStringLiteral("/nonexistent"), kept));
        }
        QCOMPARE(QFileInfo(kept).symLinkTarget(), QStringLiteral("/nonexistent"));
    }

    // Lines go out only to a reader: one that opens the port later starts with the line
    // of its own time, and what it sends back comes as it is, however much it is.
    void linesGoToAReaderOnly()
    {
        PtyOutput output(link(QStringLiteral("reader")), 9600);
        QList<QByteArray> received;
        connect(&output, &PtyOutput::received, this, [&received](const QByteArray &bytes) { received << bytes; });
        int arrivals = 0;
        connect(&output, &PtyOutput::readerArrived, this, [&arrivals] { ++arrivals; });
        output.watchForReader();
        output.send("$STALE\r\n");
        QCOMPARE(output.state(), QStringLiteral("pty %1 (sem leitor)").arg(output.link()));

        Reader reader(output.link());
        QVERIFY(reader.isOpen());
        QTRY_COMPARE_WITH_TIMEOUT(arrivals, 1, kTimeoutMs);
        QCOMPARE(output.state(), QStringLiteral("pty %1").arg(output.link()));
        output.send("$FRESH\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(reader.readNow(), QByteArray("$FRESH\r\n"), kTimeoutMs);
        QVERIFY(output.drained());

        // A single byte comes on its own.
        reader.write("!");
        QTRY_COMPARE_WITH_TIMEOUT(received, QList<QByteArray>{"!"}, kTimeoutMs);
        QCOMPARE(output.state(), QStringLiteral("pty %1").arg(output.link()));
        received.clear();

        // A reader that sends as fast as it can, more than many wake-ups read: all of it
        // comes, in order, a byte of every value among it.
        QByteArray answer;
        for (int k = 0; answer.size() < 16 * PtyOutput::kReadPerWakeUp; ++k)
            answer += QByteArray::number(k).rightJustified(6, '0') + QByteArray(250, char(k)) + "\r\n";
        std::atomic<bool> giveUp = false;
        std::thread flood([&] {
            for (qsizetype sent = 0; sent < answer.size() && !giveUp;) {
                const ssize_t n = ::write(reader.descriptor(), answer.constData() + sent, size_t(answer.size() - sent));
                pollfd room{reader.descriptor(), POLLOUT, 0};
                if (n > 0)
                    sent += n;
                else
                    ::poll(&room, 1, 100);
            }
        });
        auto stopFlood = qScopeGuard([&] {
            giveUp = true;
            flood.join();
        });
        const auto receivedSize = [&] {
            return std::accumulate(received.cbegin(), received.cend(), qsizetype(0),
                                   [](qsizetype size, const QByteArray &bytes) { return size + bytes.size(); });
        };
        QTRY_COMPARE_WITH_TIMEOUT(receivedSize(), answer.size(), kTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(received.join(), answer, kTimeoutMs);

        reader.close();
        QTRY_COMPARE_WITH_TIMEOUT(output.state(), QStringLiteral("pty %1 (sem leitor)").arg(output.link()), kTimeoutMs);
        QCOMPARE(arrivals, 1);
        // A reader that leaves is no bytes received.
        QCOMPARE(received.join(), answer);
        QVERIFY(!received.contains(QByteArray()));
    }

    // A reader that stops reading fills the terminal: each line that comes while the one
    // before has not gone out whole is skipped whole, and what the reader gets when it
    // reads again is whole lines, in order, the newest among them.
    void aReaderThatStopsReadingGetsWholeLines()
    {
        PtyOutput output(link(QStringLiteral("stalled")), 9600);
        Reader reader(output.link());
        QVERIFY(reader.isOpen());
        // Far more than the terminal holds.
        constexpr int kLines = 2000;
        for (int k = 0; k < kLines; ++k)
            output.send(numberedLine(k, 1000));
        const QByteArray last = numberedLine(kLines, 1000);
        for (int k = 0; !reader.received.contains(last) && k < 100000; ++k) {
            reader.read(100);
            QCoreApplication::processEvents();
            output.send(last);
        }
        const qsizetype lastAt = reader.received.indexOf(last);
        QVERIFY(lastAt > 0);
        QList<QByteArray> lines = reader.received.left(lastAt + last.size()).split('\n');
        QVERIFY(lines.takeLast().isEmpty());
        QVERIFY2(lines.size() > 2 && lines.size() < kLines, reader.received.left(80).constData());
        QCOMPARE(lines.first() + '\n', numberedLine(0, 1000));
        int previous = -1;
        for (const QByteArray &line : std::as_const(lines)) {
            const int number = line.mid(3, 4).toInt();
            QCOMPARE(line + '\n', numberedLine(number, 1000));
            QVERIFY2(number > previous, line.left(8).constData());
            previous = number;
        }
    }

    // A port with nothing to send waits quietly, with a reader and after it has gone.
    void aPortAtRestWaitsQuietly()
    {
        if (systemCalls() < 0)
            QSKIP("This system does not count a process's reads and writes (/proc/self/io).");
        PtyOutput output(link(QStringLiteral("rest")), 9600);
        // A line longer than the terminal holds, which goes out as the reader makes room.
        auto reader = std::make_unique<Reader>(output.link());
        output.send(numberedLine(1, 100000));
        QTRY_COMPARE_WITH_TIMEOUT(reader->readNow(), numberedLine(1, 100000), kTimeoutMs);
        RestUse use = useOverBeats();
        QVERIFY2(use.quiet(), qPrintable(QStringLiteral("with a reader: %1 calls, %2 of a processor").arg(use.calls).arg(use.processor)));
        reader.reset();
        QTRY_COMPARE_WITH_TIMEOUT(output.state(), QStringLiteral("pty %1 (sem leitor)").arg(output.link()), kTimeoutMs);
        use = useOverBeats();
        QVERIFY2(use.quiet(), qPrintable(QStringLiteral("without: %1 calls, %2 of a processor").arg(use.calls).arg(use.processor)));
    }

    // With nobody reading, nothing waits for the end: neither with no reader at all nor
    // with one that has just gone, before the port has heard of it.
    void theEndWithoutAReaderWaitsForNothing()
    {
        PtyOutput output(link(QStringLiteral("alone")), 9600);
        output.send("$A\r\n");
        output.finish();
        QVERIFY(output.drained());

        PtyOutput left(link(QStringLiteral("just-left")), 9600);
        auto reader = std::make_unique<Reader>(left.link());
        left.send(numberedLine(1, 100000));
        reader.reset();
        left.finish();
        QVERIFY(left.drained());
        QCOMPARE(left.state(), QStringLiteral("pty %1 (sem leitor)").arg(left.link()));
    }

    // A reader that leaves in the middle of a line: the next reader starts with a line of
    // its own time, not what was left of the old one.
    void theNextReaderStartsWithANewLine()
    {
        PtyOutput output(link(QStringLiteral("cut")), 9600);
        auto reader = std::make_unique<Reader>(output.link());
        output.send(numberedLine(1, 100000));
        reader.reset();
        QTRY_COMPARE_WITH_TIMEOUT(output.state(), QStringLiteral("pty %1 (sem leitor)").arg(output.link()), kTimeoutMs);
        reader = std::make_unique<Reader>(output.link());
        output.send("$NEW\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(reader->readNow(), QByteArray("$NEW\r\n"), kTimeoutMs);
    }

    // A program this one starts gets none of the port's descriptors: one there would keep
    // the terminal's reader side open after this program has gone.
    void noDescriptorOfThePortIsInherited()
    {
        PtyOutput output(link(QStringLiteral("inherited")), 9600);
        Reader reader(output.link());
        output.send("$A\r\n");
        output.finish();
        const QDir descriptors(QStringLiteral("/proc/self/fd"));
        int terminals = 0;
        for (const QString &name : descriptors.entryList(QDir::Files | QDir::System)) {
            const QString target = QFile::symLinkTarget(descriptors.filePath(name));
            if (target != u"/dev/ptmx" && target != output.slavePath())
                continue;
            ++terminals;
            QVERIFY2(::fcntl(name.toInt(), F_GETFD) & FD_CLOEXEC, qPrintable(target));
        }
        // The master, the reader's and the end's own look at the slave.
        QCOMPARE(terminals, 3);
    }

    // At the end, with lines still in the terminal: the port says it has not handed them
    // on until the reader, reading a little at a time, has taken them all, and then says so
    // once; meanwhile it looks every few milliseconds, not in a busy loop.
    void theEndWaitsForAReaderThatReadsSlowly()
    {
        WatchedPty output(link(QStringLiteral("slow")), 9600);
        Reader reader(output.link());
        QVERIFY(reader.isOpen());
        // Longer than the terminal holds: some of it waits in the port until the reader
        // makes room.
        const QByteArray line = numberedLine(1, 100000);
        output.send(line);
        QList<bool> drainedWhenHandedOn;
        connect(&output, &PtyOutput::handedOn, this,
                [&] { drainedWhenHandedOn << (reader.received == line && output.PtyOutput::drained()); });
        output.finish();
        QVERIFY(!output.PtyOutput::drained());

        // A reader that takes a few kilobytes at each beat of the port's own looking.
        int beats = 0;
        QTimer beat;
        beat.setInterval(10);
        connect(&beat, &QTimer::timeout, this, [&] {
            ++beats;
            reader.read(4096);
        });
        beat.start();
        const int looksBefore = output.looks;
        QTRY_VERIFY_WITH_TIMEOUT(!drainedWhenHandedOn.isEmpty(), kTimeoutMs);
        QCOMPARE(reader.received, line);
        QCOMPARE(drainedWhenHandedOn, QList<bool>{true});
        QVERIFY2(output.looks - looksBefore <= 2 * beats + 2,
                 qPrintable(QStringLiteral("%1 looks in %2 beats").arg(output.looks - looksBefore).arg(beats)));

        // Said once, and the looking stops.
        const int looksAtEnd = output.looks;
        const int beatsAtEnd = beats;
        QTRY_VERIFY_WITH_TIMEOUT(beats >= beatsAtEnd + 5, kTimeoutMs);
        QCOMPARE(drainedWhenHandedOn.size(), 1);
        QCOMPARE(output.looks, looksAtEnd);
    }
};

QTEST_GUILESS_MAIN(TestPtyOutput)
#include "tst_ptyoutput.moc"
