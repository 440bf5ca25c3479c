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
#include <utility>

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

void Replayer::paceByLog(const ClockSource &clock, double rate)
{
    disconnect(m_grid, &TickGrid::tick, this, &Replayer::tick);
    connect(m_grid, &TickGrid::tick, this, &Replayer::tickByLog);
    m_epochs.emplace(clock);
    m_rate = rate;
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
        tellIfNothingMoved();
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
    // The first epoch is read at the first tick, each next one as soon as the one before
    // has gone, so that it is ready when due.
    if (!std::exchange(m_nextRead, true))
        readEpoch();
    std::chrono::milliseconds sentAt = 0ms;
    if (m_next) {
        sendEpoch(*m_next);
        sentAt = m_next->offset;
    } else if (const QString failure = m_source->failure(); !failure.isEmpty()) {
        m_grid->stop();
        m_report.message(failure);
        QCoreApplication::exit(1);
        return;
    }
    if (m_nextEndsPass) {
        ++m_wraps;
        if (m_passEpochs > 0)
            m_lastPassEpochs = m_passEpochs;
        m_passEpochs = 0;
        tellIfNothingMoved();
        if (m_cycles > 0 && m_wraps == m_cycles) {
            endLastCycle();
            return;
        }
        // A pass that found no line lasts a second too, so that a file emptied while it
        // plays is looked at again a second later, not at once and over again.
        m_passStart += sentAt + LogClock::kGapAtCut;
    }
    readEpoch();
    // Held up past the next epoch's time, it leaves at once, late but whole: the log's data
    // is not stale as a line of the interval is. The one after it keeps to the log's grid.
    m_grid->tickAt(dueAt(m_passStart + (m_next ? m_next->offset : 0ms)));
}

void Replayer::readEpoch()
{
    m_next.reset();
    m_nextEndsPass = false;
    while (!m_next) {
        std::optional<QByteArray> line = m_source->next();
        if (!line) {
            m_next = m_epochs->finish();
            m_nextEndsPass = true;
            m_source->rewind();
            return;
        }
        m_next = m_epochs->take(*std::move(line));
    }
}

void Replayer::sendEpoch(const LogEpoch &epoch)
{
    // Every line of the epoch leaves at one moment, and carries it.
    const std::chrono::microseconds wall = m_clock.wallNow();
    QList<QByteArray> wireLines;
    wireLines.reserve(epoch.lines.size());
    for (const QByteArray &text : epoch.lines) {
        if (!m_strip || !readLogLine(text).comment)
            wireLines.append(wireLineFor(text, wall));
    }
    if (!wireLines.isEmpty()) {
        for (Output *output : std::as_const(m_outputs))
            output->sendEpoch(wireLines);
    }
    ++m_passEpochs;
    showEpochStatus(epoch);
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

void Replayer::tellIfNothingMoved()
{
    if (!m_toNow || std::exchange(m_firstPassDone, true))
        return;
    if (!m_movedAny) {
        m_report.message(QStringLiteral("Com “--now”, nenhuma linha do registro tem um horário que se possa levar ao "
                                        "presente (%1 com soma de verificação válida, “c:” de um bloco de etiquetas "
                                        "ou a hora do registrador): as linhas saem como estão.")
                             .arg(timeBearingTypesText()));
    }
}

std::chrono::nanoseconds Replayer::dueAt(std::chrono::milliseconds logTime) const
{
    return std::chrono::nanoseconds(std::llround(double(std::chrono::nanoseconds(logTime).count()) / m_rate));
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
    // Read as it plays, the log's length is known once the first pass has ended.
    QStringList parts;
    const std::optional<qint64> count = m_source->count();
    const qint64 cycle = m_wraps + 1;
    if (wrapTick && count.value_or(0) > 0)
        parts << QStringLiteral("linha %1 de %1, de novo").arg(countText(*count));
    else if (count)
        parts << QStringLiteral("linha %1 de %2").arg(countText(m_source->position()), countText(*count));
    else
        parts << QStringLiteral("linha %1").arg(countText(m_source->position()));
    parts << QStringLiteral("ciclo %1").arg(countText(cycle));
    for (const Output *output : std::as_const(m_outputs))
        parts << output->state();
    m_report.setStatus(parts.join(kStatusFieldSeparator));
}

void Replayer::showEpochStatus(const LogEpoch &epoch)
{
    if (!m_report.showsStatus())
        return;
    // The epochs of a pass are known once it has been read to its end: this one's, when
    // this epoch is its last, else the last pass's.
    const std::optional<qint64> epochs = m_nextEndsPass ? m_passEpochs : m_lastPassEpochs;
    QStringList parts;
    parts << (epochs ? QStringLiteral("época %1 de %2").arg(countText(m_passEpochs), countText(*epochs))
                     : QStringLiteral("época %1").arg(countText(m_passEpochs)));
    if (epoch.msOfDay) {
        const QTime logTime = QTime::fromMSecsSinceStartOfDay(*epoch.msOfDay);
        parts << QStringLiteral("horário do registro %1")
                     .arg(logTime.toString(logTime.msec() == 0 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm:ss,zzz")));
    }
    parts << QStringLiteral("ciclo %1").arg(countText(m_wraps + 1));
    for (const Output *output : std::as_const(m_outputs))
        parts << output->state();
    m_report.setStatus(parts.join(kStatusFieldSeparator));
}

} // namespace quarvel
