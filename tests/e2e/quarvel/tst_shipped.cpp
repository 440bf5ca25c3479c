// The shipped quarvel binary, unchanged, in a real X server, driven by real input
// events. Serial port 1 is a pseudo-terminal: the program runs in a private mount
// namespace whose /dev holds only what it needs and the test's pty at /dev/ttyUSB0,
// and whose /run/lock is its own, so it sees no serial port of the machine and no lock
// another program holds on one.

#include "serial/platform.h"
#include "support/gpsd.h"
#include "support/privatedev.h"
#include "support/ptydevice.h"

#include <QDir>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using quarvel::test::Gpsd;
using quarvel::test::NmeaFixes;
using quarvel::test::PrivateDev;
using quarvel::test::PtyDevice;

namespace {

// Where the controls are, in pixels of the client area.
const QPoint kText1(300, 176);
const QPoint kText2(236, 132);
const QPoint kCarregar(648, 180);
const QPoint kTransferir(648, 108);
const QPoint kBps4800(484, 128);
const QPoint kIndicator(24, 12);
const QRect kLabel1(136, 56, 577, 33);
const QColor kDark(0x0E, 0x64, 0x03);
const QColor kBright(0x31, 0xDE, 0x0B);
// How long one step may take on a loaded machine before the test calls it lost: only
// ever a deadline, never a pause.
constexpr std::chrono::milliseconds kPatience{30000};
const int kPatienceMs = int(kPatience.count());

QString run(const QString &program, const QStringList &arguments, int timeoutMs = kPatienceMs)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        qWarning("%s %s did not finish in time", qPrintable(program), qPrintable(arguments.join(u' ')));
        process.kill();
        process.waitForFinished();
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

int countLines(const QByteArray &bytes)
{
    return int(bytes.count("\r\n"));
}

// Whether the device's terminal is in exclusive mode, which a program must end when it
// lets go of the port.
bool exclusive(const PtyDevice &device)
{
    const int fd = ::open(QFile::encodeName(device.slavePath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        qFatal("cannot open the test's own pseudo-terminal");
    const bool held = quarvel::platform::heldExclusive(fd);
    ::close(fd);
    return held;
}

} // namespace

class TestShipped : public QObject
{
    Q_OBJECT

    QProcess m_program;
    QProcess m_keeper;
    QString m_window;
    QString m_artifacts;

    // Starts the program and waits for its window; false if it never showed.
    bool launch(PtyDevice *device, const QString &binary = QStringLiteral(QUARVEL_BINARY),
                const QStringList &arguments = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        m_program.setProcessEnvironment(environment);
        if (device)
            PrivateDev::start(m_program, device->slavePath(), binary, arguments);
        else
            m_program.start(binary, arguments);
        if (!m_program.waitForStarted())
            return false;
        m_window.clear();
        m_window = waitForWindow(QStringLiteral("^QUARVEL$"));
        if (m_window.isEmpty())
            return false;
        run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), m_window});
        return true;
    }

    // Visible windows whose title matches, other than the main window. xdotool matches
    // titles without regard to case, so the main window "QUARVEL" is set aside by id.
    QStringList windows(const QString &title)
    {
        QStringList found = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                            QStringLiteral("--name"), title})
                                .split(u'\n', Qt::SkipEmptyParts);
        found.removeAll(m_window);
        return found;
    }

    QString waitForWindow(const QString &title)
    {
        const QDeadlineTimer deadline(kPatience);
        while (!deadline.hasExpired()) {
            const QStringList found = windows(title);
            if (!found.isEmpty())
                return found.first();
            QTest::qWait(100);
        }
        return QString();
    }

    // Whether the program has the test's device open as its serial port.
    bool holdsPort(const PtyDevice &device) const { return device.isOpenIn(m_program.processId()); }

    void click(QPoint at)
    {
        run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), m_window,
                                        QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                                        QStringLiteral("1")});
    }

    void typeInto(QPoint at, const QString &text)
    {
        click(at);
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
        if (!text.isEmpty())
            run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), text});
    }

    QImage screenshot(const QString &name, const QString &window = QString())
    {
        const QString path = QDir(m_artifacts).filePath(name + QStringLiteral(".png"));
        run(QStringLiteral("import"), {QStringLiteral("-window"), window.isEmpty() ? m_window : window, path});
        return QImage(path);
    }

    bool ends() { return m_program.waitForFinished(kPatienceMs); }

    // Whether the program ended by itself with this exit code. What it wrote on its
    // standard error (a sanitizer's report, say) goes with a failure.
    bool exitedWith(int code)
    {
        return m_program.exitStatus() == QProcess::NormalExit && m_program.exitCode() == code;
    }

    void stopProgram()
    {
        for (QProcess *process : {&m_program, &m_keeper}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
    }

    // Keeps the running program's mount namespace, its /dev and /run/lock, after the
    // program has ended, so the test can see what it left there.
    bool keepNamespace()
    {
        m_keeper.start(QStringLiteral("nsenter"), {QStringLiteral("-t"), QString::number(m_program.processId()),
                                                    QStringLiteral("-m"), QStringLiteral("cat")});
        if (!m_keeper.waitForStarted())
            return false;
        // Started is not yet entered: wait until the keeper is in the program's namespace.
        const auto mounts = [](qint64 pid) {
            char name[64] = {};
            const QByteArray link = QByteArray("/proc/") + QByteArray::number(pid) + "/ns/mnt";
            return ::readlink(link.constData(), name, sizeof name - 1) > 0 ? QByteArray(name) : QByteArray();
        };
        const QByteArray programs = mounts(m_program.processId());
        return !programs.isEmpty()
            && QTest::qWaitFor([&] { return mounts(m_keeper.processId()) == programs; }, kPatienceMs);
    }

    // Whether the kept namespace holds a lock file for the program's port.
    bool lockFileThere()
    {
        QProcess test;
        test.start(QStringLiteral("nsenter"), {QStringLiteral("-t"), QString::number(m_keeper.processId()),
                                               QStringLiteral("-m"), QStringLiteral("test"), QStringLiteral("-e"),
                                               QStringLiteral("/run/lock/LCK..ttyUSB0")});
        return test.waitForFinished(kPatienceMs) && test.exitStatus() == QProcess::NormalExit && test.exitCode() == 0;
    }

    // Presses Return in a box, which the user has brought to the front first: a box that
    // holds nothing does not take the keyboard from the window when it shows.
    void pressReturnIn(const QString &box)
    {
        run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), box});
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--window"), box, QStringLiteral("Return")});
    }

    // Moves a box below the main window, as a user would put it aside.
    void putAside(const QString &box)
    {
        run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), box, QStringLiteral("0"), QStringLiteral("400")});
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("no X display: run this test through xvfb-run, as CTest does");
        for (const char *tool : {"xdotool", "import"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QLatin1String(tool))));
        }
        m_artifacts = QStringLiteral(QUARVEL_ARTIFACTS);
        QDir().mkpath(m_artifacts);
    }

    void cleanup() { stopProgram(); }

    void opensAndClosesWithoutAWord()
    {
        QVERIFY2(launch(nullptr), "the window did not appear");
        const QString geometry = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), m_window});
        QVERIFY2(geometry.contains(QStringLiteral("Width: 721")) && geometry.contains(QStringLiteral("Height: 253")),
                 qPrintable(geometry));
        const QImage shot = screenshot(QStringLiteral("open"));
        QCOMPARE(shot.size(), QSize(721, 253));
        QCOMPARE(shot.pixelColor(700, 240), QColor(Qt::white));
        QCOMPARE(shot.pixelColor(kIndicator), QColor(Qt::white)); // the indicator is hidden

        run(QStringLiteral(QUARVEL_XCLOSE), {m_window});
        QVERIFY(ends());
        QVERIFY2(exitedWith(0), m_program.readAllStandardError().constData());
    }

    void theRoadOfOneLine()
    {
        if (!PrivateDev::available())
            QSKIP(qPrintable(PrivateDev::why()));
        PtyDevice device;
        QVERIFY2(launch(&device), qPrintable(m_program.readAllStandardError()));

        typeInto(kText1, QFINDTESTDATA("fixtures/three-lines.nmea"));
        click(kCarregar);
        click(kBps4800);
        click(kTransferir);

        // The indicator blinks with the lines: a dark square after a bright one. Which colour
        // goes with which tick is the window tests' business; here it is the shipped
        // program's own painting on a real X server.
        QTRY_VERIFY_WITH_TIMEOUT(countLines(device.received()) >= 1, kPatienceMs);
        QVERIFY(holdsPort(device));
        QList<QColor> indicator;
        const auto blinked = [&] {
            const QImage shot = screenshot(QStringLiteral("transfer-%1").arg(indicator.size() + 1));
            indicator.append(shot.pixelColor(kIndicator));
            const qsizetype bright = indicator.indexOf(kBright);
            return bright >= 0 && indicator.indexOf(kDark, bright) > bright;
        };
        QTRY_VERIFY_WITH_TIMEOUT(blinked(), kPatienceMs);
        for (const QColor &colour : std::as_const(indicator))
            QVERIFY2(colour == kBright || colour == kDark, qPrintable(colour.name()));

        QTRY_VERIFY_WITH_TIMEOUT(countLines(device.received()) >= 5, kPatienceMs);
        QCOMPARE(device.baudRate(), 4800);
        QFile fixture(QFINDTESTDATA("fixtures/three-lines.nmea"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = fixture.readAll().split('\n');
        const QByteArray expected = lines[0] + '\n' + lines[1] + '\n' + lines[2] + '\n' + lines[2] + '\n' + lines[0] + '\n';
        QCOMPARE(device.received().left(expected.size()), expected);

        // The device answers, and the window shows it beside "Mensagem do radar:".
        const auto inked = [](const QImage &shot) {
            for (int y = kLabel1.top(); y <= kLabel1.bottom(); ++y)
                for (int x = kLabel1.left(); x <= kLabel1.right(); ++x)
                    if (qGray(shot.pixel(x, y)) < 128)
                        return true;
            return false;
        };
        QVERIFY(!inked(screenshot(QStringLiteral("before-reply"))));
        device.write("$RATTM,01,2.5,045.0,T,8.0,045.0,T,,,N,TGT01,T,,120001.00,A*00");
        QTRY_VERIFY_WITH_TIMEOUT(inked(screenshot(QStringLiteral("reply"))), kPatienceMs);

        // PARAR: the program lets go of the port, so the bytes stop; TRANSFERIR: the
        // replay goes on where it stood.
        click(kTransferir);
        QTRY_VERIFY_WITH_TIMEOUT(!holdsPort(device), kPatienceMs);
        device.readPending();
        const int sentBeforeStop = countLines(device.received());
        screenshot(QStringLiteral("stopped"));

        const QList<QByteArray> cycle{lines[0], lines[1], lines[2], lines[2]};
        device.clearReceived();
        click(kTransferir);
        QTRY_VERIFY_WITH_TIMEOUT(countLines(device.received()) >= 1, kPatienceMs);
        QCOMPARE(device.received().left(device.received().indexOf('\n') + 1),
                 cycle.at(sentBeforeStop % 4) + '\n');

        // Closing the window during a transfer ends the program at once, with no message.
        run(QStringLiteral(QUARVEL_XCLOSE), {m_window});
        QVERIFY(ends());
        QVERIFY2(exitedWith(0), m_program.readAllStandardError().constData());
    }

    void aFailedStartEndsTheProgram_data()
    {
        QTest::addColumn<QString>("port");
        QTest::newRow("letters") << "abc";
        QTest::newRow("no such port") << "9";
    }
    void aFailedStartEndsTheProgram()
    {
        QFETCH(QString, port);
        if (!PrivateDev::available())
            QSKIP(qPrintable(PrivateDev::why()));
        PtyDevice device;
        QVERIFY2(launch(&device), qPrintable(m_program.readAllStandardError()));
        click(kCarregar);
        typeInto(kText2, port);
        click(kTransferir);

        const QString box = waitForWindow(QStringLiteral("^quarvel$"));
        QVERIFY2(!box.isEmpty(), "no message box");
        screenshot(QStringLiteral("failed-start-%1").arg(QTest::currentDataTag()), box);
        QCOMPARE(m_program.state(), QProcess::Running);
        pressReturnIn(box);
        QVERIFY(ends());
        QVERIFY2(exitedWith(1), m_program.readAllStandardError().constData());
        QVERIFY(device.received().isEmpty());
    }

    void aPulledCableStopsTheTransfer()
    {
        if (!PrivateDev::available())
            QSKIP(qPrintable(PrivateDev::why()));
        auto device = std::make_unique<PtyDevice>();
        QVERIFY2(launch(device.get()), qPrintable(m_program.readAllStandardError()));
        typeInto(kText1, QFINDTESTDATA("fixtures/three-lines.nmea"));
        click(kCarregar);
        click(kTransferir);
        QTRY_VERIFY_WITH_TIMEOUT(countLines(device->received()) >= 1, kPatienceMs);

        device->closeMaster();
        const QString box = waitForWindow(QStringLiteral("^quarvel$"));
        QVERIFY2(!box.isEmpty(), "no message about the lost device");
        screenshot(QStringLiteral("cable-pulled"), box);
        // The program has let go of the dead port, so nothing more can fail on it.
        QTRY_VERIFY_WITH_TIMEOUT(!holdsPort(*device), kPatienceMs);
        QCOMPARE(m_program.state(), QProcess::Running);
        QCOMPARE(windows(QStringLiteral("^quarvel$")), QStringList{box});
        pressReturnIn(box);
        QTRY_VERIFY_WITH_TIMEOUT(windows(QStringLiteral("^quarvel$")).isEmpty(), kPatienceMs);

        // A new device at the same place, and TRANSFERIR works again.
        PtyDevice replugged;
        QVERIFY(PrivateDev::replug(m_program.processId(), replugged.slavePath()));
        click(kTransferir);
        QTRY_VERIFY2_WITH_TIMEOUT(holdsPort(replugged), "TRANSFERIR did not open the new device", kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(countLines(replugged.received()) >= 1, kPatienceMs);
        QCOMPARE(m_program.state(), QProcess::Running);
        // Ticks and a click have been handled since the cable was pulled: a second
        // message about it would be up by now.
        QVERIFY(windows(QStringLiteral("^quarvel$")).isEmpty());
    }

    // A stop signal (kill, Ctrl-C in the terminal, a logout) ends the program as closing
    // the window does: the port is let go of, exclusive mode off, its lock file removed.
    void aStopSignalEndsTheProgramAsClosingDoes_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void aStopSignalEndsTheProgramAsClosingDoes()
    {
        QFETCH(int, signal);
        if (!PrivateDev::available())
            QSKIP(qPrintable(PrivateDev::why()));
        PtyDevice device;
        QVERIFY2(launch(&device), qPrintable(m_program.readAllStandardError()));
        typeInto(kText1, QFINDTESTDATA("fixtures/three-lines.nmea"));
        click(kCarregar);
        click(kTransferir);
        QTRY_VERIFY_WITH_TIMEOUT(countLines(device.received()) >= 1, kPatienceMs);
        QVERIFY(keepNamespace());
        QVERIFY(holdsPort(device));
        QVERIFY(exclusive(device));
        QVERIFY(lockFileThere());

        QCOMPARE(::kill(pid_t(m_program.processId()), signal), 0);
        QVERIFY(ends());
        QVERIFY2(exitedWith(0), m_program.readAllStandardError().constData());
        QVERIFY(!exclusive(device));
        QVERIFY(!lockFileThere());
    }

    // A box holds nothing: with one open, the speed buttons and PARAR act, and closing
    // the window ends the program at once.
    void theWindowAnswersWhileABoxIsOpen()
    {
        if (!PrivateDev::available())
            QSKIP(qPrintable(PrivateDev::why()));
        PtyDevice device;
        QVERIFY2(launch(&device), qPrintable(m_program.readAllStandardError()));
        typeInto(kText1, QFINDTESTDATA("fixtures/three-lines.nmea"));
        click(kCarregar);
        click(kTransferir);
        QTRY_VERIFY_WITH_TIMEOUT(countLines(device.received()) >= 1, kPatienceMs);

        typeInto(kText1, QStringLiteral("/no/such/file.nmea"));
        click(kCarregar);
        const QString box = waitForWindow(QStringLiteral("^quarvel$"));
        QVERIFY2(!box.isEmpty(), "no message about the missing file");
        putAside(box);

        click(kBps4800);
        QTRY_COMPARE_WITH_TIMEOUT(device.baudRate(), 4800, kPatienceMs);
        click(kTransferir);
        QTRY_VERIFY_WITH_TIMEOUT(!holdsPort(device), kPatienceMs);
        QCOMPARE(windows(QStringLiteral("^quarvel$")), QStringList{box});

        run(QStringLiteral(QUARVEL_XCLOSE), {m_window});
        QVERIFY(ends());
        QVERIFY2(exitedWith(0), m_program.readAllStandardError().constData());
    }

    // The window takes no option of Qt's from its command line: a style sheet named
    // there restyles nothing.
    void qtsOptionsAreNotTaken()
    {
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString sheet = scratch.filePath(QStringLiteral("red.qss"));
        QFile file(sheet);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("QWidget { background-color: red; }\n");
        file.close();

        QVERIFY2(launch(nullptr, QStringLiteral(QUARVEL_BINARY), {QStringLiteral("-stylesheet"), sheet}),
                 qPrintable(m_program.readAllStandardError()));
        const QImage shot = screenshot(QStringLiteral("stylesheet"));
        QCOMPARE(shot.pixelColor(700, 240), QColor(Qt::white));
        run(QStringLiteral(QUARVEL_XCLOSE), {m_window});
        QVERIFY(ends());
        QVERIFY2(exitedWith(0), m_program.readAllStandardError().constData());
    }

    // The packaged program, unpacked into a scratch root: its default path names the
    // sample installed beside it, so the first "Carregar Arquivo" just works.
    void theInstalledProgramLoadsItsSample()
    {
        const QString installed = qEnvironmentVariable("QUARVEL_INSTALLED");
        if (installed.isEmpty() || !QFileInfo(installed).isExecutable())
            QSKIP("no installed program to run (CTest's install_and_package test makes one)");
        if (!PrivateDev::available())
            QSKIP(qPrintable(PrivateDev::why()));
        PtyDevice device;
        QVERIFY2(launch(&device, installed), qPrintable(m_program.readAllStandardError()));
        click(kCarregar);
        click(kTransferir);
        QTRY_VERIFY_WITH_TIMEOUT(countLines(device.received()) >= 1, kPatienceMs);

        QFile sample(QFileInfo(installed).absolutePath() + QStringLiteral("/../share/quarvel/sample.nmea"));
        QVERIFY(sample.open(QIODevice::ReadOnly));
        const QByteArray first = sample.readLine();
        QCOMPARE(device.received().left(first.size()), first);
    }

    // Real software at the other end: what the program sends of its own sample, gpsd
    // recognises as NMEA 0183 and turns into fixes with the sample's times and
    // positions, and into the sample's headings for its clients. What is expected comes
    // from the sample's own RMC, GGA and HDT sentences, whatever track it holds.
    void gpsdUnderstandsTheReplayedSample()
    {
        if (!PrivateDev::available())
            QSKIP(qPrintable(PrivateDev::why()));
        if (const QString missing = Gpsd::missing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));

        // The program's port and gpsd's are two ptys; the test passes the bytes from one
        // to the other, as a null-modem cable would.
        PtyDevice device;
        PtyDevice receiver;
        QVERIFY(QFile::setPermissions(receiver.slavePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                                | QFile::WriteGroup | QFile::ReadOther
                                                                | QFile::WriteOther)); // gpsd drops root
        qsizetype passed = 0;
        connect(&device, &PtyDevice::bytesArrived, &receiver, [&] {
            receiver.write(QByteArrayView(device.received()).sliced(passed));
            passed = device.received().size();
        });
        Gpsd gpsd;
        QVERIFY2(gpsd.start(receiver.slavePath()), gpsd.errors().constData());

        QVERIFY2(launch(&device), qPrintable(m_program.readAllStandardError()));
        click(kCarregar); // the default path: the sample shipped beside the program
        click(kTransferir);

        QFile file(QFileInfo(QStringLiteral(QUARVEL_BINARY)).absolutePath() + QStringLiteral("/../share/quarvel/sample.nmea"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const NmeaFixes sample = NmeaFixes::parse(file.readAll());
        QVERIFY(!sample.fixes.isEmpty() && !sample.dates.isEmpty());

        // Three fixes with their times, and each report true to the sample.
        const auto timedFixes = [&] {
            return std::count_if(gpsd.reports().begin(), gpsd.reports().end(), [](const QJsonObject &report) {
                return report.value(u"class").toString() == u"TPV" && report.value(u"mode").toInt() >= 2 && report.contains(u"lat")
                    && report.contains(u"time");
            });
        };
        const auto headings = [&] {
            return std::count_if(gpsd.reports().begin(), gpsd.reports().end(), [](const QJsonObject &report) {
                return report.value(u"class").toString() == u"ATT" && report.contains(u"heading");
            });
        };
        QTRY_VERIFY2_WITH_TIMEOUT(timedFixes() >= 3 && headings() >= 3, gpsd.errors().constData(), 3 * kPatienceMs);

        bool recognised = false;
        for (const QJsonObject &report : gpsd.reports()) {
            const QString kind = report.value(u"class").toString();
            if (kind == u"DEVICE" && report.value(u"path").toString() == receiver.slavePath())
                recognised = recognised || report.value(u"driver").toString() == u"NMEA0183";
            if (kind == u"ATT" && report.contains(u"heading")) {
                QVERIFY2(sample.hasHeading(report.value(u"heading").toDouble()),
                         QJsonDocument(report).toJson(QJsonDocument::Compact).constData());
            }
            if (kind != u"TPV" || !report.contains(u"lat"))
                continue;
            const QPointF position(report.value(u"lon").toDouble(), report.value(u"lat").toDouble());
            const QDateTime time = QDateTime::fromString(report.value(u"time").toString(), Qt::ISODateWithMs);
            const QByteArray what = QJsonDocument(report).toJson(QJsonDocument::Compact);
            QVERIFY2(sample.has(position, time.isValid() ? time.time() : QTime()), what.constData());
            if (time.isValid()) {
                QCOMPARE(time.timeSpec(), Qt::UTC);
                QVERIFY2(sample.dates.contains(time.date()), what.constData());
            }
        }
        QVERIFY2(recognised, "gpsd never named the device's protocol NMEA0183");
        gpsd.stop();
    }
};

QTEST_GUILESS_MAIN(TestShipped)
#include "tst_shipped.moc"
