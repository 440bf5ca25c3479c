// How long after the tick's start a line has reached the port, in the real window
// (offscreen) writing to a pseudo-terminal, with a one-line store, a full one and one
// long line, beside a bare write() of the same bytes to a pseudo-terminal in the same
// run: idle, then with every core busy. The whole tick is measured too.

#include "cpuload.h"
#include "replay/linestore.h"
#include "support/controls.h"
#include "support/windowrig.h"
#include "window/linelist.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <pty.h>
#include <sys/syscall.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vector>

using namespace quarvel;
using test::control;

namespace {

qint64 nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// When the tick's line came back from write(); set by the write() below.
qint64 g_lineWrittenNs = -1;

} // namespace

// This program's write() stands in for the C library's, for the window's code linked
// into it and for Qt's: it notes when a whole line (ending in CR LF) has gone to the
// port, and writes as the C library does.
extern "C" ssize_t write(int descriptor, const void *bytes, size_t count)
{
    const auto written = ssize_t(syscall(SYS_write, descriptor, bytes, count));
    if (count >= 2 && std::memcmp(static_cast<const char *>(bytes) + count - 2, "\r\n", 2) == 0)
        g_lineWrittenNs = nowNs();
    return written;
}

namespace {

constexpr int kTicks = 5000;

struct Figures
{
    double median;
    double p99;
    double max;
};

Figures figuresOf(std::vector<double> &us)
{
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us[us.size() * 99 / 100], us.back()};
}

void print(const char *what, Figures f)
{
    std::printf("  %-34s median %6.1f us, 99th percentile %7.1f us, max %8.1f us\n", what, f.median, f.p99, f.max);
}

// The floor: the same bytes written straight to a pseudo-terminal in raw mode.
Figures bareWrite(const QByteArray &bytes)
{
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return {};
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    fcntl(master, F_SETFL, O_NONBLOCK);
    std::vector<double> us;
    us.reserve(kTicks);
    char drain[65536];
    for (int k = 0; k < kTicks; ++k) {
        QElapsedTimer clock;
        clock.start();
        if (::write(slave, bytes.constData(), size_t(bytes.size())) != bytes.size())
            std::printf("a bare write fell short\n");
        us.push_back(clock.nsecsElapsed() / 1e3);
        while (read(master, drain, sizeof drain) > 0) {
        }
    }
    close(slave);
    close(master);
    return figuresOf(us);
}

struct TickFigures
{
    Figures toWrite; // from the tick's start until write() has handed the line to the port
    Figures whole;
};

TickFigures ticks(const QByteArray &file)
{
    test::WindowRig rig;
    rig.load(file);
    if (!rig.start()) {
        std::printf("the transfer did not start\n");
        return {};
    }
    std::vector<double> toWrite;
    std::vector<double> whole;
    toWrite.reserve(kTicks);
    whole.reserve(kTicks);
    for (int k = 0; k < kTicks; ++k) {
        g_lineWrittenNs = -1;
        const qint64 start = nowNs();
        rig.form().Timer1_Timer();
        const qint64 end = nowNs();
        if (g_lineWrittenNs < 0) {
            std::printf("a tick wrote no line\n");
            return {};
        }
        toWrite.push_back((g_lineWrittenNs - start) / 1e3);
        whole.push_back((end - start) / 1e3);
        // Let the device side drain and the window show the line, outside the measured part.
        QCoreApplication::processEvents();
        rig.device().clearReceived();
    }
    return {figuresOf(toWrite), figuresOf(whole)};
}

void measure(const char *condition)
{
    const QByteArray line = "$GPRMC,120000.00,A,2359.2500,S,04618.1860,W,8.0,45.0,011226,21.5,W,A*2C";
    QByteArray full;
    for (int i = 0; i < LineStore::kCapacity; ++i)
        full += line + "\r\n";
    const QByteArray longLine(4096, 'x');

    const auto printTicks = [](const char *what, const TickFigures &f) {
        std::printf("  %s:\n", what);
        print("  tick start to line written", f.toWrite);
        print("  whole tick", f.whole);
    };
    std::printf("%s, %d ticks each:\n", condition, kTicks);
    print("bare write() of a line", bareWrite(line + "\r\n"));
    printTicks("one-line store", ticks(line + "\r\n"));
    printTicks("full store (32.767 lines)", ticks(full));
    print("bare write() of a 4 KiB line", bareWrite(longLine + "\r\n"));
    // A line far wider than the current line's label.
    printTicks("one 4 KiB line", ticks(longLine + "\r\n"));
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Each figure as it comes, also into a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    measure("Idle");
    const bench::CpuLoad load;
    if (load.running())
        measure("Every core busy (stress-ng --cpu)");
    return 0;
}
