// How close to the one-second grid the lines reach the device: timestamps taken on the
// device side of a pseudo-terminal, by a thread of their own, over a real transfer
// driven by the window's own timer. With --flood the device meanwhile sends 1 MB back as
// fast as the line takes it, and the program's memory is compared before and after.
//
//   bench_timing [ticks] [--flood]        (120 ticks by default)

#include "support/controls.h"
#include "support/devicedir.h"
#include "support/fakedesktop.h"
#include "support/processmemory.h"
#include "window/form1.h"
#include "window/module1.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <poll.h>
#include <numeric>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace quarvel;
using test::control;
using test::rssKiB;
using Clock = std::chrono::steady_clock;

// Runs one transfer from the form to a pseudo-terminal and prints how far its line arrivals stray
// from a one-second grid. The main thread runs the Qt event loop, a reader thread stamps each
// newline that comes out of the master end, and with flooding on another thread writes into that
// same end. The stamps are shared under a mutex, and an atomic flag tells both threads to finish.
// The reader runs before the transfer starts, and the figures are worked out after the threads are
// joined.
int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool flood = args.contains(QStringLiteral("--flood"));
    int ticks = 120;
    // "--flood" converts to 0 and so leaves the count alone; of several positive numbers the last
    // wins.
    for (const QString &arg : args.mid(1))
        if (arg.toInt() > 0)
            ticks = arg.toInt();

    int master = -1;
    int slave = -1;
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&master, &slave, name, &raw, nullptr) != 0)
        return 1;

    QTemporaryDir files;
    const QString replay = files.filePath(QStringLiteral("replay.nmea"));
    {
        // The block closes the file, which flushes its buffer, before the form is given the path.
        QFile f(replay);
        f.open(QIODevice::WriteOnly);
        for (int i = 0; i < 10; ++i)
            f.write("$GPRMC,120000.00,A,2359.2500,S,04618.1860,W,8.0,45.0,011226,21.5,W,A*2C\r\n");
    }
    test::DeviceDir dir;
    dir.link(QStringLiteral("ttyUSB0"), QString::fromLocal8Bit(name));
    test::FakeDesktop desktop;
    Form1 form(dir.ports(), &desktop);
    form.show();
    control<QLineEdit>(form, "Text1")->setText(replay);
    form.Command1_Click();

    std::mutex mutex;
    std::vector<Clock::time_point> arrivals;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        char buffer[4096];
        while (!done) {
            pollfd ready{master, POLLIN, 0};
            // The 100 ms limit lets the loop see done even when no bytes come.
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            // Stamped before taking the lock, so a wait for the mutex doesn't count as lateness.
            // Lines that come in one read share a stamp.
            const Clock::time_point now = Clock::now();
            if (n <= 0)
                break;
            std::lock_guard lock(mutex);
            for (ssize_t i = 0; i < n; ++i)
                if (buffer[i] == '\n')
                    arrivals.push_back(now);
        }
    });
    std::thread floodThread;
    std::atomic<qsizetype> floodSent{0};
    const long rssBefore = rssKiB();
    if (flood) {
        floodThread = std::thread([&] {
            const QByteArray chunk(4096, 'R');
            qsizetype sent = 0;
            while (sent < (1 << 20) && !done) {
                pollfd ready{master, POLLOUT, 0};
                if (::poll(&ready, 1, 100) <= 0)
                    continue;
                const ssize_t n = ::write(master, chunk.constData(), size_t(chunk.size()));
                if (n < 0)
                    break;
                // A write may take only part of the chunk, so the bytes really taken are counted
                // towards 1048576.
                sent += n;
            }
            floodSent = sent;
        });
    }

    form.Command2_Click();
    QTimer watch;
    watch.setInterval(100);
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        std::lock_guard lock(mutex);
        // Polling every 100 ms delays only the end of the run, not the stamps; lines beyond the
        // wanted count are ignored below.
        if (int(arrivals.size()) >= ticks)
            app.quit();
    });
    watch.start();
    app.exec();
    const long rssAfter = rssKiB();
    form.Command2_Click();
    // Both threads use master, so they are stopped and joined before it is closed.
    done = true;
    reader.join();
    if (floodThread.joinable())
        floodThread.join();
    ::close(master);
    ::close(slave);

    std::vector<double> deviation;
    const Clock::time_point t0 = arrivals.front();
    for (int k = 0; k < ticks; ++k) {
        const double ms = std::chrono::duration<double, std::milli>(arrivals[k] - t0).count();
        deviation.push_back(ms - 1000.0 * k);
    }
    const auto mean = [](auto begin, auto end) { return std::accumulate(begin, end, 0.0) / double(end - begin); };
    double worst = 0;
    for (double d : deviation)
        worst = std::max(worst, std::abs(d));
    // Comparing the halves shows drift: a lateness shared by both cancels out, while a growing one
    // leaves a difference. With 120 ticks each half has 60.
    const int half = ticks / 2;
    std::printf("%d ticks%s: max |arrival - (t0 + k*1000 ms)| = %.3f ms; mean deviation, last %d minus first %d: "
                "%.3f ms\n",
                ticks, flood ? " while the device floods 1 MB back" : "", worst, half, half,
                mean(deviation.end() - half, deviation.end()) - mean(deviation.begin(), deviation.begin() + half));
    if (flood)
        std::printf("the device sent %lld bytes back\n", qlonglong(floodSent.load()));
    std::printf("RSS before %.1f MB, after %.1f MB; received text on show: %lld bytes; message boxes: %lld\n",
                rssBefore / 1024.0, rssAfter / 1024.0,
                qlonglong(control<Module1>(form, "Module1")->ReceivedText.size()), qlonglong(desktop.boxes.size()));
    return 0;
}
