/*
 * Goes through the log files before the replay starts, to check their lines, fill a bounded
 * look-ahead, choose the clock and warn the user of what will go out differently than expected.
 * The check, the look-ahead and the search for a clock each read the files on their own, through a
 * callback that takes one line at a time and returns false to stop. The warnings about datagram
 * size and pace read no file: they see only what the store holds, so readLookAhead() has to run
 * before them.
 */
#include "startreading.h"

#include "app/replay/console.h"
#include "app/replay/options.h"
#include "common/argumentbytes.h"
#include "common/error.h"
#include "common/numbertext.h"
#include "nmea/logclock.h"
#include "nmea/sentence.h"
#include "nmea/sentencecheck.h"
#include "outputs/udpoutput.h"
#include "replay/linestore.h"
#include "replay/replayfile.h"
#include "replay/replaytick.h"

#include <optional>
#include <utility>

namespace quarvel {

namespace {

// What a clock is, as the user is told it.
QString clockText(const ClockSource &source)
{
    switch (source.kind) {
    case ClockSource::Kind::Tag:
        return QStringLiteral("o campo “c:” dos blocos de etiquetas NMEA 4.10");
    case ClockSource::Kind::Prefix:
        return QStringLiteral("a hora que o registrador escreveu antes de cada sentença");
    case ClockSource::Kind::Suffix:
        return QStringLiteral("a hora Unix depois da soma de verificação de cada sentença");
    case ClockSource::Kind::Sentence:
        break;
    }
    return QStringLiteral("o horário das sentenças %1").arg(QLatin1StringView(source.address));
}

// The clock named, or the first a line carries, once a line has a time of it.
std::optional<ClockSource> firstClockIn(const QStringList &files, const std::optional<ClockSource> &named)
{
    std::optional<ClockSource> found;
    for (const QString &file : files) {
        // With a clock named, lines that carry only other clocks are passed over; otherwise the
        // first line with a time decides. The search has no line limit of its own, so a clock that
        // appears late is still found.
        readReplayFile(argumentBytes(file), shownArgument(file), [&](QByteArray &&line) {
            const LineClocks clocks = lineClocks(line);
            if (named && timeBy(clocks, *named))
                found = named;
            else if (!named)
                found = firstClockOf(clocks);
            return !found;
        });
        if (found)
            break;
    }
    return found;
}

} // namespace

// Measures each line as wireLine() gives it, since the line ending counts towards the datagram
// too; a line of exactly kMaxDatagram bytes still fits.
QStringList linesTooLongForUdp(const LineStore &store)
{
    QStringList texts;
    for (int index = 0; index < store.count(); ++index) {
        const qsizetype size = wireLine(store.line(index)).size();
        if (size <= UdpOutput::kMaxDatagram)
            continue;
        texts << QStringLiteral("A linha %1 tem %2 bytes com o CR LF, mais do que cabe num datagrama UDP (%3): "
                                "ela não será enviada por UDP.")
                     .arg(countText(index + 1), countText(size), countText(UdpOutput::kMaxDatagram));
    }
    return texts;
}

void checkFiles(const QStringList &files, LineCheck &check, Console &console)
{
    for (const QString &file : files) {
        const QString path = shownArgument(file);
        check.beginFile(path);
        // The callback always asks for more and keeps no line, so the look-ahead's limits do not
        // apply here. One LineCheck spans all the files, and its report is left to the caller.
        const LoadResult read = readReplayFile(argumentBytes(file), path, [&](QByteArray &&line) {
            check.see(line);
            return true;
        });
        check.endFile();
        if (read.limit == LoadLimit::LineLength)
            console.message(loadLimitText(read, path));
    }
}

namespace {

bool lookAheadFull(const LineStore &store)
{
    // Whichever limit is reached first ends the look-ahead: the count with short lines, the bytes
    // with long ones.
    return store.count() >= kLookAheadLines || store.textSize() >= kLookAheadBytes;
}

} // namespace

void readLookAhead(const QStringList &files, LineStore &store)
{
    for (const QString &file : files) {
        if (lookAheadFull(store))
            return;
        readReplayFile(argumentBytes(file), shownArgument(file), [&](QByteArray &&line) {
            // Fullness is tested before the line is moved, so the line that finds the store full
            // is not added and ends the reading.
            return !lookAheadFull(store) && store.insertFront(std::move(line));
        });
    }
}

void tellOfThePace(const LineStore &lookAhead, Console &console)
{
    const std::optional<LogClock> clock = LogClock::of(lookAhead);
    // Below two lines an epoch on average the user is told nothing: 150 lines in 100 epochs pass
    // in silence, 200 do not. A full look-ahead may be only the start of the log, hence the two
    // wordings that follow.
    if (!clock || lookAhead.count() < 2 * clock->epochs.size())
        return;
    // Several lines a fix, one an interval: the log goes at another pace than it was recorded at.
    const QString lines = lookAheadFull(lookAhead)
        ? QStringLiteral("As primeiras %1 linhas do registro estão em %2 épocas, e ele sai")
        : QStringLiteral("O registro tem %1 linhas em %2 épocas e sai");
    console.message(QStringLiteral("%1 uma linha por intervalo, não no ritmo em que foi gravado; com “-t”, ele "
                                   "segue o próprio ritmo.")
                        .arg(lines.arg(countText(lookAhead.count()), countText(clock->epochs.size()))));
}

ClockSource logClockOf(const ReplayOptions &options, Console &console)
{
    const std::optional<ClockSource> clock = firstClockIn(options.files, options.clock);
    if (!clock && options.clock) {
        throw Error(ErrorCode::LogClockMissing,
                    QStringLiteral("O registro não tem o relógio pedido com “--clock”: nenhuma linha traz %1.")
                        .arg(clockText(*options.clock)));
    }
    // Reached without a clock only when none was named, as a named one that is missing has already
    // thrown. Either way the caller gets a usable clock or an Error, never an empty result.
    if (!clock) {
        throw Error(ErrorCode::LogClockMissing,
                    QStringLiteral("Nenhuma linha traz um horário (%1 com hhmmss), e sem ele “-t” não tem o "
                                   "relógio do registro.")
                        .arg(timeBearingTypesText()));
    }
    const QString others = clock->dated()
        ? QString()
        : QStringLiteral("; os horários das outras sentenças vão com a época em que estão");
    console.message(QStringLiteral("Com “-t”, o relógio é %1%2.").arg(clockText(*clock), others));
    return *clock;
}

} // namespace quarvel
