/*
 * Turns the arguments of quarvel-replay into a CommandLine: an action with its options, or the
 * text of the first refusal. One table of names feeds Qt's parser and maps the names it finds back
 * to an Option. Reader parses in its constructor; run() then takes the options one by one in the
 * order given, storing checked values in m_result, and looks at how they combine only after the
 * last one. A refusal, --help or --version cuts that path short.
 */
#include "options.h"
#include "optionvalues.h"

#include "common/argumentbytes.h"
#include "common/error.h"
#include "common/numbertext.h"
#include "nmea/sentence.h"
#include "outputs/endpointtext.h"
#include "serial/linesettings.h"
#include "serial/portnumber.h"

#include <QCommandLineParser>
#include <QCommandLineOption>
#include <QDir>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace quarvel {

namespace {

// One value for each option, whichever of its names was typed. A new one needs a row in kOptions,
// a case in Reader::take() and, if it may be given only once, a call to once() in that case.
enum class Option {
    Port, Device, Speed, Pty, Tcp, Udp, Interval, LogTime, Rate, Clock, Strip, Now, Check, Cycles, Quiet, ListPorts, Help, Version
};

struct OptionName
{
    Option option;
    const char *shortName; // nullptr: long form only
    const char *longName;
    // Decides both whether Qt's parser consumes a value after the name and whether readOptions()
    // fetches one.
    bool takesValue;
};

// The long name is also the key by which values are fetched, and readOptions() asks for "help" and
// "version" in so many letters, so those two cannot be renamed here alone.
constexpr OptionName kOptions[] = {
    {Option::Port, "p", "port", true},
    {Option::Device, "d", "device", true},
    {Option::Speed, "s", "speed", true},
    {Option::Pty, nullptr, "pty", true},
    {Option::Tcp, nullptr, "tcp", true},
    {Option::Udp, nullptr, "udp", true},
    {Option::Interval, "i", "interval", true},
    {Option::LogTime, "t", "log-time", false},
    {Option::Rate, "r", "rate", true},
    {Option::Clock, nullptr, "clock", true},
    {Option::Strip, nullptr, "strip", false},
    {Option::Now, nullptr, "now", false},
    {Option::Check, nullptr, "check", false},
    {Option::Cycles, "c", "cycles", true},
    {Option::Quiet, "q", "quiet", false},
    {Option::ListPorts, nullptr, "list-ports", false},
    {Option::Help, "h", "help", false},
    {Option::Version, nullptr, "version", false},
};

// An unknown option as it was written: Qt's parser hands back its name without the
// dashes, and a name of one letter may have come after one dash or after two.
QString writtenOption(const QString &name, const QStringList &arguments)
{
    const QString longForm = QStringLiteral("--") + name;
    for (const QString &argument : arguments) {
        // What follows a bare "--" is a file name, even if it starts with dashes, so it cannot be
        // where the option was written.
        if (argument == QLatin1StringView("--"))
            break;
        if (argument == longForm || argument.startsWith(longForm + u'='))
            return QStringLiteral("“%1”").arg(longForm);
    }
    // No long form was found, so the name came after one dash, perhaps in a cluster: "-qx" leaves
    // "x" unknown, and it is told as "-x".
    return QStringLiteral("“-%1”").arg(name);
}

QString unknownOptionsText(const QStringList &names, const QStringList &arguments)
{
    QStringList written;
    for (const QString &name : names)
        written << writtenOption(name, arguments);
    return written.size() == 1 ? QStringLiteral("Opção desconhecida: %1.").arg(written.first())
                               : QStringLiteral("Opções desconhecidas: %1.").arg(written.join(QStringLiteral(", ")));
}

// Finds the table row for a short or long name. The reference points into kOptions, so it stays
// valid; a name outside the table is a broken precondition, not a case that is handled.
const OptionName &optionNamed(const QString &name)
{
    for (const OptionName &option : kOptions) {
        if (name == QLatin1StringView(option.longName)
            || (option.shortName && name == QLatin1StringView(option.shortName)))
            return option;
    }
    // The parser hands back only the names it was given.
    Q_UNREACHABLE();
}

// Qt's parser splits the arguments (clustered short options, "--name=value", "--") and
// tells unknown options and missing values; the values are checked here, in the order
// they were given, so the first one refused is the one told, and --help or --version
// ends the reading where it stands.
class Reader
{
public:
    explicit Reader(const QStringList &arguments);
    CommandLine run();

private:
    // False means that reading stopped, not that it failed: m_result then holds either an error or
    // the Help or Version action.
    bool readOptions();
    // Takes one option with its value; false (and m_result.error) if it is refused.
    bool take(Option option, const QString &shownName, const QString &value);
    bool once(Option option, const QString &shownName);
    // Returns false so that a check can refuse and leave in one statement; run() ignores the
    // result. The action is left as it was.
    bool refuse(const QString &error)
    {
        m_result.error = error;
        return false;
    }

    // Kept beside the parser because writtenOption() needs the dashes that the parser drops.
    QStringList m_arguments;
    QCommandLineParser m_parser;
    bool m_parsed = false;
    CommandLine m_result;
    // Filled by once() alone, so it holds only options that go through it. run() relies on that
    // for Interval, Rate and Clock.
    QList<Option> m_seen;
    // Kept apart from the action so that reading goes on after --list-ports: a later bad value is
    // still refused, and a later --help still wins.
    bool m_listPorts = false;
};

Reader::Reader(const QStringList &arguments)
    : m_arguments(arguments)
{
    // The help text and the version are ours; the descriptions given here are not shown.
    for (const OptionName &option : kOptions) {
        QStringList names{QLatin1StringView(option.longName)};
        if (option.shortName)
            names.prepend(QLatin1StringView(option.shortName));
        // A non-empty value name is what tells Qt that the option takes a value; "VALOR" itself is
        // never shown.
        m_parser.addOption(QCommandLineOption(names, QString(), option.takesValue ? QStringLiteral("VALOR") : QString()));
    }
    // The parser skips the first element as the program's name, so one is put in front. parse()
    // only reports failure, leaving the wording and the exit to this program.
    m_parsed = m_parser.parse(QStringList{QStringLiteral("quarvel-replay")} + arguments);
}

// The combinations are judged after all options are read because their order is free: "-r 2 -t" is
// as good as "-t -r 2". The first matching branch wins, so --list-ports needs neither files nor
// outputs and skips the checks below it, and with --check a run without outputs is accepted.
CommandLine Reader::run()
{
    if (!readOptions())
        return m_result;
    ReplayOptions &options = m_result.options;
    options.files = m_parser.positionalArguments();
    if (m_listPorts)
        m_result.action = CommandLine::Action::ListPorts;
    else if (options.files.isEmpty())
        refuse(QStringLiteral("Nenhum arquivo foi informado."));
    else if (options.logTime && m_seen.contains(Option::Interval))
        refuse(QStringLiteral("Com “-t”, o ritmo é o do registro: não use “-i” junto."));
    else if (!options.logTime && m_seen.contains(Option::Rate))
        refuse(QStringLiteral("A opção “-r” só vale com “-t”, o ritmo do registro."));
    else if (!options.logTime && m_seen.contains(Option::Clock))
        refuse(QStringLiteral("A opção “--clock” só vale com “-t”, o ritmo do registro."));
    else if (options.outputCount() == 0 && !options.check)
        refuse(QStringLiteral("Nenhuma saída foi informada; use “-p”, “-d”, “--pty”, “--tcp” ou “--udp”."));
    else
        m_result.action = CommandLine::Action::Replay;
    return m_result;
}

bool Reader::readOptions()
{
    // An unknown option or a missing value is told unless help or the version was asked for.
    if (!m_parsed && !m_parser.isSet(QStringLiteral("help")) && !m_parser.isSet(QStringLiteral("version"))) {
        const QStringList unknown = m_parser.unknownOptionNames();
        return refuse(unknown.isEmpty() ? m_parser.errorText() : unknownOptionsText(unknown, m_arguments));
    }
    // How many values of each option have been taken: its short and long names share one list.
    QHash<Option, qsizetype> taken;
    // The names come in the order typed, while the values are fetched through the long name. With
    // "-p 3 --port 4" the names are "p" and "port" and the list is 3, 4: the first pass takes
    // index 0, the second index 1. Counting by Option rather than by name keeps the second from
    // reading 3 again.
    for (const QString &name : m_parser.optionNames()) {
        const OptionName &option = optionNamed(name);
        const QString shownName = (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        const QString value = option.takesValue
            ? m_parser.values(QLatin1StringView(option.longName)).value(taken[option.option]++)
            : QString();
        if (!take(option.option, shownName, value))
            return false;
        // Options after --help or --version are not looked at: "--help -c 0" shows the help, while
        // "-c 0 --help" is refused for its count.
        if (m_result.action == CommandLine::Action::Help || m_result.action == CommandLine::Action::Version)
            return false;
    }
    return true;
}

// Called once the value has been checked and stored, so a bad value is told before a repetition:
// "-c 2 -c 0" is refused as an invalid count, "-c 2 --cycles 3" as a repeated "--cycles".
bool Reader::once(Option option, const QString &shownName)
{
    if (m_seen.contains(option))
        return refuse(QStringLiteral("A opção “%1” foi informada mais de uma vez.").arg(shownName));
    m_seen.append(option);
    return true;
}

// Ports, devices, links, servers and receivers may be repeated and are compared with those already
// taken; other options with a value end in once(). Flags may be repeated freely, since they set
// the same value again.
bool Reader::take(Option option, const QString &shownName, const QString &value)
{
    ReplayOptions &options = m_result.options;
    switch (option) {
    case Option::Port: {
        qint16 number = 0;
        try {
            number = parsePortNumber(value);
        } catch (const Error &error) {
            return refuse(userMessage(error, MessageForm::Sentence));
        }
        // A port opened twice would find its own lock and blame another program.
        const auto same = [&](const SerialTarget &port) { return port.devicePath.isEmpty() && port.number == number; };
        if (std::any_of(options.serialPorts.cbegin(), options.serialPorts.cend(), same))
            return refuse(QStringLiteral("A porta %1 foi informada mais de uma vez.").arg(number));
        options.serialPorts.append(SerialTarget{number, QString()});
        return true;
    }
    case Option::Device: {
        // This test must come before the comparison below: numbered ports have an empty path, and
        // an empty value would match one of them.
        if (value.isEmpty())
            return refuse(QStringLiteral("A opção “%1” precisa de um caminho.").arg(shownName));
        const auto same = [&](const SerialTarget &port) { return port.devicePath == value; };
        if (std::any_of(options.serialPorts.cbegin(), options.serialPorts.cend(), same))
            return refuse(QStringLiteral("O dispositivo “%1” foi informado mais de uma vez.").arg(shownArgument(value)));
        options.serialPorts.append(SerialTarget{0, value});
        return true;
    }
    case Option::Speed: {
        const QList<qint32> speeds = LineSettings::offered(LineSettings::Speeds::Replay);
        const std::optional<qint64> speed = parseCount(value, speeds.last());
        // A leading zero is refused even if the number is on offer, so "09600" does not pass for
        // 9600.
        if (!speed || !speeds.contains(qint32(*speed)) || value.startsWith(u'0'))
            return refuse(QStringLiteral("Velocidade inválida: “%1”; use %2.")
                              .arg(value, LineSettings::offeredText(LineSettings::Speeds::Replay)));
        options.speed = int(*speed);
        return once(option, shownName);
    }
    case Option::Pty: {
        if (value.isEmpty())
            return refuse(QStringLiteral("A opção “%1” precisa de um caminho.").arg(shownName));
        // A second virtual port at the same path would take the first one's link.
        const QString link = QDir::cleanPath(QDir::current().absoluteFilePath(value));
        const auto same = [&](const QString &other) {
            return QDir::cleanPath(QDir::current().absoluteFilePath(other)) == link;
        };
        if (std::any_of(options.ptyLinks.cbegin(), options.ptyLinks.cend(), same))
            return refuse(QStringLiteral("A porta virtual “%1” foi informada mais de uma vez.").arg(shownArgument(value)));
        options.ptyLinks.append(value);
        return true;
    }
    case Option::Tcp: {
        const std::optional<HostAndPort> parts = splitHostAndPort(value, true);
        QHostAddress address(QHostAddress::LocalHost);
        if (!parts || (!parts->host.isEmpty() && !address.setAddress(parts->host))) {
            return refuse(QStringLiteral("Endereço TCP inválido: “%1”; use PORTA ou ENDEREÇO:PORTA, "
                                         "como 10110 ou 0.0.0.0:10110.")
                              .arg(value));
        }
        // Port 0 asks for a free port each time: two such servers are two servers.
        const auto same = [&](const TcpTarget &server) {
            return server.port != 0 && server.port == parts->port && server.address == address;
        };
        if (std::any_of(options.tcpServers.cbegin(), options.tcpServers.cend(), same))
            return refuse(QStringLiteral("O endereço TCP %1 foi informado mais de uma vez.")
                              .arg(endpointText(address, quint16(parts->port))));
        options.tcpServers.append(TcpTarget{address, quint16(parts->port)});
        return true;
    }
    case Option::Udp: {
        const std::optional<HostAndPort> parts = splitHostAndPort(value, false);
        if (!parts || parts->port == 0)
            return refuse(QStringLiteral("Destino UDP inválido: “%1”; use HOST:PORTA, como 127.0.0.1:10110.").arg(value));
        // A receiver named twice would get every line twice.
        const auto same = [&](const UdpTarget &target) {
            return target.port == parts->port && sameHost(target.host, parts->host);
        };
        if (std::any_of(options.udpTargets.cbegin(), options.udpTargets.cend(), same))
            return refuse(QStringLiteral("O destino UDP %1 foi informado mais de uma vez.")
                              .arg(endpointText(parts->host, quint16(parts->port))));
        options.udpTargets.append(UdpTarget{parts->host, quint16(parts->port)});
        return true;
    }
    case Option::Interval: {
        const std::optional<qint64> ms = parseCount(value, ReplayOptions::kMaxInterval.count());
        if (!ms || *ms < ReplayOptions::kMinInterval.count()) {
            return refuse(QStringLiteral("Intervalo inválido: “%1”; use um número de milissegundos de %2 a %3.")
                              .arg(value, countText(ReplayOptions::kMinInterval.count()),
                                   countText(ReplayOptions::kMaxInterval.count())));
        }
        options.interval = std::chrono::milliseconds(*ms);
        return once(option, shownName);
    }
    case Option::LogTime:
        options.logTime = true;
        return true;
    case Option::Rate: {
        static const QRegularExpression kDecimal(QStringLiteral("^[0-9]{1,3}([.,][0-9]{1,6})?$"));
        const double rate = kDecimal.match(value).hasMatch() ? QString(value).replace(u',', u'.').toDouble() : 0;
        if (rate < ReplayOptions::kMinRate || rate > ReplayOptions::kMaxRate)
            return refuse(QStringLiteral("Fator de ritmo inválido: “%1”; use um número de 0,1 a 100, como 2 ou 0,5.").arg(value));
        options.rate = rate;
        return once(option, shownName);
    }
    case Option::Clock: {
        static const QRegularExpression kAddress(QStringLiteral("^[A-Z0-9]{2}[A-Z]{3}$"));
        if (value == QLatin1StringView("tag")) {
            options.clock = ClockSource{ClockSource::Kind::Tag, {}};
        } else if (value == QLatin1StringView("prefix")) {
            options.clock = ClockSource{ClockSource::Kind::Prefix, {}};
        } else if (value == QLatin1StringView("suffix")) {
            options.clock = ClockSource{ClockSource::Kind::Suffix, {}};
        } else if (kAddress.match(value).hasMatch() && !value.startsWith(u'P') && timeFieldOf(value.right(3).toLatin1())) {
            options.clock = ClockSource{ClockSource::Kind::Sentence, value.toLatin1()};
        } else {
            return refuse(QStringLiteral("Relógio inválido: “%1”; use tag, prefix, suffix ou o emissor (talker) e o tipo de uma "
                                         "sentença com horário (%2), como GPZDA.")
                              .arg(value, timeBearingTypesText()));
        }
        return once(option, shownName);
    }
    case Option::Strip:
        options.strip = true;
        return true;
    case Option::Now:
        options.now = true;
        return true;
    case Option::Check:
        options.check = true;
        return true;
    case Option::Cycles: {
        const std::optional<qint64> cycles = parseCount(value, 1'000'000'000);
        if (!cycles || *cycles < 1)
            return refuse(QStringLiteral("Número de ciclos inválido: “%1”; use um número inteiro a partir de 1.").arg(value));
        options.cycles = *cycles;
        return once(option, shownName);
    }
    case Option::Quiet:
        options.quiet = true;
        return true;
    case Option::ListPorts:
        m_listPorts = true;
        return true;
    case Option::Help:
        // Returns true like an accepted option; readOptions() sees the action and stops there.
        m_result.action = CommandLine::Action::Help;
        return true;
    case Option::Version:
        m_result.action = CommandLine::Action::Version;
        return true;
    }
    return true;
}

} // namespace

// Expects the arguments without the program's name, which would otherwise be taken for a file to
// send.
CommandLine parseCommandLine(const QStringList &arguments)
{
    return Reader(arguments).run();
}

} // namespace quarvel
