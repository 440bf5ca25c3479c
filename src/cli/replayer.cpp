/*
 * Plays a store of lines to a set of outputs, one line a tick, and ends after a set number of
 * cycles. The grid drives tick, which takes a line, sends it, counts it and updates the status.
 * After the last tick the outputs are told to finish, and waitForOutputs polls them until they are
 * drained or the time is up. Outputs are added before start, so that they get the first line.
 */
#include "replayer.h"

#include "cli/console.h"
#include "cli/output.h"
#include "cli/tickgrid.h"
#include "numbertext.h"
#include "replay/linestore.h"
#include "replay/replaytick.h"

#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace quarvel::cli {

namespace {

using namespace std::chrono_literals;

// How long the end of the last cycle waits for the outputs to hand on their last lines.
constexpr std::chrono::milliseconds kDrainTimeout = 2s;
constexpr std::chrono::milliseconds kDrainCheckInterval = 10ms;

} // namespace

// The store must be loaded by now and outlive the replayer: its count sets the cursor and the
// total here. Three lines and two cycles make 2 * (3 + 1) = 8 ticks; zero cycles make 0, which
// tick takes as no end.
Replayer::Replayer(const LineStore &store, std::chrono::milliseconds interval, qint64 cycles, Console &console,
                   QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_console(console)
    , m_grid(new TickGrid(interval, this))
    , m_drainCheck(new QTimer(this))
    // A cycle is a tick per stored line and the wrap tick.
    , m_ticksToSend(cycles * (store.count() + 1))
    // As a load leaves it: the next tick begins a cycle with the first line loaded.
    , m_lineCursor(static_cast<qint16>(store.count()))
{
    connect(m_grid, &TickGrid::tick, this, &Replayer::tick);
    m_drainCheck->setInterval(kDrainCheckInterval);
    connect(m_drainCheck, &QTimer::timeout, this, &Replayer::waitForOutputs);
}

// Keeps the pointer without taking ownership; the order of adding is the order of sending and of
// the status fields.
void Replayer::addOutput(Output *output)
{
    m_outputs.append(output);
    connect(output, &Output::received, this, [this](const QByteArray &bytes) { m_console.copyReceived(bytes); });
    connect(output, &Output::notice, this, [this](const QString &text) { m_console.message(text); });
}

void Replayer::start()
{
    m_grid->start();
}

void Replayer::tick()
{
    // No line means the wrap tick: m_shown is left as it was, so the last line goes out again.
    const std::optional<QByteArray> line = takeNextLine(m_store, m_lineCursor);
    if (line)
        m_shown = *line;
    const QByteArray wire = wireLine(m_shown);
    for (Output *output : std::as_const(m_outputs))
        output->send(wire);
    ++m_ticks;
    showStatus(!line);

    if (m_ticksToSend > 0 && m_ticks == m_ticksToSend) {
        m_grid->stop();
        for (Output *output : std::as_const(m_outputs))
            output->finish();
        m_drainDeadline.setRemainingTime(kDrainTimeout);
        // Started before the direct check, which stops it when the outputs are already drained;
        // the other way round, it would run on and emit finished again.
        m_drainCheck->start();
        waitForOutputs();
    }
}

void Replayer::waitForOutputs()
{
    const bool drained = std::all_of(m_outputs.cbegin(), m_outputs.cend(),
                                     [](const Output *output) { return output->drained(); });
    if (!drained && !m_drainDeadline.hasExpired())
        return;
    m_drainCheck->stop();
    emit finished();
}

void Replayer::showStatus(bool wrapTick)
{
    if (!m_console.showsStatus())
        return;
    const int count = m_store.count();
    // The wrap tick belongs to the cycle it closes: with 3 lines, tick 4 gives 3 / 4 + 1 = 1 and
    // tick 5 gives 4 / 4 + 1 = 2.
    const qint64 cycle = (m_ticks - 1) / (count + 1) + 1;
    QStringList parts;
    if (wrapTick && count > 0)
        parts << QStringLiteral("linha %1 de %1, de novo").arg(countText(count));
    else
        parts << QStringLiteral("linha %1 de %2").arg(countText(count - m_lineCursor), countText(count));
    parts << QStringLiteral("ciclo %1").arg(countText(cycle));
    for (const Output *output : std::as_const(m_outputs))
        parts << output->state();
    m_console.setStatus(parts.join(QStringLiteral(" · ")));
}

} // namespace quarvel::cli
