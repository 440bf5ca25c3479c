#pragma once

#include "nmea/lineclock.h"
#include "outputs/targets.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace quarvel {

struct ReplayOptions
{
    static constexpr std::chrono::milliseconds kMinInterval{10};
    static constexpr std::chrono::milliseconds kMaxInterval{3'600'000};

    static constexpr double kMinRate = 0.1;
    static constexpr double kMaxRate = 100;

    QStringList files;
    QList<SerialTarget> serialPorts;
    int speed = 9600;
    QStringList ptyLinks;
    QList<TcpTarget> tcpServers;
    QList<UdpTarget> udpTargets;
    std::chrono::milliseconds interval{1000};
    // Paced by the log's own clock, epoch by epoch, instead of one line per interval.
    bool logTime = false;
    // With logTime: how many times as fast as the log was recorded.
    double rate = 1;
    // With logTime: the clock named instead of the first one the log carries.
    std::optional<ClockSource> clock;
    // The logger's time, the tag blocks and "#" comment lines left out of what is sent.
    bool strip = false;
    // The sentences' times and dates moved to the present.
    bool now = false;
    // The lines checked as NMEA 0183 sentences first; without outputs, only that.
    bool check = false;
    // 0: the replay never ends by itself (with logTime, a cycle is one pass through the log).
    qint64 cycles = 0;
    bool quiet = false;

    int outputCount() const
    {
        return int(serialPorts.size() + ptyLinks.size() + tcpServers.size() + udpTargets.size());
    }
};

struct CommandLine
{
    enum class Action { Replay, Help, Version, ListPorts, BadUsage };

    Action action = Action::BadUsage;
    ReplayOptions options;
    // Why the command line was refused, a sentence for the user (Action::BadUsage).
    QString error;
};

// Reads the arguments that follow the program's name. Options and files may come in any
// order; "--" ends the options. Output options may be repeated, one output each; the
// same output twice (a port number, a device path, a virtual port's link, a TCP address
// and port, a UDP target) is refused.
CommandLine parseCommandLine(const QStringList &arguments);

} // namespace quarvel
