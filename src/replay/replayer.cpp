#include "replayer.h"

#include "common/numbertext.h"
#include "nmea/lineclock.h"
#include "nmea/timeshift.h"
#include "outputs/output.h"
#include "replay/linestore.h"
#include "replay/replayreport.h"
#include "replay/clock.h"
#include "replay/replaytick.h"
#include "replay/tickgrid.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>

namespace quarvel {

namespace {

using namespace std::chrono_literals;

// How long the end of the last cycle waits for the outputs to hand on their last lines.
constexpr std::chrono::milliseconds kDrainTimeout = 2s;

} // namespace

Replayer::Replayer(const LineStore &store, std::chrono::milliseconds interval, qint64 cycles, ReplayReport &report,
                   Clock &clock, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_report(report)
    , m_clock(clock)
    , m_grid(new TickGrid(clock, interval, this))
    , m_cycles(cycles)
    // As a load leaves it: the next tick begins a cycle with the first line loaded.
    , m_lineCursor(static_cast<qint16>(store.count()))
{
    connect(m_grid, &TickGrid::tick, this, &Replayer::tick);
    // Without its clock the replay cannot go on: it ends, saying why.
    connect(m_grid, &TickGrid::failed, this, [this](const QString &text) {
        m_report.message(text);
        QCoreApplication::exit(1);
    });
}

void Replayer::paceByLog(const LogClock &clock, double rate)
{
    disconnect(m_grid, &TickGrid::tick, this, &Replayer::tick);
    connect(m_grid, &TickGrid::tick, this, &Replayer::tickByLog);
    m_logClock = clock;
    m_rate = rate;
    m_ticksToSend = m_cycles * clock.epochs.size();
}

void Replayer::moveToNow()
{
    m_toNow = true;
}

void Replayer::stripLoggerParts()
{
    m_strip = true;
}

void Replayer::playFrom(LineSource &source)
{
    m_source = &source;
}

void Replayer::addOutput(Output *output)
{
    m_outputs.append(output);
    connect(output, &Output::received, this, [this](const QByteArray &bytes) { m_report.copyReceived(bytes); });
    connect(output, &Output::notice, this, [this](const QString &text) { m_report.message(text); });
    connect(output, &Output::handedOn, this, &Replayer::waitForOutputs);
}

void Replayer::start()
{
    m_grid->start();
}

void Replayer::tick()
{
    std::optional<QByteArray> line = takeNextLine(*m_source);
    while (m_strip && line && readLogLine(*line).comment)
        line = takeNextLine(*m_source);
    if (line) {
        m_shown = *line;
        m_anyShown = true;
    }
    // Stripped, a log of comments alone has nothing to send: its cycle is the wrap tick alone.
    if (!m_strip || m_anyShown) {
        const QByteArray wire = wireLineFor(m_shown, m_clock.wallNow());
        for (Output *output : std::as_const(m_outputs))
            output->send(wire);
    }
    ++m_ticks;
    if (!line)
        tellIfNothingMoved(m_ticks);
    showStatus(!line);
    if (line)
        return;
    ++m_wraps;
    if (const QString failure = m_source->failure(); !failure.isEmpty()) {
        m_grid->stop();
        m_report.message(failure);
        QCoreApplication::exit(1);
        return;
    }
    if (m_cycles > 0 && m_wraps == m_cycles)
        endLastCycle();
}

void Replayer::tickByLog()
{
    const qsizetype epochs = m_logClock->epochs.size();
    const Epoch &epoch = m_logClock->epochs[m_ticks % epochs];
    // Every line of the epoch leaves at one moment, and carries it.
    const std::chrono::microseconds wall = m_clock.wallNow();
    QList<QByteArray> wireLines;
    wireLines.reserve(epoch.lineCount);
    for (int line = epoch.firstLine; line < epoch.firstLine + epoch.lineCount; ++line) {
        const QByteArray &text = m_store.line(line);
        if (!m_strip || !readLogLine(text).comment)
            wireLines.append(wireLineFor(text, wall));
    }
    if (!wireLines.isEmpty()) {
        for (Output *output : std::as_const(m_outputs))
            output->sendEpoch(wireLines);
    }
    ++m_ticks;
    tellIfNothingMoved(epochs);
    showStatus(false);
    endIfLastCycle();
    // Held up past the next epoch's time, it leaves at once, late but whole: the log's data
    // is not stale as a line of the interval is. The one after it keeps to the log's grid.
    if (m_ticksToSend == 0 || m_ticks < m_ticksToSend)
        m_grid->tickAt(epochDue(m_ticks));
}

QByteArray Replayer::wireLineFor(const QByteArray &line, std::chrono::microseconds wallUtc)
{
    const QByteArray sent = m_strip ? readLogLine(line).sentence.toByteArray() : line;
    if (!m_toNow)
        return wireLine(sent);
    const std::optional<QByteArray> stamped = stampedLine(sent, wallUtc);
    m_movedAny = m_movedAny || stamped;
    return wireLine(stamped.value_or(sent));
}

void Replayer::tellIfNothingMoved(qint64 firstPassTicks)
{
    if (!m_toNow || m_firstPassDone || m_ticks < firstPassTicks)
        return;
    m_firstPassDone = true;
    if (!m_movedAny) {
        m_report.message(QStringLiteral("Com “--now”, nenhuma linha do registro tem um horário que se possa levar ao "
                                        "presente (%1 com soma de verificação válida, “c:” de um bloco de etiquetas "
                                        "ou a hora do registrador): as linhas saem como estão.")
                             .arg(timeBearingTypesText()));
    }
}

std::chrono::nanoseconds Replayer::epochDue(qint64 n) const
{
    const qsizetype epochs = m_logClock->epochs.size();
    const std::chrono::milliseconds logTime = (n / epochs) * m_logClock->passLength + m_logClock->epochs[n % epochs].offset;
    return std::chrono::nanoseconds(std::llround(double(std::chrono::nanoseconds(logTime).count()) / m_rate));
}

void Replayer::endIfLastCycle()
{
    if (m_ticksToSend != 0 && m_ticks == m_ticksToSend)
        endLastCycle();
}

void Replayer::endLastCycle()
{
    m_grid->stop();
    disconnect(m_grid, &TickGrid::tick, this, nullptr);
    connect(m_grid, &TickGrid::tick, this, &Replayer::endDrain);
    m_draining = true;
    for (Output *output : std::as_const(m_outputs))
        output->finish();
    m_grid->tickAt(m_grid->sinceStart() + kDrainTimeout);
    waitForOutputs();
}

void Replayer::waitForOutputs()
{
    // Only while the end waits, and once.
    if (!m_draining)
        return;
    const bool drained = std::all_of(m_outputs.cbegin(), m_outputs.cend(),
                                     [](const Output *output) { return output->drained(); });
    if (!drained)
        return;
    m_grid->stop();
    endDrain();
}

void Replayer::endDrain()
{
    m_draining = false;
    emit finished();
}

void Replayer::showStatus(bool wrapTick)
{
    if (!m_report.showsStatus())
        return;
    QStringList parts;
    if (m_logClock) {
        const qsizetype epochs = m_logClock->epochs.size();
        const Epoch &epoch = m_logClock->epochs[(m_ticks - 1) % epochs];
        const QTime logTime = QTime::fromMSecsSinceStartOfDay(epoch.msOfDay);
        parts << QStringLiteral("época %1 de %2").arg(countText((m_ticks - 1) % epochs + 1), countText(epochs))
              << QStringLiteral("horário do registro %1")
                     .arg(logTime.toString(logTime.msec() == 0 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm:ss,zzz")))
              << QStringLiteral("ciclo %1").arg(countText((m_ticks - 1) / epochs + 1));
    } else {
        // Read as it plays, the log's length is known once the first pass has ended.
        const std::optional<qint64> count = m_source->count();
        const qint64 cycle = m_wraps + 1;
        if (wrapTick && count.value_or(0) > 0)
            parts << QStringLiteral("linha %1 de %1, de novo").arg(countText(*count));
        else if (count)
            parts << QStringLiteral("linha %1 de %2").arg(countText(m_source->position()), countText(*count));
        else
            parts << QStringLiteral("linha %1").arg(countText(m_source->position()));
        parts << QStringLiteral("ciclo %1").arg(countText(cycle));
    }
    for (const Output *output : std::as_const(m_outputs))
        parts << output->state();
    m_report.setStatus(parts.join(kStatusFieldSeparator));
}

} // namespace quarvel
