// quarvel-replay's virtual port, the real binary: the link it makes and takes over, what a
// reader of the far side gets, gpsd among the readers.

#include "support/gpsd.h"
#include "support/privatedev.h"
#include "support/replaycli.h"
#include "support/timeout.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>

#include <algorithm>
#include <csignal>
#include <grp.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <vector>

using namespace quarvel::test;

class TestReplayPty : public QObject
{
    Q_OBJECT

    ReplayFiles m_files;

private slots:
    void initTestCase() { QVERIFY(m_files.isValid()); }

    void theCycleOverAVirtualPort()
    {
        const QString link = m_files.filePath(QStringLiteral("gps"));
        // A link left behind by an earlier run is replaced.
        QVERIFY(QFile::link(QStringLiteral("/nonexistent"), link));
        Replay replay;
        replay.start({QStringLiteral("--pty"), link, QStringLiteral("-i"), QStringLiteral("20"), m_files.lines()});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).symLinkTarget().startsWith(QStringLiteral("/dev/pts/")), kTimeoutMs);

        PtyReader reader(link);
        QVERIFY(reader.isOpen());
        const qsizetype enough = 3 * cycleOf(kAwkwardLines).size();
        QTRY_VERIFY_WITH_TIMEOUT(linesOf(reader.received()).size() >= enough, kTimeoutMs);
        // The reader came in at some tick; from there, whole lines of the cycle, bytes exact.
        const QList<QByteArray> lines = linesOf(reader.received());
        QVERIFY2(followsCycle(lines, cycleOf(kAwkwardLines)), reader.received().toPercentEncoding().constData());
        QVERIFY(reader.received().startsWith(lines.first() + "\r\n"));

        // What the reader sends goes to standard output as it is.
        const QByteArray answer("$PQRV,\xff\x00ok\r\n", 12);
        reader.write(answer);
        QTRY_COMPARE_WITH_TIMEOUT(replay.standardOutput(), answer, kTimeoutMs);
        QVERIFY(replay.running());
        // Standard error is no terminal here: no status line, only the start's notices.
        QCOMPARE(replay.messages().count(u'\n'), 2);
        QVERIFY(replay.messages().endsWith(QStringLiteral("quarvel-replay: Aguardando um programa abrir %1; o envio "
                                                          "começa quando ele abrir.\n")
                                               .arg(link)));
        QVERIFY(!replay.messages().contains(u'\r'));
    }

    // A reader that leaves takes with it what it left unread, a line cut short among it:
    // the next reader's first byte starts a line, and every line it gets is whole.
    void theNextReaderGetsNothingTheLastOneLeft()
    {
        // Lines longer than the terminal holds for a reader, so one that does not read
        // leaves one cut short.
        const QList<QByteArray> lines{"$A," + QByteArray(3000, 'a'), "$B," + QByteArray(3000, 'b'), "$C,c"};
        const QString file = m_files.write(QStringLiteral("stale.nmea"), wireBytes(lines));
        const QString link = m_files.filePath(QStringLiteral("stale-link"));
        // The status line tells whether the program has a reader.
        PtyDevice terminal;
        terminal.setColumns(200);
        Replay replay;
        replay.setErrorTerminal(terminal.slavePath());
        replay.start({QStringLiteral("--pty"), link, QStringLiteral("-i"), QStringLiteral("10"), file});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).isSymLink(), kTimeoutMs);
        const QString withReader = QStringLiteral("pty ") + link;
        const QString withoutReader = withReader + QStringLiteral(" (sem leitor)");
        const auto shownSince = [&](qsizetype from, const QString &state) {
            const QStringList shown = statusRewrites(terminal.received().mid(from));
            return std::any_of(shown.cbegin(), shown.cend(), [&](const QString &text) { return text.endsWith(state); });
        };

        const int first = ::open(QFile::encodeName(link).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(first >= 0);
        auto closeFirst = qScopeGuard([&] { ::close(first); });
        QTRY_VERIFY_WITH_TIMEOUT(shownSince(0, withReader), kTimeoutMs);
        // More than a line waits unread.
        const auto unread = [&] {
            int count = 0;
            return ::ioctl(first, FIONREAD, &count) == 0 ? count : -1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(unread() > lines.first().size() + 2, kTimeoutMs);
        closeFirst.dismiss();
        QCOMPARE(::close(first), 0);
        const qsizetype leftAt = terminal.received().size();
        QTRY_VERIFY_WITH_TIMEOUT(shownSince(leftAt, withoutReader), kTimeoutMs);

        PtyReader next(link);
        QVERIFY(next.isOpen());
        QTRY_VERIFY_WITH_TIMEOUT(linesOf(next.received()).size() >= 3 * cycleOf(lines).size(), kTimeoutMs);
        const QList<QByteArray> got = linesOf(next.received());
        QVERIFY2(next.received().startsWith(got.first() + "\r\n") && followsCycle(got, cycleOf(lines)),
                 next.received().left(80).toPercentEncoding().constData());
        QVERIFY(replay.running());
    }

    void theVirtualPortIsMadeLikeASerialDevice()
    {
        const group *dialout = ::getgrnam("dialout");
        if (!dialout)
            QSKIP("This machine has no group dialout.");
        const QString link = m_files.filePath(QStringLiteral("dialout-link"));
        Replay replay;
        replay.start({QStringLiteral("--pty"), link, m_files.lines()});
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
        QTest::newRow("a link to a device") << "/dev/null" << leadsTo.arg(QStringLiteral("/dev/null"), QStringLiteral("um dispositivo de caracteres"));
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
        const QString link = m_files.filePath(QStringLiteral("taken-link"));
        QDir(link).removeRecursively();
        QFile::remove(link);
        Replay first;
        if (atLink == u"SERVED") {
            first.start({QStringLiteral("--pty"), link, m_files.lines()});
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).symLinkTarget().startsWith(QStringLiteral("/dev/pts/")), kTimeoutMs);
            message.replace(QStringLiteral("SERVED"), QFileInfo(link).symLinkTarget());
        } else if (atLink == u"A FILE") {
            QCOMPARE(m_files.write(QStringLiteral("taken-link"), "keep me"), link);
        } else if (atLink == u"A FOLDER") {
            QVERIFY(QDir(m_files.path()).mkpath(QStringLiteral("taken-link/kept")));
        } else {
            atLink.replace(QStringLiteral("FILE"), m_files.lines()).replace(QStringLiteral("DIR"), m_files.path());
            QVERIFY(QFile::link(atLink, link));
        }
        message.replace(QStringLiteral("LINK"), link).replace(QStringLiteral("FILE"), m_files.lines()).replace(QStringLiteral("DIR"), m_files.path());
        const QByteArray before = whatIsAt(link);

        Replay second;
        second.start({QStringLiteral("--pty"), link, QStringLiteral("-i"), QStringLiteral("20"), m_files.lines()});
        if (message.isEmpty()) {
            // Taken over, played, and gone at the end.
            QTRY_VERIFY_WITH_TIMEOUT(second.messages().contains(QStringLiteral("pronta.")), kTimeoutMs);
            QVERIFY(QFileInfo(link).symLinkTarget().startsWith(QStringLiteral("/dev/pts/")));
            QVERIFY(QFileInfo(link).symLinkTarget() != atLink);
            PtyReader reader(link);
            QVERIFY(reader.isOpen());
            QTRY_VERIFY_WITH_TIMEOUT(linesOf(reader.received()).size() >= cycleOf(kAwkwardLines).size(), kTimeoutMs);
            QVERIFY(followsCycle(linesOf(reader.received()), cycleOf(kAwkwardLines)));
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

    // The last line of the last cycle reaches the virtual port's reader before the program
    // lets go of the port. Ten runs, as the kernel hands the bytes on a moment after the
    // write and a loss would show in some of them only; side by side, as nothing ties them.
    void theLastLineReachesTheVirtualPortsReader()
    {
        const QList<QByteArray> cycle = cycleOf(kAwkwardLines);
        constexpr int kRuns = 10;
        std::vector<std::unique_ptr<Replay>> replays;
        std::vector<std::unique_ptr<PtyReader>> readers;
        for (int run = 0; run < kRuns; ++run) {
            replays.push_back(std::make_unique<Replay>());
            replays.back()->start({QStringLiteral("--pty"), m_files.filePath(QStringLiteral("last-line-%1").arg(run)),
                                   QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-i"), QStringLiteral("100"),
                                   m_files.lines()});
        }
        for (int run = 0; run < kRuns; ++run) {
            const QString link = m_files.filePath(QStringLiteral("last-line-%1").arg(run));
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).isSymLink(), kTimeoutMs);
            readers.push_back(std::make_unique<PtyReader>(link));
            QVERIFY(readers.back()->isOpen());
        }
        for (int run = 0; run < kRuns; ++run) {
            const Replay &replay = *replays[size_t(run)];
            QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
            QCOMPARE(replay.exitCode(), 0);
        }
        QCoreApplication::processEvents();
        for (int run = 0; run < kRuns; ++run) {
            const QList<QByteArray> lines = linesOf(readers[size_t(run)]->received());
            QVERIFY2(lines.size() >= 2, qPrintable(QStringLiteral("run %1").arg(run)));
            QCOMPARE(lines, cycle.mid(cycle.size() - lines.size()));
        }
    }

    // The shipped sample's first minutes, played to gpsd through a virtual port, across a
    // wrap of the cycle: gpsd turns them into fixes true to the sample, passes their
    // headings on to its clients, and reports the sample's satellites in view at every sky
    // report, after the wrap too, where the last line goes out twice. A part of the sample
    // keeps the cycle short; the whole of it is the install test's to check.
    void gpsdReadsTheVirtualPort()
    {
        if (const QString why = Gpsd::missing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QFile sampleFile(QFINDTESTDATA("../resources/sample.nmea"));
        QVERIFY(sampleFile.open(QIODevice::ReadOnly));
        // Some 200 lines, ending as the sample does on an RMC, which the wrap sends twice.
        QByteArray part;
        for (int line = 0; !sampleFile.atEnd(); ++line) {
            const QByteArray sentence = sampleFile.readLine();
            part += sentence;
            if (line >= 200 && sentence.startsWith("$GPRMC"))
                break;
        }
        const QString samplePath = m_files.write(QStringLiteral("sample-part.nmea"), part);
        QVERIFY(!samplePath.isEmpty());
        const NmeaFixes sample = NmeaFixes::parse(part);
        QVERIFY(!sample.fixes.isEmpty() && !sample.headings.isEmpty() && sample.satellitesInView > 0);

        const QString link = m_files.filePath(QStringLiteral("gpsd-link"));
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
};

int main(int argc, char **argv)
{
    // The replays lock their serial ports, pseudo-terminals here, in a /run/lock of this
    // test's own: a lock that another program on the machine holds, or left, for the same
    // terminal number must not refuse them.
    PrivateDev::isolateLockDirs();
    QCoreApplication app(argc, argv);
    TestReplayPty test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_replaypty.moc"
