#include "replaycli.h"

#include "cli/console.h"
#include "cli/options.h"
#include "cli/ptyoutput.h"
#include "cli/replayer.h"
#include "cli/serialoutput.h"
#include "cli/stopsignals.h"
#include "cli/tcpoutput.h"
#include "cli/udpoutput.h"
#include "error.h"
#include "quarvel/version.h"
#include "replay/linestore.h"
#include "replay/replayfile.h"
#include "serial/portdirectory.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace quarvel::cli {

namespace {

enum ExitStatus { kDone = 0, kCannotStart = 1, kBadUsage = 2 };

void print(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

void listPorts()
{
    print(stdout, PortDirectory().describe() + u'\n');
}

// Loads every file, in order, into the one store, as the window's loads do.
void loadFiles(const QStringList &files, LineStore &store, Console &console)
{
    for (const QString &path : files) {
        const LoadResult result = loadReplayFile(path, store);
        if (result.limit != LoadLimit::None)
            console.message(loadLimitText(result, path));
    }
}

void openOutputs(const ReplayOptions &options, const LineStore &store, Replayer &replayer, Console &console,
                 QObject *owner)
{
    for (const SerialTarget &target : options.serialPorts)
        replayer.addOutput(new SerialOutput(target, options.speed, owner));
    for (const QString &link : options.ptyLinks) {
        auto *pty = new PtyOutput(link, owner);
        replayer.addOutput(pty);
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
        console.message(QStringLiteral("Servindo TCP em %1.").arg(tcp->address()));
    }
}

// Everything up to the first tick, before the event loop runs: false, with the reason
// told, when something cannot start.
bool prepare(const ReplayOptions &options, LineStore &store, Console &console, QObject &owner)
{
    try {
        // First, so a stop that comes while the outputs are made still removes the link.
        auto *stopSignals = new StopSignals(&owner);
        QObject::connect(stopSignals, &StopSignals::stopRequested, &owner, [] { QCoreApplication::exit(kDone); });

        loadFiles(options.files, store, console);
        auto *replayer = new Replayer(store, options.interval, options.cycles, console, &owner);
        openOutputs(options, store, *replayer, console, &owner);
        QObject::connect(replayer, &Replayer::finished, &owner, [] { QCoreApplication::exit(kDone); });
        replayer->start();
        return true;
    } catch (const Error &error) {
        console.message(error.text());
    } catch (const StartFailure &failure) {
        console.message(failure.text);
    }
    return false;
}

int replay(const ReplayOptions &options)
{
    // Destroyed in reverse: the outputs (closing ports, removing links) first, the
    // console, which clears its status line, last.
    Console console(!options.quiet);
    LineStore store;
    QObject owner;
    if (!prepare(options, store, console, owner))
        return kCannotStart;
    return QCoreApplication::exec();
}

} // namespace

int runReplay(const QStringList &arguments)
{
    const CommandLine commandLine = parseCommandLine(arguments);
    switch (commandLine.action) {
    case CommandLine::Action::Help:
        print(stdout, helpText());
        return kDone;
    case CommandLine::Action::Version:
        print(stdout, QStringLiteral("quarvel-replay %1\n").arg(QLatin1String(kApplicationVersion)));
        return kDone;
    case CommandLine::Action::ListPorts:
        listPorts();
        return kDone;
    case CommandLine::Action::BadUsage:
        print(stderr, QStringLiteral("quarvel-replay: %1\nUse “quarvel-replay --help” para ver as opções.\n")
                          .arg(commandLine.error));
        return kBadUsage;
    case CommandLine::Action::Replay:
        break;
    }
    return replay(commandLine.options);
}

} // namespace quarvel::cli
