#pragma once

#include <QCoreApplication>
#include <QEventLoop>

namespace quarvel::test {

// Runs the event loop through a number of passes, each handling whatever is ready then
// (queued signals, socket notifiers, due timers), without waiting for more. After a
// fault that must be reported once, this gives a second report (a queued one, or a
// storm from a port left open) its chance to show. It counts passes, not milliseconds,
// so a loaded machine neither slows it down nor weakens it.
inline void runEventLoopPasses(int passes = 100)
{
    for (int k = 0; k < passes; ++k) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents();
    }
}

} // namespace quarvel::test
