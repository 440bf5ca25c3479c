// The cost of one replay tick in the real window (offscreen) writing to a pseudo-terminal,
// with a one-line store, a full one and one long line.

#include "replay/linestore.h"
#include "support/controls.h"
#include "support/windowrig.h"
#include "window/linelist.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quarvel;
using test::control;

namespace {

void measure(const char *what, const QByteArray &file)
{
    test::WindowRig rig;
    rig.load(file);
    if (!rig.start()) {
        std::printf("%s: the transfer did not start\n", what);
        return;
    }
    constexpr int kTicks = 5000;
    std::vector<double> us;
    us.reserve(kTicks);
    for (int k = 0; k < kTicks; ++k) {
        QElapsedTimer clock;
        clock.start();
        rig.form().Timer1_Timer();
        us.push_back(clock.nsecsElapsed() / 1e3);
        // Let the device side drain and the window repaint, outside the measured part.
        QCoreApplication::processEvents();
        rig.device().clearReceived();
    }
    std::sort(us.begin(), us.end());
    std::printf("%s (%d lines): tick median %.1f us, 99th percentile %.1f us, max %.1f us over %d ticks\n", what,
                control<LineList>(rig.form(), "List1")->store().count(), us[kTicks / 2], us[kTicks * 99 / 100], us.back(),
                kTicks);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QByteArray line = "$GPRMC,120000.00,A,2359.2500,S,04618.1860,W,8.0,45.0,011226,21.5,W,A*2C\r\n";
    measure("one-line store", line);
    QByteArray full;
    for (int i = 0; i < LineStore::kCapacity; ++i)
        full += line;
    measure("full store", full);
    // A line far wider than the current line's label: what the label shows of it is cut
    // to the label's width before it is measured.
    measure("one 4 KiB line", QByteArray(4096, 'x') + "\r\n");
    return 0;
}
