#include "replaycli.h"

#include "app/replay/console.h"
#include "app/replay/helptext.h"
#include "app/replay/options.h"
#include "common/argumentbytes.h"
#include "common/error.h"
#include "common/errorwriter.h"
#include "common/numbertext.h"
#include "common/stopsignals.h"
#include "common/systemerror.h"
#include "nmea/logclock.h"
#include "nmea/sentence.h"
#include "nmea/sentencecheck.h"
#include "outputs/ptyoutput.h"
#include "outputs/serialoutput.h"
#include "outputs/tcpoutput.h"
#include "outputs/udpoutput.h"
#include "quarvel/version.h"
#include "replay/clock.h"
#include "replay/linestore.h"
#include "replay/replayer.h"
#include "replay/replayfile.h"
#include "replay/replaytick.h"
#include "serial/portdirectory.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <utility>
#include <variant>

namespace quarvel {

namespace {

enum ExitStatus { kDone = 0, kCannotStart = 1, kBadUsage = 2 };

// Whether the whole text reached standard output.
bool print(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
    return std::fflush(stdout) == 0 && written;
}

// An answer on standard output (the help, the version, the port list) that did not get
// there, a full disk or a closed pipe, is a failure, not a success.
int answer(const QString &text, ErrorWriter &errors)
{
    if (print(text))
        return kDone;
    const int error = errno;
    errors.notice(QStringLiteral("quarvel-replay: Não foi possível escrever na saída padrão: %1.\n")
                      .arg(systemErrorText(error))
                      .toLocal8Bit());
    return kCannotStart;
}

int badUsage(const QString &why, ErrorWriter &errors)
{
    errors.notice(QStringLiteral("quarvel-replay: %1\nUse “quarvel-replay --help” para ver as opções.\n")
                      .arg(why)
                      .toLocal8Bit());
    return kBadUsage;
}

// What the system calls the node a path names, so that two names of one port (a number
// and a path, a path and a link to it) are known as one before either is opened: a
// device by its number, another file by its inode; where the path names nothing, its
// own text, and its opening then says why.
using Node = std::variant<QByteArray, std::pair<dev_t, ino_t>, dev_t>;

Node nodeOf(const QByteArray &path)
{
    struct stat status{};
    if (::stat(path.constData(), &status) != 0)
        return path;
    if (S_ISCHR(status.st_mode))
        return status.st_rdev;
    return std::pair{status.st_dev, status.st_ino};
}

// A sentence that names two serial outputs that are the same port, or nothing. A port
// number that names no device is left to its opening, which says so.
QString samePortTwice(const QList<SerialTarget> &targets)
{
    const PortDirectory ports;
    QList<std::pair<Node, QString>> seen;
    for (const SerialTarget &target : targets) {
        QByteArray path;
        QString named;
        if (!target.devicePath.isEmpty()) {
            path = argumentBytes(target.devicePath);
            named = QStringLiteral("o dispositivo “%1”").arg(shownArgument(target.devicePath));
        } else {
            try {
                const QString device = ports.deviceFor(target.number);
                path = QFile::encodeName(device);
                named = QStringLiteral("a porta %1 (%2)").arg(QString::number(target.number), device);
            } catch (const Error &) {
                continue;
            }
        }
        const Node node = nodeOf(path);
        for (const auto &[other, otherNamed] : seen) {
            if (other == node) {
                QString first = otherNamed;
                first[0] = first[0].toUpper();
                return QStringLiteral("%1 e %2 são a mesma porta serial; informe cada porta uma vez só.")
                    .arg(first, named);
            }
        }
        seen.append({node, named});
    }
    return QString();
}

// A sentence for each stored line that, with its CR LF, is too long for one datagram,
// naming it by its place in the cycle.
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

// Reads every file, in order: into the one store, as the window's loads do, up to its
// bounds; and, with a check, each file to its end, every line checked, whatever the
// store holds.
void readFiles(const QStringList &files, LineStore *store, LineCheck *check, Console &console)
{
    for (const QString &file : files) {
        const QString path = shownArgument(file);
        if (check)
            check->beginFile(path);
        LoadResult stored;
        bool refused = store == nullptr;
        const LoadResult read = readReplayFile(argumentBytes(file), path, [&](QByteArray &&line) {
            if (check)
                check->see(line);
            if (!refused) {
                refused = !store->insertFront(std::move(line));
                stored.added += refused ? 0 : 1;
            }
            return check != nullptr || !refused;
        });
        if (check)
            check->endFile();
        // The store refuses a line for its count before its text.
        if (store && refused) {
            stored.limit = store->isFull() ? LoadLimit::LineCount : LoadLimit::TextSize;
            console.message(loadLimitText(stored, path));
        }
        if (read.limit == LoadLimit::LineLength)
            console.message(loadLimitText(read, path));
    }
}

// What the log's clock and the UDP bound read of a log that plays as it is read: its
// first lines, up to this many.
constexpr int kLookAheadLines = 10'000;

// The first lines of the files, in order, into the store, up to kLookAheadLines.
void readLookAhead(const QStringList &files, LineStore &store)
{
    for (const QString &file : files) {
        if (store.count() >= kLookAheadLines)
            return;
        readReplayFile(argumentBytes(file), shownArgument(file), [&](QByteArray &&line) {
            return store.count() < kLookAheadLines && store.insertFront(std::move(line));
        });
    }
}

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

// The log's clock, for -t; -t cannot do without it, nor without the one named.
std::optional<LogClock> logClockFor(const ReplayOptions &options, const LineStore &store, Console &console)
{
    std::optional<LogClock> clock = LogClock::of(store, options.logTime ? options.clock : std::nullopt);
    if (!clock && options.logTime && options.clock) {
        throw Error(ErrorCode::LogClockMissing,
                    QStringLiteral("O registro não tem o relógio pedido com “--clock”: nenhuma linha traz %1.")
                        .arg(clockText(*options.clock)));
    }
    if (!clock && options.logTime) {
        throw Error(ErrorCode::LogClockMissing,
                    QStringLiteral("Nenhuma linha traz um horário (%1 com hhmmss), e sem ele “-t” não tem o "
                                   "relógio do registro.")
                        .arg(timeBearingTypesText()));
    }
    if (options.logTime) {
        const QString others = clock->source.dated()
            ? QString()
            : QStringLiteral("; os horários das outras sentenças vão com a época em que estão");
        console.message(QStringLiteral("Com “-t”, o relógio é %1%2.").arg(clockText(clock->source), others));
    } else if (clock && store.count() >= 2 * clock->epochs.size()) {
        // Several lines a fix, one an interval: the log goes at another pace than it was recorded at.
        const QString lines = store.count() >= kLookAheadLines
            ? QStringLiteral("As primeiras %1 linhas do registro estão em %2 épocas, e ele sai")
            : QStringLiteral("O registro tem %1 linhas em %2 épocas e sai");
        console.message(QStringLiteral("%1 uma linha por intervalo, não no ritmo em que foi gravado; com “-t”, ele "
                                       "segue o próprio ritmo.")
                            .arg(lines.arg(countText(store.count()), countText(clock->epochs.size()))));
    }
    return clock;
}

// Tells what --check found; the number of lines with an error.
int reportCheck(const LineCheck &check, Console &console)
{
    const CheckReport report = check.report();
    for (const QString &message : report.messages)
        console.message(message);
    return report.errorLines;
}

// --check without outputs: the check alone, of every line, nothing held.
int checkOnly(const ReplayOptions &options, Console &console)
{
    try {
        LineCheck check;
        readFiles(options.files, nullptr, &check, console);
        return reportCheck(check, console) == 0 ? kDone : kCannotStart;
    } catch (const Error &error) {
        console.message(userMessage(error, MessageForm::Sentence));
    }
    return kCannotStart;
}

// The virtual ports among them.
QList<PtyOutput *> openOutputs(const ReplayOptions &options, const LineStore &store, Replayer &replayer,
                               Console &console, QObject *owner)
{
    for (const SerialTarget &target : options.serialPorts)
        replayer.addOutput(new SerialOutput(target, options.speed, owner));
    QList<PtyOutput *> ptys;
    for (const QString &link : options.ptyLinks) {
        auto *pty = new PtyOutput(link, options.speed, owner);
        replayer.addOutput(pty);
        ptys.append(pty);
        console.message(QStringLiteral("Porta virtual %1 (%2) pronta.").arg(link, pty->slavePath()));
    }
    for (const UdpTarget &target : options.udpTargets)
        replayer.addOutput(new UdpOutput(target, owner));
    if (!options.udpTargets.isEmpty()) {
        for (const QString &text : linesTooLongForUdp(store))
            console.message(text);
    }
    // Last at each tick: one write per client, the longest part of a tick.
    for (const TcpTarget &target : options.tcpServers) {
        auto *tcp = new TcpOutput(target, owner);
        replayer.addOutput(tcp);
        console.message(QStringLiteral("Servidor TCP escutando em %1.").arg(tcp->address()));
    }
    return ptys;
}

// The replay's first tick; the program ends, the reason told, when the system refuses
// its timer.
void startReplay(Replayer &replayer, Console &console)
{
    try {
        replayer.start();
    } catch (const Error &error) {
        console.message(userMessage(error, MessageForm::Sentence));
        QCoreApplication::exit(kCannotStart);
    }
}

// How long the first reader of a virtual port has to set its line up before the play begins.
constexpr std::chrono::milliseconds kReaderSetsUp{500};

// With virtual ports alone, nothing that goes out before a program opens one reaches
// anybody: a log's first epoch, a one-cycle play, would be lost whole. The play waits for
// the first reader, then gives it a moment to set its line up, as gpsd and most readers
// throw away what waits in a port when they open it.
void startOnFirstReader(const QList<PtyOutput *> &ptys, Replayer &replayer, Console &console)
{
    QStringList links;
    for (const PtyOutput *pty : ptys)
        links << pty->link();
    console.message(links.size() == 1
                        ? QStringLiteral("Aguardando um programa abrir %1; o envio começa quando ele abrir.").arg(links.first())
                        : QStringLiteral("Aguardando um programa abrir uma das portas virtuais (%1); o envio começa "
                                         "quando ele abrir.")
                              .arg(links.join(QStringLiteral(", "))));
    if (console.showsStatus()) {
        QStringList parts{QStringLiteral("aguardando um leitor")};
        for (const PtyOutput *pty : ptys)
            parts << pty->state();
        console.setStatus(parts.join(kStatusFieldSeparator));
    }
    // The first reader starts the play; a later one, at another port, finds it going.
    auto started = std::make_shared<bool>(false);
    for (PtyOutput *pty : ptys) {
        pty->watchForReader();
        QObject::connect(pty, &PtyOutput::readerArrived, &replayer, [started, &replayer, &console] {
            if (std::exchange(*started, true))
                return;
            QTimer::singleShot(kReaderSetsUp, &replayer, [&replayer, &console] { startReplay(replayer, console); });
        });
    }
}

// Each TCP client holds a descriptor: the soft limit a desktop session starts with
// (1.024) would turn clients away long before the system runs short of them.
void raiseOpenFilesLimit(Console &console)
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        if (files.rlim_cur == files.rlim_max)
            return;
        files.rlim_cur = files.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &files) == 0)
            return;
    }
    console.message(QStringLiteral("Não foi possível elevar o limite de arquivos abertos (ulimit -n): %1.")
                        .arg(systemErrorText(errno)));
}

// Everything up to the first tick, before the event loop runs: false, with the reason
// told, when something cannot start.
bool prepare(const ReplayOptions &options, LineStore &store, std::unique_ptr<FileStream> &stream, Console &console,
             QObject &owner)
{
    try {
        raiseOpenFilesLimit(console);
        // The log plays as it is read, but by the log's clock of -t, which reads it
        // whole, from the store.
        const bool streamed = !options.logTime;
        LineCheck check;
        if (!streamed || options.check)
            readFiles(options.files, streamed ? nullptr : &store, options.check ? &check : nullptr, console);
        if (options.check)
            reportCheck(check, console);
        if (streamed) {
            QList<FileStream::File> files;
            for (const QString &file : options.files)
                files.append(FileStream::File{argumentBytes(file), shownArgument(file)});
            stream = std::make_unique<FileStream>(files, [&console](const QString &text) { console.message(text); });
            readLookAhead(options.files, store);
        }
        const std::optional<LogClock> logClock = logClockFor(options, store, console);
        auto *clock = new MonotonicClock(&owner);
        auto *replayer = new Replayer(store, options.logTime ? std::chrono::milliseconds(0) : options.interval,
                                      options.cycles, console, *clock, &owner);
        if (options.logTime)
            replayer->paceByLog(*logClock, options.rate);
        if (options.strip)
            replayer->stripLoggerParts();
        if (options.now)
            replayer->moveToNow();
        if (stream)
            replayer->playFrom(*stream);
        const QList<PtyOutput *> ptys = openOutputs(options, store, *replayer, console, &owner);
        QObject::connect(replayer, &Replayer::finished, &owner, [] { QCoreApplication::exit(kDone); });
        if (!ptys.isEmpty() && ptys.size() == options.outputCount())
            startOnFirstReader(ptys, *replayer, console);
        else
            replayer->start();
        return true;
    } catch (const Error &error) {
        console.message(userMessage(error, MessageForm::Sentence));
    }
    return false;
}

int replay(const ReplayOptions &options, ErrorWriter &errors)
{
    // Destroyed in reverse: the outputs (removing links, closing ports, removing their
    // locks) first; then the stop signals, caught until the outputs are gone, so a stop
    // that comes while they are made or let go still lets all of them go; the console,
    // which clears its status line, last.
    Console console(!options.quiet, errors);
    if (options.outputCount() == 0)
        return checkOnly(options, console);
    LineStore store;
    std::optional<StopSignals> stopSignals;
    try {
        stopSignals.emplace();
    } catch (const Error &error) {
        console.message(userMessage(error, MessageForm::Sentence));
        return kCannotStart;
    }
    QObject::connect(&*stopSignals, &StopSignals::stopRequested, &*stopSignals, [] { QCoreApplication::exit(kDone); });
    // The replayer reads from the stream until the owner lets it go.
    std::unique_ptr<FileStream> stream;
    QObject owner;
    if (!prepare(options, store, stream, console, owner))
        return kCannotStart;
    return QCoreApplication::exec();
}

} // namespace

int runReplay(const QStringList &arguments, ErrorWriter &errors)
{
    const CommandLine commandLine = parseCommandLine(arguments);
    switch (commandLine.action) {
    case CommandLine::Action::Help:
        return answer(helpText(), errors);
    case CommandLine::Action::Version:
        return answer(QStringLiteral("quarvel-replay %1\n").arg(QLatin1String(kApplicationVersion)), errors);
    case CommandLine::Action::ListPorts:
        return answer(PortDirectory().describe() + u'\n', errors);
    case CommandLine::Action::BadUsage:
        return badUsage(commandLine.error, errors);
    case CommandLine::Action::Replay:
        break;
    }
    if (const QString twice = samePortTwice(commandLine.options.serialPorts); !twice.isEmpty())
        return badUsage(twice, errors);
    return replay(commandLine.options, errors);
}

} // namespace quarvel
