/*
 * Watches drained() on a timer and emits handedOn() once when it turns true, then stops.
 */
#include "output.h"

#include <QTimer>

#include <chrono>

namespace quarvel {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kDrainCheckInterval = 10ms;

} // namespace

void Output::pollUntilDrained()
{
    // Already drained means no handedOn() follows, so a caller checks drained() after finish().
    if (drained())
        return;
    auto *check = new QTimer(this);
    check->setInterval(kDrainCheckInterval);
    connect(check, &QTimer::timeout, this, [this, check] {
        if (!drained())
            return;
        check->stop();
        emit handedOn();
    });
    check->start();
}

} // namespace quarvel
