// How late quarvel-replay -t sends each line of a log that keeps its clock outside the
// sentences: a tag-block-timed AIS log (\c:<ms>*hh\!AIVDM,..., several messages an epoch
// and a 2-part one) and a logger-prefixed GPS log (2026-12-31T12:00:00.123Z $GPRMC,...).
// Both are played to UDP sockets of this program at once, beside the floor (replay_floor
// writing the same number of lines an epoch, in one datagram, on an absolute
// clock_nanosleep grid). Each line's arrival is set against its log time (its offset from
// the first epoch's, divided by the rate); the earliest line of a run fixes the phase, so
// lateness is what a line lost beyond the best the run managed. The figures: median, p99
// and max of lateness, and the drift, the least-squares slope of lateness over the run.
// Idle, then with every core busy under stress-ng.
//
//   bench_logclock [--epochs N | --minutes M] [--lines L] [--rate R] [--only idle|stress]
//       N epochs (120) of L lines (6; the tag log's last two are a 2-part message) of a
//       1 Hz log played R times as fast (10: an epoch every 100 ms); --minutes M plays
//       as many as fill M minutes, for the drift

#include "childprocess.h"
#include "cpuload.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

[[noreturn]] void die(const std::string &what)
{
    std::fprintf(stderr, "bench_logclock: %s\n", what.c_str());
    std::exit(1);
}

// 2026-12-31T12:00:00.123Z: a phase of the second that a clock rounding to whole seconds
// would lose.
constexpr long long kFirstEpochMs = 1798718400123LL;

unsigned checksum(const std::string &text)
{
    unsigned sum = 0;
    for (unsigned char c : text)
        sum ^= c;
    return sum;
}

// "<lead><body>*hh", the checksum over body.
std::string checked(char lead, const std::string &body)
{
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", checksum(body));
    return lead + body + tail;
}

std::string tagged(long long ms, const std::string &extra, const std::string &sentence)
{
    return checked('\\', extra + "c:" + std::to_string(ms)) + "\\" + sentence;
}

std::string isoTime(long long ms)
{
    const std::time_t seconds = std::time_t(ms / 1000);
    std::tm utc{};
    if (!gmtime_r(&seconds, &utc))
        die("gmtime_r");
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, int(ms % 1000));
    return text;
}

// Each line of a log by its text, with the offset of its log time from the first epoch's.
using Schedule = std::unordered_map<std::string, long long>;

struct Log
{
    std::string file;
    Schedule schedule;
};

// AIS by tag block: lines - 2 position reports, then a 2-part static report whose parts
// carry the same time and a group; the time in 13-digit milliseconds.
Log makeTagLog(const std::string &dir, int epochs, int lines)
{
    Log log{dir + "/ais-tag.log", {}};
    std::ofstream out(log.file, std::ios::binary);
    for (int k = 0; k < epochs; ++k) {
        const long long ms = kFirstEpochMs + 1000LL * k;
        std::vector<std::string> epoch;
        for (int j = 0; j + 2 < lines; ++j) {
            const std::string payload = "13u?etPv2;0n:dDPwUM1U1Cb069" + std::string(1, char('D' + j % 20)) + "0";
            epoch.push_back(tagged(ms, "s:r003669,", checked('!', "AIVDM,1,1,,A," + payload + ",0")));
        }
        const std::string group = std::to_string(k % 9 + 1);
        const std::string id = std::to_string(k % 10);
        epoch.push_back(tagged(ms, "g:1-2-" + group + ",",
                               checked('!', "AIVDM,2,1," + id + ",B,55?MbV02;H;s<HtKR20EHE:0@T4@Dn2222222216L961O5Gf0NSQEp6ClRp8,0")));
        epoch.push_back(tagged(ms, "g:2-2-" + group + ",", checked('!', "AIVDM,2,2," + id + ",B,88888888880,2")));
        for (const std::string &line : epoch) {
            out << line << "\r\n";
            log.schedule[line] = ms - kFirstEpochMs;
        }
    }
    if (!out.flush())
        die("cannot write " + log.file);
    return log;
}

// GPS behind a logger's ISO time: an RMC, a GGA and lines - 2 GSV, all with the epoch's
// prefix.
Log makePrefixLog(const std::string &dir, int epochs, int lines)
{
    Log log{dir + "/gps-prefix.log", {}};
    std::ofstream out(log.file, std::ios::binary);
    for (int k = 0; k < epochs; ++k) {
        const long long ms = kFirstEpochMs + 1000LL * k;
        const std::string iso = isoTime(ms);
        const std::string hhmmss = iso.substr(11, 2) + iso.substr(14, 2) + iso.substr(17, 2) + "." + iso.substr(20, 2);
        std::vector<std::string> epoch{
            checked('$', "GPRMC," + hhmmss + ",A,2359.2500,S,04618.1860,W,8.0,45.0,311226,21.5,W,A"),
            checked('$', "GPGGA," + hhmmss + ",2359.2500,S,04618.1860,W,1,08,0.9,760.0,M,-5.0,M,,")};
        for (int j = 2; j < lines; ++j)
            epoch.push_back(checked('$', "GPGSV,3," + std::to_string(j % 3 + 1)
                                             + ",11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00"));
        for (const std::string &sentence : epoch) {
            const std::string line = iso + " " + sentence;
            out << line << "\r\n";
            log.schedule[line] = ms - kFirstEpochMs;
        }
    }
    if (!out.flush())
        die("cannot write " + log.file);
    return log;
}

// A UDP socket on a free loopback port.
int boundSocket(int &port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        die(std::string("socket: ") + std::strerror(errno));
    // A run of thousands of epochs must not lose a datagram while this process is held up.
    const int size = 8 << 20;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0)
        std::printf("SO_RCVBUF: %s (the system's size stays)\n", std::strerror(errno));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), length) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        die(std::string("bind: ") + std::strerror(errno));
    port = ntohs(address.sin_port);
    return fd;
}

// What one sender brought: each line's lateness against its log time, by arrival.
struct Stream
{
    std::string name;
    int fd = -1;
    const Schedule *schedule = nullptr;
    size_t expected = 0;
    std::string pending;
    std::vector<double> arrivalMs;  // since the bench started
    std::vector<double> offsetMs;   // log time from the first epoch, over the rate
    size_t unknown = 0;

    bool whole() const { return arrivalMs.size() + unknown >= expected; }

    void take(double nowMs, const char *bytes, size_t size, double rate)
    {
        pending.append(bytes, size);
        size_t end = 0;
        while ((end = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            long long logMs = -1;
            if (schedule) {
                const auto found = schedule->find(line);
                if (found != schedule->end())
                    logMs = found->second;
            } else {
                long k = 0;
                long j = 0;
                if (std::sscanf(line.c_str(), "$FLOOR,%ld,%ld", &k, &j) == 2)
                    logMs = 1000LL * k;
            }
            if (logMs < 0) {
                ++unknown;
                continue;
            }
            arrivalMs.push_back(nowMs);
            offsetMs.push_back(double(logMs) / rate);
        }
    }
};

struct Figures
{
    double medianMs = 0;
    double p99Ms = 0;
    double maxMs = 0;
    double slopeMsPerMinute = 0;
    double runMinutes = 0;
    size_t lines = 0;
};

double quantile(const std::vector<double> &sorted, double q)
{
    return sorted[std::min(sorted.size() - 1, size_t(std::ceil(q * double(sorted.size()))) - 1)];
}

// Over the lines of the epochs from lead-in on: lateness is the arrival less the log
// time, less the least of it over the run.
Figures figuresOf(const Stream &stream, double leadInMs)
{
    std::vector<double> time;
    std::vector<double> lateness;
    for (size_t i = 0; i < stream.arrivalMs.size(); ++i) {
        if (stream.offsetMs[i] < leadInMs)
            continue;
        time.push_back(stream.arrivalMs[i]);
        lateness.push_back(stream.arrivalMs[i] - stream.offsetMs[i]);
    }
    if (lateness.size() < 2)
        die(stream.name + ": too few lines to measure");
    const double earliest = *std::min_element(lateness.begin(), lateness.end());
    for (double &l : lateness)
        l -= earliest;
    Figures figures;
    figures.lines = lateness.size();
    double meanT = 0;
    double meanL = 0;
    for (size_t i = 0; i < time.size(); ++i) {
        meanT += time[i];
        meanL += lateness[i];
    }
    meanT /= double(time.size());
    meanL /= double(time.size());
    double covariance = 0;
    double variance = 0;
    for (size_t i = 0; i < time.size(); ++i) {
        covariance += (time[i] - meanT) * (lateness[i] - meanL);
        variance += (time[i] - meanT) * (time[i] - meanT);
    }
    figures.slopeMsPerMinute = variance > 0 ? covariance / variance * 60000.0 : 0;
    figures.runMinutes = (time.back() - time.front()) / 60000.0;
    std::vector<double> sorted = lateness;
    std::sort(sorted.begin(), sorted.end());
    figures.medianMs = quantile(sorted, 0.5);
    figures.p99Ms = quantile(sorted, 0.99);
    figures.maxMs = sorted.back();
    return figures;
}

// quarvel-replay names the clock it found before it plays; that line is also the proof
// that it took the log's clock for the one meant, so it is shown with the figures.
std::string waitUntilReady(int messages, const std::string &what)
{
    std::string said;
    const Clock::time_point started = Clock::now();
    while (said.find("relógio") == std::string::npos || said.back() != '\n') {
        char buffer[1024];
        pollfd ready{messages, POLLIN, 0};
        if (Clock::now() - started > 20s)
            die(what + " did not start: " + said);
        if (::poll(&ready, 1, 100) > 0) {
            const ssize_t n = ::read(messages, buffer, sizeof buffer);
            if (n <= 0)
                die(what + " ended: " + said);
            said.append(buffer, size_t(n));
        }
    }
    return said;
}

// One cycle: a second pass would bring the log's lines again, early for their times.
pid_t startReplay(const std::string &log, int port, const std::string &rate, std::vector<int> &messages)
{
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        die("pipe");
    const pid_t pid = bench::startChild(
        {QUARVEL_REPLAY_BINARY, "-q", "-t", "-c", "1", "-r", rate, "--udp", "127.0.0.1:" + std::to_string(port), log}, -1,
        pipe[1]);
    if (pid < 0)
        die("cannot start quarvel-replay");
    ::close(pipe[1]);
    messages.push_back(pipe[0]);
    return pid;
}

void run(const char *condition, const Log &tag, const Log &prefix, int epochs, int lines, double rate,
         const std::string &rateText)
{
    const double gapMs = 1000 / rate;
    // The first epochs go out while the senders are still settling: measured from the
    // sixth on.
    const double leadInMs = 5 * gapMs;
    const auto start = Clock::now();
    const auto sinceStart = [start] {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };

    std::vector<Stream> streams(3);
    int ports[3];
    for (int i = 0; i < 3; ++i)
        streams[size_t(i)].fd = boundSocket(ports[i]);
    streams[0].name = "tag block";
    streams[0].schedule = &tag.schedule;
    streams[0].expected = size_t(epochs) * size_t(lines);
    streams[1].name = "ISO prefix";
    streams[1].schedule = &prefix.schedule;
    streams[1].expected = size_t(epochs) * size_t(lines);
    streams[2].name = "floor";
    streams[2].expected = size_t(epochs) * size_t(lines);

    std::vector<int> messages;
    const pid_t tagPid = startReplay(tag.file, ports[0], rateText, messages);
    const pid_t prefixPid = startReplay(prefix.file, ports[1], rateText, messages);
    const std::string tagSaid = waitUntilReady(messages[0], "quarvel-replay (tag block)");
    const std::string prefixSaid = waitUntilReady(messages[1], "quarvel-replay (prefix)");

    // The floor sends on a UDP socket connected to the third, its stdout: one write of
    // an epoch is one datagram, over the same loopback.
    const int floorOut = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in floorAddress{};
    floorAddress.sin_family = AF_INET;
    floorAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    floorAddress.sin_port = htons(uint16_t(ports[2]));
    if (floorOut < 0 || ::connect(floorOut, reinterpret_cast<sockaddr *>(&floorAddress), sizeof floorAddress) != 0)
        die(std::string("floor socket: ") + std::strerror(errno));
    const pid_t floorPid = bench::startChild(
        {REPLAY_FLOOR_BINARY, std::to_string(std::lround(gapMs)), std::to_string(epochs), std::to_string(lines)},
        floorOut, -1);
    if (floorPid < 0)
        die("cannot start replay_floor");
    ::close(floorOut);

    const auto deadline = Clock::now() + std::chrono::milliseconds(long(gapMs * (epochs + 30))) + 20s;
    const auto allWhole = [&] {
        return std::all_of(streams.begin(), streams.end(), [](const Stream &s) { return s.whole(); });
    };
    while (!allWhole() && Clock::now() < deadline) {
        pollfd ready[3];
        for (int i = 0; i < 3; ++i)
            ready[i] = {streams[size_t(i)].fd, POLLIN, 0};
        if (::poll(ready, 3, 100) <= 0)
            continue;
        for (int i = 0; i < 3; ++i) {
            if (!(ready[i].revents & POLLIN))
                continue;
            char buffer[65536];
            ssize_t n = 0;
            while ((n = ::recv(ready[i].fd, buffer, sizeof buffer, 0)) > 0)
                streams[size_t(i)].take(sinceStart(), buffer, size_t(n), rate);
        }
    }
    bench::stopChild(tagPid);
    bench::stopChild(prefixPid);
    bench::stopChild(floorPid);
    for (int fd : messages)
        ::close(fd);

    std::printf("== %s: %d epochs of %d lines, %.0f ms apart (a 1 Hz log at -r %s), UDP\n", condition, epochs, lines,
                gapMs, rateText.c_str());
    std::printf("  tag block: %s  ISO prefix: %s", tagSaid.c_str(), prefixSaid.c_str());
    std::vector<Figures> figures;
    for (const Stream &stream : streams) {
        ::close(stream.fd);
        if (!stream.whole())
            std::printf("  %-13s %zu of %zu lines arrived\n", (stream.name + ":").c_str(),
                        stream.arrivalMs.size(), stream.expected);
        if (stream.unknown)
            std::printf("  %-13s %zu lines not in the log\n", (stream.name + ":").c_str(), stream.unknown);
        figures.push_back(figuresOf(stream, leadInMs));
    }
    const Figures &floor = figures[2];
    for (size_t i = 0; i < streams.size(); ++i) {
        const Figures &f = figures[i];
        std::printf("  %-13s %zu lines, lateness median %.3f ms, p99 %.3f, max %.3f; drift %+.4f ms/min "
                    "(%+.3f ms over %.1f min)",
                    (streams[i].name + ":").c_str(), f.lines, f.medianMs, f.p99Ms, f.maxMs, f.slopeMsPerMinute,
                    f.slopeMsPerMinute * f.runMinutes, f.runMinutes);
        if (i < 2) {
            // The drift is held to its bound over ten minutes; a shorter run shows its slope
            // but is too short for a verdict on it.
            const double target = 1.5 * floor.medianMs + 1.0;
            const bool longEnough = f.runMinutes >= 9.5;
            const bool met = f.medianMs <= target && (!longEnough || std::abs(f.slopeMsPerMinute * 10) <= 0.5);
            std::printf("\n                (target: median <= %.3f ms%s: %s)", target,
                        longEnough ? ", drift <= 0.5 ms over 10 min" : "; drift: run --minutes 10",
                        met ? "met" : "NOT MET");
        }
        std::printf("\n");
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    int epochs = 120;
    double minutes = 0;
    int lines = 6;
    double rate = 10;
    std::string only;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--epochs")
            epochs = std::atoi(argv[i + 1]);
        else if (option == "--minutes")
            minutes = std::atof(argv[i + 1]);
        else if (option == "--lines")
            lines = std::atoi(argv[i + 1]);
        else if (option == "--rate")
            rate = std::atof(argv[i + 1]);
        else if (option == "--only")
            only = argv[i + 1];
        else
            die("unknown option " + option);
    }
    if (minutes > 0)
        epochs = int(minutes * 60 * rate);
    if (epochs < 4 || lines < 3 || rate <= 0)
        die("needs --epochs of 4 or more, --lines of 3 or more and a rate above 0");
    std::signal(SIGPIPE, SIG_IGN);
    char rateText[32];
    std::snprintf(rateText, sizeof rateText, "%g", rate);
    char dirTemplate[] = "/tmp/bench_logclock.XXXXXX";
    if (!::mkdtemp(dirTemplate))
        die(std::string("mkdtemp: ") + std::strerror(errno));
    const std::string dir = dirTemplate;
    const Log tag = makeTagLog(dir, epochs, lines);
    const Log prefix = makePrefixLog(dir, epochs, lines);

    if (only.empty() || only == "idle")
        run("idle", tag, prefix, epochs, lines, rate, rateText);
    if (only.empty() || only == "stress") {
        const quarvel::bench::CpuLoad load;
        if (load.running())
            run("under stress-ng --cpu (every CPU of this process)", tag, prefix, epochs, lines, rate, rateText);
    }
    ::unlink(tag.file.c_str());
    ::unlink(prefix.file.c_str());
    ::rmdir(dir.c_str());
    return 0;
}
