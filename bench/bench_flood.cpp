// The window (offscreen, transferring, its ticks on the real 1 s timer) under a steady
// flood of received text, 3.7 MB/s of NMEA sentences from a pseudo-terminal, beside cat
// reading the same stream from another pseudo-terminal in the same run: the CPU each
// takes, and the grid of the window's ticks meanwhile against the grid without a flood.
// Idle, then with every core busy.

#include "cpuload.h"
#include "support/devicedir.h"
#include "support/fakedesktop.h"
#include "window/form1.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace quarvel;

namespace {

// Everything hangs on the main thread: main links one pseudo-terminal in as the window's device,
// starts the transfer and calls measure once per load condition with the same port and GridReader.
// The main thread's events run while runEventLoop spins, and its CPU clock is what gets charged to
// the window; Feeder and GridReader work on threads of their own, outside that clock. Arrival
// times pile up in GridReader until arrivals() takes them out, so the places where measure calls
// it mark where one phase ends and the next begins.
constexpr int kRounds = 5;
constexpr double kRoundSeconds = 3.0;
// At one tick a second this yields about five arrivals, so about four intervals to judge the quiet
// grid by.
constexpr double kQuietSeconds = 5.0;
// 64 sentences of 58 bytes every millisecond: 3,71 MB/s.
constexpr int kSentencesPerMs = 64;

// With CLOCK_THREAD_CPUTIME_ID the answer covers the calling thread alone, so both readings of a
// difference have to come from the same thread.
double nowSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// Owns both descriptors and closes them at the end, so it is passed by reference. Holding the
// slave open here keeps the master from reporting a hangup while no other program has the terminal
// open.
struct Pty
{
    int master = -1;
    int slave = -1;
    QString slavePath;

    Pty()
    {
        char name[64];
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
            qFatal("no pseudo-terminal");
        termios raw{};
        tcgetattr(slave, &raw);
        // In the default mode the terminal would echo the fed text back to the master, where
        // GridReader would take it for lines from the window, and would also translate line
        // endings.
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        slavePath = QString::fromLocal8Bit(name);
    }
    ~Pty()
    {
        close(slave);
        close(master);
    }
};

// Writes the stream into a master, one chunk a millisecond on an absolute grid, until told to stop.
// The master is written without blocking: the window reads the other side on the main
// thread, which waits in stop() for this one, and a write that waited for the window to
// read would wait for ever. A chunk the terminal has no room for waits, whole, until it has.
class Feeder
{
public:
    Feeder(int master, const QByteArray &chunk)
        : m_thread([this, master, chunk] {
            const int flags = fcntl(master, F_GETFL);
            if (flags < 0 || fcntl(master, F_SETFL, flags | O_NONBLOCK) != 0)
                qFatal("the feeder's pseudo-terminal cannot be made non-blocking: %s", std::strerror(errno));
            timespec next{};
            clock_gettime(CLOCK_MONOTONIC, &next);
            qsizetype written = 0;
            while (!m_stop.load()) {
                const ssize_t n = write(master, chunk.constData() + written, size_t(chunk.size() - written));
                if (n > 0)
                    m_written += n;
                if (n > 0 && (written += n) == chunk.size())
                    written = 0;
                if (n < 0 && errno != EAGAIN && errno != EINTR)
                    qFatal("the feeder's write failed: %s", std::strerror(errno));
                if (written > 0) {
                    // Room for the rest, or a look at m_stop every 100 ms.
                    pollfd room{master, POLLOUT, 0};
                    poll(&room, 1, 100);
                    continue;
                }
                next.tv_nsec += 1000000;
                if (next.tv_nsec >= 1000000000) {
                    next.tv_nsec -= 1000000000;
                    ++next.tv_sec;
                }
                clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
            }
        })
    {
    }
    // Stops and says how many bytes went in.
    qint64 stop()
    {
        m_stop = true;
        m_thread.join();
        return m_written;
    }

private:
    std::atomic<bool> m_stop{false};
    qint64 m_written = 0;
    std::thread m_thread;
};

// When each line the window sends arrives at the device side.
class GridReader
{
public:
    explicit GridReader(int master)
        : m_master(master)
        , m_thread([this] {
            char buffer[4096];
            while (!m_stop.load()) {
                pollfd readable{m_master, POLLIN, 0};
                if (poll(&readable, 1, 100) <= 0)
                    continue;
                const ssize_t n = read(m_master, buffer, sizeof buffer);
                // The feeder made the master non-blocking: nothing there yet is no end.
                if (n < 0 && (errno == EAGAIN || errno == EINTR))
                    continue;
                if (n <= 0)
                    return;
                if (std::find(buffer, buffer + n, '\n') != buffer + n) {
                    const std::lock_guard<std::mutex> hold(m_mutex);
                    m_arrivals.push_back(nowSeconds(CLOCK_MONOTONIC));
                }
            }
        })
    {
    }
    ~GridReader()
    {
        m_stop = true;
        m_thread.join();
    }
    std::vector<double> arrivals()
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        return std::exchange(m_arrivals, {});
    }

private:
    int m_master;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<double> m_arrivals;
    std::thread m_thread;
};

void runEventLoop(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// How far each tick's line strayed from one second after the one before, in ms.
std::vector<double> strays(const std::vector<double> &arrivals)
{
    std::vector<double> ms;
    // Arrivals at 10.000, 11.002 and 11.999 s give strays of 2 and 3 ms. Fewer than two arrivals
    // give an empty result.
    for (size_t i = 1; i < arrivals.size(); ++i)
        ms.push_back(std::abs(arrivals[i] - arrivals[i - 1] - 1.0) * 1e3);
    std::sort(ms.begin(), ms.end());
    return ms;
}

void printStrays(const char *what, const std::vector<double> &ms)
{
    if (ms.empty()) {
        std::printf("  grid %s: no ticks arrived\n", what);
        return;
    }
    // The list comes sorted, so the middle element is the median (the upper one of an even count)
    // and the last the maximum.
    std::printf("  grid %s: %zu intervals, median %.2f ms, max %.2f ms off 1 s\n", what, ms.size(), ms[ms.size() / 2],
                ms.back());
}

void measure(const char *condition, Pty &windowPort, GridReader &grid, const QByteArray &chunk)
{
    std::printf("%s:\n", condition);
    // A tick held up by the setting up of the load is not the grid's.
    runEventLoop(1.5);
    // Throws away the ticks of the settling time.
    grid.arrivals();
    runEventLoop(kQuietSeconds);
    printStrays("without a flood", strays(grid.arrivals()));

    std::vector<double> ratios;
    std::vector<double> windowShares;
    std::vector<double> catShares;
    for (int round = 0; round < kRounds; ++round) {
        Pty catPort;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        // Has to outlive the spawn, since argv points into it.
        const QByteArray path = catPort.slavePath.toLocal8Bit();
        char *argv[] = {const_cast<char *>("cat"), const_cast<char *>(path.constData()), nullptr};
        pid_t cat = -1;
        if (posix_spawnp(&cat, "cat", &actions, nullptr, argv, environ) != 0)
            qFatal("cat did not start");
        posix_spawn_file_actions_destroy(&actions);
        // Lets cat start and open its terminal before the flood begins.
        runEventLoop(0.2);

        const double cpuBefore = nowSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double wallBefore = nowSeconds(CLOCK_MONOTONIC);
        Feeder toWindow(windowPort.master, chunk);
        Feeder toCat(catPort.master, chunk);
        runEventLoop(kRoundSeconds);
        const qint64 windowBytes = toWindow.stop();
        const qint64 catBytes = toCat.stop();
        // Throughput is divided by this feeding time, the CPU shares by the longer wall time that
        // includes the draining.
        const double fed = nowSeconds(CLOCK_MONOTONIC) - wallBefore;
        // What is still on its way is read, by both.
        runEventLoop(0.1);
        const double wall = nowSeconds(CLOCK_MONOTONIC) - wallBefore;
        const double windowCpu = nowSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuBefore;

        kill(cat, SIGTERM);
        int status = 0;
        rusage usage{};
        // Gives the usage of this one child over its whole life, start-up included, and reaps it
        // before catPort closes.
        wait4(cat, &status, 0, &usage);
        const double catCpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec
            + usage.ru_stime.tv_usec / 1e6;
        std::printf("  round %d: window %.1f MB/s, %.1f %% of a core; cat %.1f MB/s, %.1f %%; %.2f x cat\n", round + 1,
                    windowBytes / fed / 1e6, 100 * windowCpu / wall, catBytes / fed / 1e6,
                    100 * catCpu / wall, windowCpu / catCpu);
        ratios.push_back(windowCpu / catCpu);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("  window's CPU against cat's: median %.2f x, from %.2f to %.2f over %d rounds\n", ratios[ratios.size() / 2],
                ratios.front(), ratios.back(), kRounds);
    // Covers the ticks of all rounds together, with the short unflooded pauses between them.
    printStrays("under the flood", strays(grid.arrivals()));
}

} // namespace

int main(int argc, char *argv[])
{
    // Qt picks its platform plugin when the application object is constructed, so this has to come
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Each figure as it comes, also into a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);

    const QByteArray sentence = "$RATTM,01,2.5,045.0,T,0.5,090.0,T,3.1,12.0,N,ALVO,T,,*00\r\n";
    const QByteArray chunk = sentence.repeated(kSentencesPerMs);

    Pty windowPort;
    test::DeviceDir dir;
    dir.link(QStringLiteral("ttyUSB0"), windowPort.slavePath);
    test::FakeDesktop desktop;
    Form1 form(dir.ports(), &desktop);
    form.show();
    QTemporaryDir files;
    QFile replay(files.filePath(QStringLiteral("replay.nmea")));
    if (!replay.open(QIODevice::WriteOnly))
        qFatal("cannot write the replay file");
    replay.write("$GPRMC,120000.00,A,2359.2500,S,04618.1860,W,8.0,45.0,011226,21.5,W,A*2C\n");
    replay.close();
    form.findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(replay.fileName());
    form.Command1_Click();
    form.Command2_Click();
    if (!form.findChild<QTimer *>(QStringLiteral("Timer1"))->isActive())
        qFatal("the transfer did not start");

    // Declared after windowPort, so its thread is joined before the master it reads is closed.
    GridReader grid(windowPort.master);
    measure("Idle", windowPort, grid, chunk);
    {
        // The block bounds the load's lifetime; if it is not running, the second measurement is
        // left out.
        const bench::CpuLoad load;
        if (load.running())
            measure("Every core busy (stress-ng --cpu)", windowPort, grid, chunk);
    }
    return 0;
}
