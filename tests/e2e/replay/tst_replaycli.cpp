// quarvel-replay, the real binary, with pseudo-terminals, loopback sockets and, for a
// device pulled and plugged back, a private /dev of its own.

#include "outputs/udpoutput.h"
#include "support/gpsd.h"
#include "support/loopbackclient.h"
#include "support/privatedev.h"
#include "support/ptydevice.h"
#include "support/replayprocess.h"
#include "support/wirelines.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkDatagram>
#include <QProcess>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QUdpSocket>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <netinet/in.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using quarvel::UdpOutput;
using quarvel::test::Gpsd;
using quarvel::test::LoopbackClient;
using quarvel::test::NmeaFixes;
using quarvel::test::PrivateDev;
using quarvel::test::PtyDevice;
using quarvel::test::wireBytes;

namespace {

constexpr int kTimeoutMs = 30000;

// Lines with bytes outside ASCII, a NUL and an empty line among them.
const QList<QByteArray> kLines{QByteArray("$GPGGA,A\xe7\xe3o", 12), QByteArray("B\0\xff", 3), QByteArray(),
                               QByteArray("$GPRMC,C")};


// One cycle as it goes out: every line in order, then the last one once more.
QList<QByteArray> cycleOf(const QList<QByteArray> &lines)
{
    return lines + QList<QByteArray>{lines.last()};
}

// The whole lines of a stream, without their CR LF; a piece after the last CR LF is left out.
QList<QByteArray> linesOf(const QByteArray &stream)
{
    return quarvel::test::receivedLines(stream, quarvel::test::TornEnd::LeftOut);
}

// Whether the lines are the replay's cycle, entered at any point of it.
bool followsCycle(const QList<QByteArray> &received, const QList<QByteArray> &cycle)
{
    for (qsizetype start = 0; start < cycle.size(); ++start) {
        bool all = true;
        for (qsizetype i = 0; all && i < received.size(); ++i)
            all = received[i] == cycle[(start + i) % cycle.size()];
        if (all)
            return true;
    }
    return false;
}

// What each rewrite of the status line shows, from what a terminal received: the text
// after each "\r\033[K" up to the next one. A message's row is left out, and so is the
// last rewrite, which may still be arriving.
QStringList statusRewrites(const QByteArray &stream)
{
    static const QByteArray marker = "\r\033[K";
    QStringList shown;
    qsizetype at = stream.indexOf(marker);
    while (at >= 0) {
        const qsizetype next = stream.indexOf(marker, at + marker.size());
        if (next < 0)
            break;
        const QByteArray text = stream.mid(at + marker.size(), next - at - marker.size());
        if (!text.isEmpty() && !text.contains('\n'))
            shown << QString::fromUtf8(text);
        at = next;
    }
    return shown;
}

// The slave side of a virtual port, read as a program such as gpsd reads it.
class PtyReader : public QObject
{
public:
    explicit PtyReader(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
    {
        if (m_fd < 0)
            return;
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            char buffer[4096];
            ssize_t n = 0;
            while ((n = ::read(m_fd, buffer, sizeof buffer)) > 0)
                m_received.append(buffer, n);
        });
    }
    ~PtyReader() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool isOpen() const { return m_fd >= 0; }
    const QByteArray &received() const { return m_received; }
    void write(const QByteArray &bytes) { QCOMPARE(::write(m_fd, bytes.constData(), size_t(bytes.size())), bytes.size()); }
    // As much as the terminal takes now.
    void writeSome(const QByteArray &bytes) { [[maybe_unused]] const ssize_t n = ::write(m_fd, bytes.constData(), size_t(bytes.size())); }

private:
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_received;
};

// quarvel-replay, the real binary.
class Replay : public quarvel::test::ReplayProcess
{
public:
    Replay()
        : ReplayProcess(QStringLiteral(QUARVEL_REPLAY_BINARY))
    {
    }
};

} // namespace

class TestReplayCli : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }

    // quarvel-replay with standard output and standard error on one terminal, as in a shell.
    static void startOnTerminal(QProcess &process, const PtyDevice &terminal, const QStringList &arguments)
    {
        const QByteArray path = QFile::encodeName(terminal.slavePath());
        process.setChildProcessModifier([path] {
            const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY);
            const winsize wide{24, 200, 0, 0};
            ::ioctl(fd, TIOCSWINSZ, &wide);
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
        });
        process.start(QStringLiteral(QUARVEL_REPLAY_BINARY), arguments);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The file ends without a line break, which adds no empty line.
        m_file = writeFile(QStringLiteral("lines.nmea"), wireBytes(kLines).chopped(2));
        QVERIFY(!m_file.isEmpty());
    }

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
        arguments.replaceInStrings(QStringLiteral("FILE"), m_file);
        Replay replay;
        replay.start(arguments);
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QCOMPARE(replay.exitCode(), 1);
        QVERIFY2(replay.messages().contains(message), qPrintable(replay.messages()));
    }

    void theCycleOverAVirtualPort()
    {
        const QString link = m_dir.filePath(QStringLiteral("gps"));
        // A link left behind by an earlier run is replaced.
        QVERIFY(QFile::link(QStringLiteral("/nonexistent"), link));
        Replay replay;
        replay.start({QStringLiteral("--pty"), link, QStringLiteral("-i"), QStringLiteral("20"), m_file});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).symLinkTarget().startsWith(QStringLiteral("/dev/pts/")), kTimeoutMs);

        PtyReader reader(link);
        QVERIFY(reader.isOpen());
        const qsizetype enough = 3 * cycleOf(kLines).size();
        QTRY_VERIFY_WITH_TIMEOUT(linesOf(reader.received()).size() >= enough, kTimeoutMs);
        // The reader came in at some tick; from there, whole lines of the cycle, bytes exact.
        const QList<QByteArray> lines = linesOf(reader.received());
        QVERIFY2(followsCycle(lines, cycleOf(kLines)), reader.received().toPercentEncoding().constData());
        QVERIFY(reader.received().startsWith(lines.first() + "\r\n"));

        // What the reader sends goes to standard output as it is.
        const QByteArray answer("$PQRV,\xff\x00ok\r\n", 12);
        reader.write(answer);
        QTRY_COMPARE_WITH_TIMEOUT(replay.standardOutput(), answer, kTimeoutMs);
        QVERIFY(replay.running());
        // Standard error is no terminal here: no status line, only the start's notice.
        QCOMPARE(replay.messages().count(u'\n'), 1);
        QVERIFY(!replay.messages().contains(u'\r'));
    }

    void theVirtualPortIsMadeLikeASerialDevice()
    {
        const group *dialout = ::getgrnam("dialout");
        if (!dialout)
            QSKIP("This machine has no group dialout.");
        const QString link = m_dir.filePath(QStringLiteral("dialout-link"));
        Replay replay;
        replay.start({QStringLiteral("--pty"), link, m_file});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).isSymLink(), kTimeoutMs);
        struct stat port{};
        QCOMPARE(::stat(QFile::encodeName(link).constData(), &port), 0);
        QVERIFY(S_ISCHR(port.st_mode));
        QCOMPARE(port.st_gid, dialout->gr_gid);
        QCOMPARE(port.st_mode & 07777, mode_t(0660));
    }

    // Whatever is at the path, told by what lstat() and, for a file or a folder, what it
    // holds: the same before and after means left exactly as it was.
    static QByteArray whatIsAt(const QString &path)
    {
        const QByteArray name = QFile::encodeName(path);
        struct stat at{};
        if (::lstat(name.constData(), &at) != 0)
            return "nothing";
        QByteArray what = QByteArray::number(at.st_mode) + ' ' + QByteArray::number(at.st_ino) + ' '
            + QByteArray::number(qint64(at.st_mtim.tv_sec)) + '.' + QByteArray::number(qint64(at.st_mtim.tv_nsec));
        if (S_ISLNK(at.st_mode))
            return what + " -> " + QFile::encodeName(QFile::symLinkTarget(path));
        if (S_ISDIR(at.st_mode))
            return what + " holds " + QFile::encodeName(QDir(path).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).join(u','));
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? what + " holds " + file.readAll() : what;
    }

    // What is at the path given to --pty: only a link that leads nowhere is taken over.
    void onlyALinkThatLeadsNowhereIsReplaced_data()
    {
        QTest::addColumn<QString>("atLink");
        QTest::addColumn<QString>("message");
        const QString notALink = QStringLiteral("quarvel-replay: “LINK” já existe e é %1, não um link simbólico; nada "
                                                "foi substituído.\n");
        const QString leadsTo = QStringLiteral("quarvel-replay: O link “LINK” aponta para “%1”, que é %2; ele não será "
                                               "substituído.\n");
        QTest::newRow("a user's file") << "A FILE" << notALink.arg(QStringLiteral("um arquivo"));
        QTest::newRow("a folder") << "A FOLDER" << notALink.arg(QStringLiteral("uma pasta"));
        QTest::newRow("a link to a file") << "FILE" << leadsTo.arg(QStringLiteral("FILE"), QStringLiteral("um arquivo"));
        QTest::newRow("a link to a folder") << "DIR" << leadsTo.arg(QStringLiteral("DIR"), QStringLiteral("uma pasta"));
        QTest::newRow("a link to a device") << "/dev/null" << leadsTo.arg(QStringLiteral("/dev/null"), QStringLiteral("um dispositivo"));
        QTest::newRow("a terminal another replay serves")
            << "SERVED" << QStringLiteral("quarvel-replay: O link “LINK” aponta para SERVED, um dispositivo em uso (talvez "
                                          "por outro quarvel-replay); ele não será substituído.\n");
        QTest::newRow("a link that leads nowhere") << "/nonexistent" << QString();
        QTest::newRow("a link to a terminal that has gone") << "/dev/pts/999999" << QString();
    }

    void onlyALinkThatLeadsNowhereIsReplaced()
    {
        QFETCH(QString, atLink);
        QFETCH(QString, message);
        const QString link = m_dir.filePath(QStringLiteral("taken-link"));
        QDir(link).removeRecursively();
        QFile::remove(link);
        Replay first;
        if (atLink == u"SERVED") {
            first.start({QStringLiteral("--pty"), link, m_file});
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).symLinkTarget().startsWith(QStringLiteral("/dev/pts/")), kTimeoutMs);
            message.replace(QStringLiteral("SERVED"), QFileInfo(link).symLinkTarget());
        } else if (atLink == u"A FILE") {
            QCOMPARE(writeFile(QStringLiteral("taken-link"), "keep me"), link);
        } else if (atLink == u"A FOLDER") {
            QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("taken-link/kept")));
        } else {
            atLink.replace(QStringLiteral("FILE"), m_file).replace(QStringLiteral("DIR"), m_dir.path());
            QVERIFY(QFile::link(atLink, link));
        }
        message.replace(QStringLiteral("LINK"), link).replace(QStringLiteral("FILE"), m_file).replace(QStringLiteral("DIR"), m_dir.path());
        const QByteArray before = whatIsAt(link);

        Replay second;
        second.start({QStringLiteral("--pty"), link, QStringLiteral("-i"), QStringLiteral("20"), m_file});
        if (message.isEmpty()) {
            // Taken over, played, and gone at the end.
            QTRY_VERIFY_WITH_TIMEOUT(second.messages().contains(QStringLiteral("pronta.")), kTimeoutMs);
            QVERIFY(QFileInfo(link).symLinkTarget().startsWith(QStringLiteral("/dev/pts/")));
            QVERIFY(QFileInfo(link).symLinkTarget() != atLink);
            PtyReader reader(link);
            QVERIFY(reader.isOpen());
            QTRY_VERIFY_WITH_TIMEOUT(linesOf(reader.received()).size() >= cycleOf(kLines).size(), kTimeoutMs);
            QVERIFY(followsCycle(linesOf(reader.received()), cycleOf(kLines)));
            second.signal(SIGTERM);
            QTRY_VERIFY_WITH_TIMEOUT(second.ended(), kTimeoutMs);
            QCOMPARE(second.exitCode(), 0);
            QCOMPARE(whatIsAt(link), QByteArray("nothing"));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(second.ended(), kTimeoutMs);
        QCOMPARE(second.exitCode(), 1);
        QCOMPARE(second.messages(), message);
        QCOMPARE(whatIsAt(link), before);
        if (atLink == u"SERVED")
            QVERIFY(first.running());
    }

    // The shipped sample, played to gpsd through a virtual port, across a wrap of the
    // cycle: gpsd turns it into fixes true to the sample, passes its headings on to its
    // clients, and reports the sample's satellites in view at every sky report, after
    // the wrap too, where the last line goes out twice.
    void gpsdReadsTheVirtualPort()
    {
        if (const QString why = Gpsd::missing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString samplePath = QFINDTESTDATA("../resources/sample.nmea");
        QFile sampleFile(samplePath);
        QVERIFY(sampleFile.open(QIODevice::ReadOnly));
        const NmeaFixes sample = NmeaFixes::parse(sampleFile.readAll());
        QVERIFY(!sample.fixes.isEmpty() && !sample.headings.isEmpty() && sample.satellitesInView > 0);

        const QString link = m_dir.filePath(QStringLiteral("gpsd-link"));
        Replay replay;
        replay.start({QStringLiteral("--pty"), link, QStringLiteral("-i"), QStringLiteral("10"), samplePath});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).isSymLink(), kTimeoutMs);
        Gpsd gpsd;
        QVERIFY2(gpsd.start(link), gpsd.errors().constData());

        const auto kindOf = [](const QJsonObject &report) { return report.value(u"class").toString(); };
        // Sky reports after the fix time first went back, at the start of a new cycle.
        const auto skiesAfterTheWrap = [&] {
            const QList<QJsonObject> &reports = gpsd.reports();
            QString last;
            for (auto report = reports.begin(); report != reports.end(); ++report) {
                const QString time = report->value(u"time").toString();
                if (kindOf(*report) != u"TPV" || time.isEmpty())
                    continue;
                if (!last.isEmpty() && time < last)
                    return std::count_if(report, reports.end(), [&](const QJsonObject &r) { return kindOf(r) == u"SKY"; });
                last = time;
            }
            return qsizetype(0);
        };
        QTRY_VERIFY2_WITH_TIMEOUT(skiesAfterTheWrap() >= 2, gpsd.errors().constData(), 120000);

        qsizetype fixes = 0;
        qsizetype headings = 0;
        for (const QJsonObject &report : gpsd.reports()) {
            const QByteArray what = QJsonDocument(report).toJson(QJsonDocument::Compact);
            if (kindOf(report) == u"TPV" && report.contains(u"lat")) {
                const QPointF position(report.value(u"lon").toDouble(), report.value(u"lat").toDouble());
                QVERIFY2(sample.has(position, QTime()), what.constData());
                ++fixes;
            } else if (kindOf(report) == u"ATT" && report.contains(u"heading")) {
                QVERIFY2(sample.hasHeading(report.value(u"heading").toDouble()), what.constData());
                ++headings;
            } else if (kindOf(report) == u"SKY" && report.contains(u"satellites")) {
                QVERIFY2(report.value(u"satellites").toArray().size() == sample.satellitesInView, what.constData());
            }
        }
        QVERIFY(fixes >= 3);
        QVERIFY(headings >= 3);
        gpsd.stop();
    }

    void aStatusLineOnATerminal()
    {
        // Standard error a terminal: one status line, rewritten in place at every tick.
        PtyDevice terminal;
        PtyDevice device;
        const QByteArray path = QFile::encodeName(terminal.slavePath());
        QProcess process;
        process.setChildProcessModifier([path] {
            const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY);
            // Wide enough for the whole status line, which is cut to the terminal's width.
            const winsize wide{24, 200, 0, 0};
            ::ioctl(fd, TIOCSWINSZ, &wide);
            ::dup2(fd, STDERR_FILENO);
        });
        process.start(QStringLiteral(QUARVEL_REPLAY_BINARY),
                      {QStringLiteral("--udp"), QStringLiteral("127.0.0.1:9"), QStringLiteral("-d"), device.slavePath(),
                       QStringLiteral("-s"), QStringLiteral("4800"), QStringLiteral("-i"), QStringLiteral("10"),
                       QStringLiteral("-c"), QStringLiteral("2"), m_file});
        QVERIFY(process.waitForFinished(kTimeoutMs));
        QVERIFY2(process.exitCode() == 0, terminal.received().constData());
        QTRY_VERIFY_WITH_TIMEOUT(terminal.received().endsWith("\r\033[K"), kTimeoutMs);
        const QByteArray shown = terminal.received();
        QVERIFY(!shown.contains('\n'));
        // Every tick's line, the wrap tick still in the cycle it ends; each output as the
        // user gave it, a serial one by its device and speed.
        const QByteArray outputs = " \xc2\xb7 serial " + QFile::encodeName(device.slavePath())
            + " a 4800 bit/s \xc2\xb7 udp 127.0.0.1:9";
        QList<QByteArray> expected;
        for (const QByteArray cycle : {"1", "2"}) {
            for (const QByteArray line : {"1", "2", "3", "4"})
                expected.append("linha " + line + " de 4 \xc2\xb7 ciclo " + cycle + outputs);
            expected.append("linha 4 de 4, de novo \xc2\xb7 ciclo " + cycle + outputs);
        }
        QList<QByteArray> statuses = shown.split('\r');
        statuses.removeAll(QByteArray());
        QCOMPARE(statuses.takeLast(), QByteArray("\033[K"));
        for (QByteArray &status : statuses) {
            QVERIFY2(status.startsWith("\033[K"), status.constData());
            status.remove(0, 3);
        }
        QCOMPARE(statuses, expected);
    }

    void theStatusLineFitsTheTerminal()
    {
        // Wider than the terminal, the line would wrap and leave a row behind at every
        // rewrite: it is cut to the columns, a whole field at a time, and cut anew once
        // the terminal is resized. Every rewrite leaves the last column free.
        PtyDevice terminal;
        terminal.setColumns(40);
        const QByteArray path = QFile::encodeName(terminal.slavePath());
        QProcess process;
        process.setChildProcessModifier([path] { ::dup2(::open(path.constData(), O_RDWR | O_NOCTTY), STDERR_FILENO); });
        process.start(QStringLiteral(QUARVEL_REPLAY_BINARY),
                      {QStringLiteral("--udp"), QStringLiteral("127.0.0.1:9"), QStringLiteral("--udp"),
                       QStringLiteral("127.0.0.2:9"), QStringLiteral("--udp"), QStringLiteral("127.0.0.3:9"),
                       QStringLiteral("-i"), QStringLiteral("10"), m_file});
        const auto stop = qScopeGuard([&] { process.kill(); process.waitForFinished(kTimeoutMs); });
        const QString outputs = QStringLiteral(" · udp 127.0.0.1:9 · udp 127.0.0.2:9 · udp 127.0.0.3:9");
        const QRegularExpression at40(QStringLiteral("^linha \\d de 4(, de novo)? · ciclo [\\d.]+ · …$"));
        const QRegularExpression at60(
            QStringLiteral("^linha \\d de 4(, de novo)? · ciclo [\\d.]+ · udp 127.0.0.1:9 · …$"));
        const auto resize = [&](unsigned short columns) {
            terminal.setColumns(columns);
            return ::kill(pid_t(process.processId()), SIGWINCH) == 0;
        };

        QTRY_VERIFY_WITH_TIMEOUT(statusRewrites(terminal.received()).size() >= 3, kTimeoutMs);
        const QStringList narrow = statusRewrites(terminal.received());
        QVERIFY(resize(200));
        const qsizetype wideFrom = terminal.received().size();
        const auto shownWhole = [&] {
            const QStringList shown = statusRewrites(terminal.received().mid(wideFrom));
            return std::any_of(shown.cbegin(), shown.cend(), [&](const QString &text) { return text.endsWith(outputs); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(shownWhole(), kTimeoutMs);
        const qsizetype shrunkFrom = terminal.received().size();
        QVERIFY(resize(60));
        // Until the program has read the new width, a rewrite may still be the wide one.
        const auto cutAt60 = [&] {
            const QStringList shown = statusRewrites(terminal.received().mid(shrunkFrom));
            const auto first = std::find_if(shown.cbegin(), shown.cend(),
                                            [&](const QString &text) { return at60.match(text).hasMatch(); });
            return QStringList(first, shown.cend());
        };
        QTRY_VERIFY_WITH_TIMEOUT(cutAt60().size() >= 3, kTimeoutMs);
        const QStringList shrunk = cutAt60();
        const QStringList all = statusRewrites(terminal.received());

        for (const QString &text : narrow)
            QVERIFY2(at40.match(text).hasMatch() && text.size() <= 39, qPrintable(text));
        for (const QString &text : shrunk)
            QVERIFY2(at60.match(text).hasMatch() && text.size() <= 59, qPrintable(text));
        for (const QString &text : all)
            QVERIFY2(text.size() <= 199, qPrintable(text));
    }

    void aReceivedLineKeepsItsRowUntilItEnds()
    {
        // On the same terminal, an answer that comes in pieces is not wiped by the status
        // line between them; the status line comes back once the answer has ended its line.
        PtyDevice terminal;
        PtyDevice device;
        QProcess process;
        startOnTerminal(process, terminal, {QStringLiteral("-d"), device.slavePath(), QStringLiteral("-i"),
                                            QStringLiteral("10"), m_file});
        const auto stop = qScopeGuard([&] { process.kill(); process.waitForFinished(kTimeoutMs); });
        QTRY_VERIFY_WITH_TIMEOUT(terminal.received().contains("\r\033[Klinha "), kTimeoutMs);
        device.write("$ANS");
        QTRY_VERIFY_WITH_TIMEOUT(terminal.received().contains("$ANS"), kTimeoutMs);
        device.write("WER\n");
        QTRY_VERIFY_WITH_TIMEOUT(terminal.received().contains("WER\n"), kTimeoutMs);
        QVERIFY2(terminal.received().contains("$ANSWER\n"), terminal.received().constData());
        QTRY_VERIFY_WITH_TIMEOUT(terminal.received().contains("$ANSWER\n\r\033[Klinha "), kTimeoutMs);
    }

    void aMessageEndsAnUnfinishedReceivedLine()
    {
        // A message that comes while an answer's line is unfinished starts on a row of
        // its own, below the answer, which stays on the screen.
        PtyDevice terminal;
        PtyDevice device;
        QProcess process;
        startOnTerminal(process, terminal, {QStringLiteral("-d"), device.slavePath(), QStringLiteral("--tcp"),
                                            QStringLiteral("0"), QStringLiteral("-i"), QStringLiteral("10"), m_file});
        const auto stop = qScopeGuard([&] { process.kill(); process.waitForFinished(kTimeoutMs); });
        const QRegularExpression serving(QStringLiteral("Servidor TCP escutando em .*:(\\d+)\\."));
        QRegularExpressionMatch match;
        QTRY_VERIFY_WITH_TIMEOUT((match = serving.match(QString::fromLatin1(terminal.received()))).hasMatch(), kTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(terminal.received().contains("\r\033[Klinha "), kTimeoutMs);
        device.write("$ANS");
        QTRY_VERIFY_WITH_TIMEOUT(terminal.received().contains("$ANS"), kTimeoutMs);
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, match.captured(1).toUShort());
        QTRY_VERIFY_WITH_TIMEOUT(terminal.received().contains("Cliente TCP"), kTimeoutMs);
        QVERIFY2(terminal.received().contains("$ANS\nquarvel-replay: Cliente TCP "), terminal.received().constData());
    }

    void missedTicksAreNotMadeUp()
    {
        // At the default interval, a second. The replay is held up for three and a half
        // intervals, from just after a tick, so it comes back halfway between two ticks
        // of its grid: the one tick it handles then sends one line, and the next line
        // waits for the next tick. A count taken after that next tick proves nothing (a
        // machine busy enough to hold this test up for half a second): then it is tried
        // again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const QString link = m_dir.filePath(QStringLiteral("held-up"));
            Replay replay;
            replay.start({QStringLiteral("--pty"), link, m_file});
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).isSymLink(), kTimeoutMs);
            PtyReader reader(link);
            QVERIFY(reader.isOpen());
            const auto lines = [&] { return linesOf(reader.received()).size(); };
            QTRY_VERIFY_WITH_TIMEOUT(lines() >= 1, kTimeoutMs);
            const qsizetype before = lines();
            QTRY_VERIFY_WITH_TIMEOUT(lines() > before, kTimeoutMs);
            QElapsedTimer sinceTick;
            sinceTick.start();
            replay.signal(SIGSTOP);
            const auto until = [&](qint64 ms) {
                return QTest::qWaitFor([&] { return sinceTick.elapsed() >= ms; }, 60000);
            };
            QVERIFY(until(3500));
            const qsizetype held = lines();
            replay.signal(SIGCONT);
            QTRY_VERIFY_WITH_TIMEOUT(lines() > held, kTimeoutMs);
            QVERIFY(until(3700));
            const qsizetype after = lines();
            if (sinceTick.elapsed() >= 3950)
                continue;
            QCOMPARE(after, held + 1);
            QVERIFY(followsCycle(linesOf(reader.received()), cycleOf(kLines)));
            return;
        }
        QSKIP("The machine held this test up past the grid's next tick three times.");
    }

    // The last line of the last cycle reaches the virtual port's reader before the program
    // lets go of the port. Ten runs, as the kernel hands the bytes on a moment after the
    // write and a loss would show in some of them only.
    void theLastLineReachesTheVirtualPortsReader()
    {
        const QList<QByteArray> cycle = cycleOf(kLines);
        for (int run = 0; run < 10; ++run) {
            const QString link = m_dir.filePath(QStringLiteral("last-line-%1").arg(run));
            Replay replay;
            replay.start({QStringLiteral("--pty"), link, QStringLiteral("-c"), QStringLiteral("1"),
                          QStringLiteral("-i"), QStringLiteral("100"), m_file});
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).isSymLink(), kTimeoutMs);
            PtyReader reader(link);
            QVERIFY(reader.isOpen());
            QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
            QCOMPARE(replay.exitCode(), 0);
            QCoreApplication::processEvents();
            const QList<QByteArray> lines = linesOf(reader.received());
            QVERIFY2(lines.size() >= 2, qPrintable(QStringLiteral("run %1").arg(run)));
            QCOMPARE(lines, cycle.mid(cycle.size() - lines.size()));
        }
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
        const QString link = m_dir.filePath(QStringLiteral("stop-link"));
        Replay replay;
        replay.start({QStringLiteral("--pty"), link, QStringLiteral("--tcp"), QStringLiteral("0"), m_file});
        QTRY_VERIFY_WITH_TIMEOUT(replay.tcpPort() != 0, kTimeoutMs);
        QVERIFY(QFileInfo(link).isSymLink());
        replay.signal(signal);
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QCOMPARE(replay.exitCode(), 0);
        QVERIFY(!QFileInfo(link).isSymLink());
    }

    void cyclesEndTheReplay()
    {
        // The device's side of a serial port, opened by its path, takes every line.
        PtyDevice device;
        Replay replay;
        replay.start({QStringLiteral("-d"), device.slavePath(), QStringLiteral("--cycles"), QStringLiteral("2"),
                      QStringLiteral("-i"), QStringLiteral("10"), m_file});
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QCOMPARE(replay.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(device.received(), wireBytes(cycleOf(kLines) + cycleOf(kLines)), kTimeoutMs);
    }

    void aDeviceThatStopsReadingLosesWholeLines()
    {
        const QList<QByteArray> lines{"$A," + QByteArray(900, 'a'), "$B," + QByteArray(900, 'b'), QByteArray("$C,c")};
        const QString file = writeFile(QStringLiteral("slow.nmea"), wireBytes(lines));
        QUdpSocket receiver;
        QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
        QList<QByteArray> datagrams;
        connect(&receiver, &QUdpSocket::readyRead, this, [&] {
            while (receiver.hasPendingDatagrams())
                datagrams.append(receiver.receiveDatagram().data());
        });
        PtyDevice device;
        device.setReading(false);
        Replay replay;
        replay.start({QStringLiteral("-d"), device.slavePath(), QStringLiteral("--udp"),
                      QStringLiteral("127.0.0.1:%1").arg(receiver.localPort()), QStringLiteral("-i"),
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

    void aStalledReaderOfStandardOutputHoldsNothingUp_data()
    {
        QTest::addColumn<bool>("socket");
        QTest::newRow("pipe") << false;
        QTest::newRow("socket") << true;
    }

    void aStalledReaderOfStandardOutputHoldsNothingUp()
    {
        QFETCH(bool, socket);
        int output[2];
        QVERIFY((socket ? ::socketpair(AF_UNIX, SOCK_STREAM, 0, output) : ::pipe(output)) == 0);
        const auto closeOutput = qScopeGuard([&] {
            ::close(output[0]);
            ::close(output[1]);
        });
        const QString link = m_dir.filePath(QStringLiteral("stalled-output"));
        Replay replay;
        replay.setStandardOutput(output[1]);
        replay.start({QStringLiteral("--pty"), link, QStringLiteral("-i"), QStringLiteral("10"), m_file});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).isSymLink(), kTimeoutMs);
        PtyReader reader(link);
        QVERIFY(reader.isOpen());

        // The device answers far more than the pipe, never read, and the backlog hold.
        const QByteArray chunk(4096, 'r');
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] { reader.writeSome(chunk); });
        answer.start(1);
        QTRY_VERIFY_WITH_TIMEOUT(replay.messages().contains(QStringLiteral("não acompanha")), 60000);
        answer.stop();
        const qsizetype before = linesOf(reader.received()).size();
        QTRY_VERIFY_WITH_TIMEOUT(linesOf(reader.received()).size() >= before + 20, kTimeoutMs);
        QVERIFY(replay.running());
        // output[1] is the program's standard output, the same file description: what
        // started the program finds it as it was, during the run and after.
        QCOMPARE(::fcntl(output[1], F_GETFL) & O_NONBLOCK, 0);
        replay.signal(SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QCOMPARE(::fcntl(output[1], F_GETFL) & O_NONBLOCK, 0);
    }

    void aClosedStandardOutputEndsOnlyTheCopy()
    {
        int output[2];
        // Close-on-exec: the program has only the writing end, as standard output.
        QVERIFY(::pipe2(output, O_CLOEXEC) == 0);
        const auto closeOutput = qScopeGuard([&] { ::close(output[1]); });
        const QString link = m_dir.filePath(QStringLiteral("closed-output"));
        Replay replay;
        replay.setStandardOutput(output[1]);
        replay.start({QStringLiteral("--pty"), link, QStringLiteral("-i"), QStringLiteral("10"), m_file});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).isSymLink(), kTimeoutMs);
        ::close(output[0]);
        PtyReader reader(link);
        QVERIFY(reader.isOpen());
        reader.write("$ANSWER\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(replay.messages().contains(QStringLiteral("padrão foi fechada")) || replay.ended(),
                                 kTimeoutMs);
        QVERIFY2(replay.running(), qPrintable(replay.messages()));
        const qsizetype before = linesOf(reader.received()).size();
        QTRY_VERIFY_WITH_TIMEOUT(linesOf(reader.received()).size() >= before + 5, kTimeoutMs);
    }

    void quietKeepsStandardOutputEmpty()
    {
        PtyDevice device;
        Replay replay;
        replay.start({QStringLiteral("-q"), QStringLiteral("-d"), device.slavePath(), QStringLiteral("-s"),
                      QStringLiteral("4800"), QStringLiteral("-i"), QStringLiteral("10"), m_file});
        QTRY_VERIFY_WITH_TIMEOUT(linesOf(device.received()).size() >= 2, kTimeoutMs);
        QCOMPARE(device.baudRate(), 4800);
        device.write("$ANSWER\r\n");
        // The answer is read (the replay goes on past it) but not copied.
        const qsizetype before = linesOf(device.received()).size();
        QTRY_VERIFY_WITH_TIMEOUT(linesOf(device.received()).size() >= before + 5, kTimeoutMs);
        QVERIFY(replay.standardOutput().isEmpty());
    }

    void everyTcpClientGetsTheSameLines()
    {
        // Long lines, so a client that never reads fills its backlog in a few seconds.
        const QList<QByteArray> lines{QByteArray(30000, 'a'), QByteArray(30000, 'b'), QByteArray("$GPRMC,c")};
        const QString file = writeFile(QStringLiteral("long.nmea"), wireBytes(lines));
        Replay replay;
        replay.start({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("-i"), QStringLiteral("10"),
                      QStringLiteral("-c"), QStringLiteral("200"), file});
        QTRY_VERIFY_WITH_TIMEOUT(replay.tcpPort() != 0, kTimeoutMs);

        std::vector<std::unique_ptr<QTcpSocket>> clients;
        std::vector<QByteArray> received(3);
        for (int k = 0; k < 3; ++k) {
            clients.push_back(std::make_unique<QTcpSocket>());
            QTcpSocket *client = clients.back().get();
            connect(client, &QTcpSocket::readyRead, this, [client, &received, k] { received[size_t(k)] += client->readAll(); });
            client->connectToHost(QHostAddress::LocalHost, replay.tcpPort());
            QVERIFY(client->waitForConnected(kTimeoutMs));
        }
        LoopbackClient stalled(replay.tcpPort());
        QVERIFY(stalled.connected());

        QTRY_VERIFY_WITH_TIMEOUT(replay.messages().contains(QStringLiteral("desconectado: parou de ler")), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), 60000);
        QCOMPARE(replay.exitCode(), 0);
        for (const auto &client : clients)
            QTRY_VERIFY_WITH_TIMEOUT(client->state() == QAbstractSocket::UnconnectedState, kTimeoutMs);

        // Each client got every line from the tick it came in to the end, in order, whole;
        // the later ones the tail of what the earlier ones got.
        for (size_t k = 0; k < received.size(); ++k) {
            QVERIFY2(followsCycle(linesOf(received[k]), cycleOf(lines)), qPrintable(QString::number(k)));
            QVERIFY(received[k].endsWith(wireBytes({lines.last(), lines.last()})));
            if (k > 0)
                QVERIFY(received[k - 1].endsWith(received[k]));
        }
        QVERIFY(linesOf(received.back()).size() > 300);
    }

    void aHalfClosedClientKeepsReading()
    {
        Replay replay;
        replay.start({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("-i"), QStringLiteral("10"), m_file});
        QTRY_VERIFY_WITH_TIMEOUT(replay.tcpPort() != 0, kTimeoutMs);
        LoopbackClient client(replay.tcpPort());
        QVERIFY(client.connected());
        QTRY_VERIFY_WITH_TIMEOUT(replay.messages().contains(QStringLiteral("conectado")), kTimeoutMs);
        QVERIFY(client.shutdownSending());
        const qsizetype enough = 3 * cycleOf(kLines).size();
        QTRY_VERIFY_WITH_TIMEOUT(client.readAvailable() || linesOf(client.received()).size() >= enough, kTimeoutMs);
        QVERIFY2(!client.readAvailable(), qPrintable(replay.messages()));
        QVERIFY(followsCycle(linesOf(client.received()), cycleOf(kLines)));
        QVERIFY(!replay.messages().contains(QStringLiteral("saiu")));
    }

    void theLastLinesReachAClientThatReadsLate()
    {
        // More than the system holds for a client that does not read, less than the backlog bound.
        QList<QByteArray> lines;
        for (int k = 0; k < 8; ++k)
            lines.append("$L," + QByteArray::number(k) + ',' + QByteArray(8000, char('a' + k)));
        const QString file = writeFile(QStringLiteral("late.nmea"), wireBytes(lines));
        Replay replay;
        replay.start({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("-i"), QStringLiteral("100"),
                      QStringLiteral("-c"), QStringLiteral("1"), file});
        QTRY_VERIFY_WITH_TIMEOUT(replay.tcpPort() != 0, kTimeoutMs);
        // Both come in at some tick of the cycle, early enough for the late one to have
        // more waiting at the end than the system holds for it.
        QTcpSocket prompt;
        QByteArray promptReceived;
        connect(&prompt, &QTcpSocket::readyRead, this, [&] { promptReceived += prompt.readAll(); });
        prompt.connectToHost(QHostAddress::LocalHost, replay.tcpPort());
        QVERIFY(prompt.waitForConnected(kTimeoutMs));
        LoopbackClient late(replay.tcpPort());
        QVERIFY(late.connected());
        // The cycle has ended when the prompt client's stream does; the late one reads only now.
        QTRY_VERIFY_WITH_TIMEOUT(prompt.state() == QAbstractSocket::UnconnectedState, kTimeoutMs);
        QVERIFY(late.received().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(late.readAvailable(), kTimeoutMs);
        QVERIFY2(!late.received().isEmpty(), qPrintable(replay.messages()));
        QVERIFY(promptReceived.endsWith(late.received()));
        QVERIFY(late.received().endsWith(wireBytes({lines.last(), lines.last()})));
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QCOMPARE(replay.exitCode(), 0);
    }

    void oneDatagramPerLine()
    {
        QUdpSocket receiver;
        QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
        QList<QByteArray> datagrams;
        connect(&receiver, &QUdpSocket::readyRead, this, [&] {
            while (receiver.hasPendingDatagrams()) {
                QByteArray datagram(receiver.pendingDatagramSize(), Qt::Uninitialized);
                receiver.readDatagram(datagram.data(), datagram.size());
                datagrams.append(datagram);
            }
        });
        Replay replay;
        replay.start({QStringLiteral("--udp"), QStringLiteral("127.0.0.1:%1").arg(receiver.localPort()),
                      QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-i"), QStringLiteral("10"), m_file});
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QCOMPARE(replay.exitCode(), 0);
        QList<QByteArray> expected;
        for (const QByteArray &line : cycleOf(kLines))
            expected.append(line + "\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(datagrams, expected, kTimeoutMs);
    }

    void aLineTooLongForADatagramIsToldOnceAndSkipped()
    {
        const QList<QByteArray> lines{"$A,a", QByteArray(UdpOutput::kMaxDatagram - 1, 'x'), "$C,c"};
        const QString file = writeFile(QStringLiteral("too-long.nmea"), wireBytes(lines));
        QUdpSocket receiver;
        QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
        QList<QByteArray> datagrams;
        connect(&receiver, &QUdpSocket::readyRead, this, [&] {
            while (receiver.hasPendingDatagrams())
                datagrams.append(receiver.receiveDatagram().data());
        });
        Replay replay;
        replay.start({QStringLiteral("--udp"), QStringLiteral("127.0.0.1:%1").arg(receiver.localPort()),
                      QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-i"), QStringLiteral("10"), file});
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QCOMPARE(replay.exitCode(), 0);
        const QList<QByteArray> expected{"$A,a\r\n", "$C,c\r\n", "$C,c\r\n"};
        QTRY_COMPARE_WITH_TIMEOUT(datagrams, expected + expected, kTimeoutMs);
        QCOMPARE(replay.messages(), QStringLiteral("quarvel-replay: A linha 2 tem 65.508 bytes com o CR LF, mais do que "
                                                   "cabe num datagrama UDP (65.507): ela não será enviada por UDP.\n"));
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
        const QByteArray path = QFile::encodeName(m_dir.path()) + '/' + name;
        {
            QFile file;
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            QVERIFY(fd >= 0);
            QVERIFY(file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
            QCOMPARE(file.write(wireBytes(kLines)), wireBytes(kLines).size());
        }
        const auto removeFile = qScopeGuard([&] { ::unlink(path.constData()); });
        // The name as printf's octal escapes, so the shell passes its bytes as they are.
        QString escaped;
        for (const char byte : name)
            escaped += uchar(byte) < 0x80 ? QString(QLatin1Char(byte)) : QStringLiteral("\\%1").arg(uchar(byte), 3, 8, QLatin1Char('0'));
        QUdpSocket receiver;
        QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
        QList<QByteArray> datagrams;
        connect(&receiver, &QUdpSocket::readyRead, this, [&] {
            while (receiver.hasPendingDatagrams())
                datagrams.append(receiver.receiveDatagram().data());
        });
        Replay replay;
        replay.start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"), QStringLiteral("exec \"$0\" --udp 127.0.0.1:%1 -c 1 -i 10 \"$(printf '%2/%3')\"")
                                                 .arg(QString::number(receiver.localPort()), m_dir.path(), escaped),
                      QStringLiteral(QUARVEL_REPLAY_BINARY)});
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QVERIFY2(replay.exitCode() == 0, qPrintable(replay.messages()));
        QList<QByteArray> expected;
        for (const QByteArray &line : cycleOf(kLines))
            expected.append(line + "\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(datagrams, expected, kTimeoutMs);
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
        replay.startWithPrivateDev(device.slavePath(), arguments << m_file);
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
        QUdpSocket other;
        QVERIFY(other.bind(QHostAddress::LocalHost, 0));
        int datagrams = 0;
        connect(&other, &QUdpSocket::readyRead, this, [&] {
            while (other.hasPendingDatagrams()) {
                other.receiveDatagram();
                ++datagrams;
            }
        });

        Replay replay;
        replay.startWithPrivateDev(device->slavePath(),
                                   {QStringLiteral("-p"), QStringLiteral("1"), QStringLiteral("--udp"),
                                    QStringLiteral("127.0.0.1:%1").arg(other.localPort()), QStringLiteral("-i"),
                                    QStringLiteral("50"), m_file});
        QTRY_VERIFY_WITH_TIMEOUT(linesOf(device->received()).size() >= 3, kTimeoutMs);
        QVERIFY(followsCycle(linesOf(device->received()), cycleOf(kLines)));

        device->closeMaster();
        QTRY_VERIFY_WITH_TIMEOUT(replay.messages().contains(QStringLiteral("nova tentativa a cada segundo")), kTimeoutMs);
        // The other outputs carry on meanwhile.
        const int before = datagrams;
        QTRY_VERIFY_WITH_TIMEOUT(datagrams >= before + 5, kTimeoutMs);
        QVERIFY(replay.running());

        // Plugged back: a new device at the same place.
        auto back = std::make_unique<PtyDevice>();
        QVERIFY(PrivateDev::replug(replay.pid(), back->slavePath()));

        QTRY_VERIFY_WITH_TIMEOUT(replay.messages().contains(QStringLiteral("voltou")), kTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(linesOf(back->received()).size() >= 5, kTimeoutMs);
        QVERIFY(back->received().startsWith(linesOf(back->received()).first() + "\r\n"));
        QVERIFY(followsCycle(linesOf(back->received()), cycleOf(kLines)));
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
    TestReplayCli test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_replaycli.moc"
