#include "replaycli.h"

#include "app/replay/console.h"
#include "app/replay/helptext.h"
#include "app/replay/options.h"
#include "app/replay/startreading.h"
#include "common/argumentbytes.h"
#include "common/error.h"
#include "common/errorwriter.h"
#include "common/stopsignals.h"
#include "common/systemerror.h"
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
        checkFiles(options.files, check, console);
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
        if (options.check) {
            LineCheck check;
            checkFiles(options.files, check, console);
            reportCheck(check, console);
        }
        // The log plays as it is read, by the interval and by its own clock alike.
        QList<FileStream::File> files;
        for (const QString &file : options.files)
            files.append(FileStream::File{argumentBytes(file), shownArgument(file)});
        stream = std::make_unique<FileStream>(files, [&console](const QString &text) { console.message(text); });
        readLookAhead(options.files, store);
        std::optional<ClockSource> logClock;
        if (options.logTime)
            logClock = logClockOf(options, console);
        else
            tellOfThePace(store, console);
        auto *clock = new MonotonicClock(&owner);
        auto *replayer = new Replayer(store, options.logTime ? std::chrono::milliseconds(0) : options.interval,
                                      options.cycles, console, *clock, &owner);
        if (options.logTime)
            replayer->paceByLog(*logClock, options.rate);
        if (options.strip)
            replayer->stripLoggerParts();
        if (options.now)
            replayer->moveToNow();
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
