#pragma once

// The shipped quarvel binary, unchanged, in a real X server, driven by real input
// events. Serial port 1 is a pseudo-terminal: the program runs in a private mount
// namespace whose /dev holds only what it needs and the test's pty at /dev/ttyUSB0,
// and whose /run/lock is its own, so it sees no serial port of the machine and no lock
// another program holds on one. Each test program of this folder runs under an X server
// of its own (xvfb-run), so they run side by side.

#include "support/privatedev.h"
#include "support/timeout.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

namespace quarvel::test {

class PtyDevice;

// Where the controls are, in pixels of the client area.
inline const QPoint kText1(300, 176);
inline const QPoint kText2(236, 132);
inline const QPoint kCarregar(648, 180);
inline const QPoint kTransferir(648, 108);
inline const QPoint kBps4800(484, 128);
inline const QPoint kIndicator(24, 12);
inline const QRect kLabel1(136, 56, 577, 33);
inline const QColor kDark(0x0E, 0x64, 0x03);
inline const QColor kBright(0x31, 0xDE, 0x0B);

// The file most of these tests play, three lines long.
QString threeLines();

// Runs a tool to its end and gives what it wrote on its standard output.
QString run(const QString &program, const QStringList &arguments, int timeoutMs = kTimeoutMs);

int countLines(const QByteArray &bytes);

// Whether the device's terminal is in exclusive mode, which a program must end when it
// lets go of the port.
bool exclusive(const PtyDevice &device);

// The shipped program under test and the hands that drive it. A test class derives from
// it and adds its test functions; each test ends with the program ended.
class ShippedTest : public QObject
{
    Q_OBJECT

protected:
    QProcess m_program;
    QProcess m_keeper;
    QString m_window;
    QString m_artifacts;

    // Starts the program and waits for its window; false if it never showed.
    bool launch(PtyDevice *device, const QString &binary = QStringLiteral(QUARVEL_BINARY),
                const QStringList &arguments = {});

    // Visible windows whose title matches, other than the main window. xdotool matches
    // titles without regard to case, so the main window "QUARVEL" is set aside by id.
    QStringList windows(const QString &title);
    QString waitForWindow(const QString &title);

    // Whether the program has the test's device open as its serial port.
    bool holdsPort(const PtyDevice &device) const;

    // Loads a file as a user does, its path typed into the path box (no path: the default
    // one, the sample shipped beside the program) and CARREGAR, then starts its transfer
    // with TRANSFERIR.
    void loadAndTransfer(const QString &file = QString());

    void click(QPoint at);
    void typeInto(QPoint at, const QString &text);
    QImage screenshot(const QString &name, const QString &window = QString());

    // Whether the window shows a transfer under way: its indicator is up, in whichever
    // colour the last tick left it. The window paints it once TRANSFERIR has opened the
    // port and started the ticks, so a test that needs the transfer running, and not
    // its lines, waits for this instead of for a tick.
    bool showsTransfer();

    // Asks the window to close, as the window manager's close button does.
    void closeWindow();
    bool ends();
    // Whether the program ended by itself with this exit code. What it wrote on its
    // standard error (a sanitizer's report, say) goes with a failure.
    bool exitedWith(int code);
    void stopProgram();

    // Keeps the running program's mount namespace, its /dev and /run/lock, after the
    // program has ended, so the test can see what it left there.
    bool keepNamespace();
    // Whether the kept namespace holds a lock file for the program's port.
    bool lockFileThere();

    // Presses Return in a box, which the user has brought to the front first: a box that
    // holds nothing does not take the keyboard from the window when it shows.
    void pressReturnIn(const QString &box);
    // Moves a box below the main window, as a user would put it aside.
    void putAside(const QString &box);

private slots:
    void initTestCase();
    void cleanup();
};

} // namespace quarvel::test

// In a test function of a ShippedTest: starts the shipped program with its serial port 1
// on the device, in a /dev of its own. Skips the test where the program cannot have one,
// and fails it where the window never showed.
#define QUARVEL_LAUNCH_ON(device)                                                                                      \
    do {                                                                                                               \
        if (!quarvel::test::PrivateDev::available())                                                                   \
            QSKIP(qPrintable(quarvel::test::PrivateDev::why()));                                                       \
        QVERIFY2(launch(&(device)), qPrintable(m_program.readAllStandardError()));                                     \
    } while (false)
