/*
 * Drives the built program from outside, as a user at the screen would: xdotool finds windows,
 * clicks and types, and import takes the pictures. launch comes first, because it stores the
 * window's id in m_window, which clicks and default screenshots aim at and window searches leave
 * out. The program's mount namespace is looked into through nsenter: keepNamespace puts a second
 * process there, and lockFileThere asks through that one. stopProgram ends both processes.
 */
#include "shippedtest.h"

#include "serial/platform.h"
#include "support/privatedev.h"
#include "support/ptydevice.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace quarvel::test {

// Gives back the trimmed standard output and nothing of the exit status, so a tool that fails
// without printing yields an empty string. One that runs out of time is killed, and what it had
// printed until then is returned.
QString run(const QString &program, const QStringList &arguments, int timeoutMs)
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

QString threeLines()
{
    return QFINDTESTDATA("fixtures/three-lines.nmea");
}

int countLines(const QByteArray &bytes)
{
    // Counts line ends, so a last line still arriving is left out: "a\r\nb" gives 1.
    return int(bytes.count("\r\n"));
}

bool exclusive(const PtyDevice &device)
{
    const int fd = ::open(QFile::encodeName(device.slavePath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        qFatal("cannot open the test's own pseudo-terminal");
    const bool held = quarvel::platform::heldExclusive(fd);
    ::close(fd);
    return held;
}

bool ShippedTest::launch(PtyDevice *device, const QString &binary, const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A platform such as offscreen, inherited from the test's environment, would leave no X window
    // to find.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    m_program.setProcessEnvironment(environment);
    if (device)
        PrivateDev::start(m_program, device->slavePath(), binary, arguments);
    else
        m_program.start(binary, arguments);
    if (!m_program.waitForStarted())
        return false;
    // windows() drops this id from its results, and a relaunched program's window may be given the
    // same id as the last one.
    m_window.clear();
    m_window = waitForWindow(QStringLiteral("^QUARVEL$"));
    if (m_window.isEmpty())
        return false;
    // Typed keys go to whichever window holds the focus.
    run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), m_window});
    return true;
}

void ShippedTest::loadAndTransfer(const QString &file)
{
    if (!file.isEmpty())
        typeInto(kText1, file);
    // The order matters: the transfer button stays disabled until a load has succeeded. No wait is
    // needed between the clicks, as the load runs to its end inside its handler.
    click(kCarregar);
    click(kTransferir);
}

QStringList ShippedTest::windows(const QString &title)
{
    QStringList found = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                        QStringLiteral("--name"), title})
                            .split(u'\n', Qt::SkipEmptyParts);
    found.removeAll(m_window);
    return found;
}

QString ShippedTest::waitForWindow(const QString &title)
{
    const QDeadlineTimer deadline(kTimeoutMs);
    while (!deadline.hasExpired()) {
        const QStringList found = windows(title);
        if (!found.isEmpty())
            return found.first();
        QTest::qWait(100);
    }
    return QString();
}

bool ShippedTest::holdsPort(const PtyDevice &device) const
{
    return device.isOpenIn(m_program.processId());
}

void ShippedTest::click(QPoint at)
{
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), m_window,
                                    QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                                    QStringLiteral("1")});
}

void ShippedTest::typeInto(QPoint at, const QString &text)
{
    click(at);
    // Empties the box first, so the text replaces what was there; an empty text just clears it.
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
    if (!text.isEmpty())
        run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), text});
}

QImage ShippedTest::screenshot(const QString &name, const QString &window)
{
    const QString path = QDir(m_artifacts).filePath(name + QStringLiteral(".png"));
    run(QStringLiteral("import"), {QStringLiteral("-window"), window.isEmpty() ? m_window : window, path});
    return QImage(path);
}

bool ShippedTest::showsTransfer()
{
    const QColor indicator = screenshot(QStringLiteral("transferring")).pixelColor(kIndicator);
    // The indicator alternates between two colours as lines go out, so either counts. It appears
    // when a transfer starts and a stop does not hide it, so a match means that a transfer has
    // begun.
    return indicator == kDark || indicator == kBright;
}

void ShippedTest::closeWindow()
{
    run(QStringLiteral(QUARVEL_XCLOSE), {m_window});
}

bool ShippedTest::ends()
{
    return m_program.waitForFinished(kTimeoutMs);
}

bool ShippedTest::exitedWith(int code)
{
    // The exit code means something only after a normal exit; a crash must not pass for a status.
    return m_program.exitStatus() == QProcess::NormalExit && m_program.exitCode() == code;
}

void ShippedTest::stopProgram()
{
    for (QProcess *process : {&m_program, &m_keeper}) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished();
        }
    }
}

bool ShippedTest::keepNamespace()
{
    // A mount namespace lasts while a process is in it. cat waits on an input nobody closes, so it
    // holds the namespace after the program ends; call this while the program still runs, since
    // nsenter finds it by process id.
    m_keeper.start(QStringLiteral("nsenter"), {QStringLiteral("-t"), QString::number(m_program.processId()),
                                                QStringLiteral("-m"), QStringLiteral("cat")});
    if (!m_keeper.waitForStarted())
        return false;
    // Started is not yet entered: wait until the keeper is in the program's namespace.
    const auto mounts = [](qint64 pid) {
        char name[64] = {};
        const QByteArray link = QByteArray("/proc/") + QByteArray::number(pid) + "/ns/mnt";
        // readlink adds no terminator; the zeroed array and the byte held back supply it.
        return ::readlink(link.constData(), name, sizeof name - 1) > 0 ? QByteArray(name) : QByteArray();
    };
    const QByteArray programs = mounts(m_program.processId());
    // Without the check for empty, two unreadable links would compare as equal.
    return !programs.isEmpty()
        && QTest::qWaitFor([&] { return mounts(m_keeper.processId()) == programs; }, kTimeoutMs);
}

bool ShippedTest::lockFileThere()
{
    QProcess test;
    test.start(QStringLiteral("nsenter"), {QStringLiteral("-t"), QString::number(m_keeper.processId()),
                                           QStringLiteral("-m"), QStringLiteral("test"), QStringLiteral("-e"),
                                           QStringLiteral("/run/lock/LCK..ttyUSB0")});
    // False covers a failed or late nsenter as well as an absent file.
    return test.waitForFinished(kTimeoutMs) && test.exitStatus() == QProcess::NormalExit && test.exitCode() == 0;
}

void ShippedTest::pressReturnIn(const QString &box)
{
    run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), box});
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--window"), box, QStringLiteral("Return")});
}

void ShippedTest::putAside(const QString &box)
{
    // The window is 253 pixels high (3795 / 15), so a box with its top at 400 clears a window near
    // the top of the screen and no longer takes its clicks.
    run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), box, QStringLiteral("0"), QStringLiteral("400")});
}

void ShippedTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no X display: run this test through xvfb-run, as CTest does");
    for (const char *tool : {"xdotool", "import"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QLatin1String(tool))));
    }
    // A folder for each test program's screenshots: the programs run side by side.
    m_artifacts = QDir(QStringLiteral(QUARVEL_ARTIFACTS)).filePath(QCoreApplication::applicationName());
    QDir().mkpath(m_artifacts);
}

void ShippedTest::cleanup()
{
    stopProgram();
}

} // namespace quarvel::test
