// What a device that stops reading gets, and what the program's memory does meanwhile: the
// real window replays numbered lines on its own one-second timer to a pseudo-terminal
// whose reader stalls for a while and then reads again.
//
//   bench_stall [stall seconds] [line length] [4800|9600]    (20 s, 1024 bytes, 9600 by default)
//
// Printed: the ticks of the stall, how many of their lines reached the device (all whole
// and in order, or not), the backlog the device got when it read again and how old its
// first line was, the message boxes shown, the most that waited to go out, and the
// resident memory before and after.

#include "serial/mscomm.h"
#include "support/controls.h"
#include "support/processmemory.h"
#include "support/windowrig.h"
#include "support/wirelines.h"
#include "window/byteslabel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace quarvel;
using test::control;
using test::rssKiB;

namespace {

// Runs the event loop until the condition holds; false when the deadline passed first.
template<typename Condition>
bool runUntil(Condition condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int stallSeconds = args.size() > 1 ? args.at(1).toInt() : 20;
    const int length = args.size() > 2 ? args.at(2).toInt() : 1024;
    const bool slow = args.size() > 3 && args.at(3) == u"4800";

    // More lines than ticks in the run, so a line's number tells the tick that sent it.
    constexpr int kLines = 2000;
    test::WindowRig rig;
    rig.load(test::numberedLines(kLines, length).join('\n') + '\n');
    if (slow)
        QTest::mouseClick(control<QPushButton>(rig.form(), "Command4"), Qt::LeftButton);
    if (!rig.start()) {
        std::fprintf(stderr, "the transfer did not start\n");
        return 1;
    }
    auto *comm = control<MSComm>(rig.form(), "MSComm1");
    auto *label3 = control<BytesLabel>(rig.form(), "Label3");
    auto *timer = control<QTimer>(rig.form(), "Timer1");
    const auto shownTick = [&] { return label3->caption().mid(5, 5).toInt(); };
    timer->start();

    // A few seconds of a device that reads, then it stops.
    runUntil([&] { return !label3->caption().isEmpty() && shownTick() >= 4; }, 60000);
    const long rssBefore = rssKiB();
    rig.device().setReading(false);
    const int stallFrom = shownTick() + 1;
    qint64 mostWaiting = 0;
    QElapsedTimer stall;
    stall.start();
    while (stall.elapsed() < stallSeconds * 1000LL) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        mostWaiting = std::max(mostWaiting, comm->OutBufferCount());
    }
    const int stallTo = shownTick();

    // The device reads again: what it gets at once is the backlog; then the current lines.
    const qsizetype before = rig.device().received().size();
    rig.device().setReading(true);
    runUntil([&] { return comm->OutBufferCount() == 0; }, 60000);
    runUntil([&] { return false; }, 200);
    const QByteArray backlogBytes = rig.device().received().mid(before);
    runUntil([&] { return shownTick() >= stallTo + 5; }, 60000);
    timer->stop();
    runUntil([&] { return rig.device().received().endsWith("\r\n") && comm->OutBufferCount() == 0; }, 60000);
    const long rssAfter = rssKiB();

    // Tick numbers of what arrived, and whether every line was whole.
    QList<int> ticks;
    bool whole = true;
    const QByteArray all = rig.device().received();
    for (qsizetype from = 0, end; (end = all.indexOf("\r\n", from)) >= 0; from = end + 2) {
        const QByteArray line = all.mid(from, end - from);
        whole = whole && line.size() == length && line.startsWith("$SEQ,");
        ticks.append(line.mid(5, 5).toInt());
    }
    const bool inOrder = std::is_sorted(ticks.begin(), ticks.end());
    const int fromStall = int(std::count_if(ticks.begin(), ticks.end(), [&](int t) { return t >= stallFrom && t <= stallTo; }));
    const int backlog = int(backlogBytes.count("\r\n"));
    const int oldest = backlogBytes.size() >= 10 ? backlogBytes.mid(5, 5).toInt() : -1;

    int notices = 0;
    int errors = 0;
    for (const test::FakeDesktop::Box &box : rig.desktop().boxes)
        (box.text.startsWith(QStringLiteral("Erro")) ? errors : notices) += 1;

    std::printf("stall %3d s, %4d-byte lines at %d bit/s: %d ticks in the stall, %d of their lines reached the "
                "device, %s and %s; on reading again it got %d lines at once, the oldest %d s old; "
                "%d notice(s), %d error box(es), port %s; at most %lld bytes waited here; RSS %ld KiB before, "
                "%ld KiB after\n",
                stallSeconds, length, slow ? 4800 : 9600, stallTo - stallFrom + 1, fromStall,
                whole ? "all whole" : "SOME TORN", inOrder ? "in order" : "OUT OF ORDER", backlog,
                oldest < 0 ? 0 : stallTo - oldest, notices, errors, comm->PortOpen() ? "open" : "CLOSED",
                static_cast<long long>(mostWaiting), rssBefore, rssAfter);
    return whole && inOrder && errors == 0 ? 0 : 1;
}
