// How close to the log's own clock quarvel-replay -t puts each epoch, measured at the
// reading side of its virtual port, in one run beside the floor (replay_floor writing the
// same number of lines a tick, in one write, on an absolute clock_nanosleep grid): the
// deviation of each epoch's first line from its due time, the spread of an epoch (its
// last line's arrival less its first's) and the drift of the grid over the run.
//
//   bench_logtime [--epochs N] [--lines L] [--rate R]
//       N epochs of L lines (120 and 10), a 1 Hz log played R times as fast (10: an epoch
//       every 100 ms; 1: the log's own pace)

#include "childprocess.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

[[noreturn]] void die(const std::string &what)
{
    std::fprintf(stderr, "bench_logtime: %s\n", what.c_str());
    std::exit(1);
}

pid_t spawn(const std::vector<std::string> &arguments, int out, int err)
{
    const pid_t pid = bench::startChild(arguments, out, err);
    if (pid < 0)
        die("cannot start " + arguments[0]);
    return pid;
}

// A 1 Hz log: each epoch an RMC with its time, then lines - 1 GSV.
std::string makeLog(const std::string &dir, int epochs, int lines)
{
    const std::string file = dir + "/epochs.nmea";
    std::ofstream out(file);
    for (int k = 0; k < epochs; ++k) {
        const int seconds = 12 * 3600 + k;
        char time[16];
        std::snprintf(time, sizeof time, "%02d%02d%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
        out << "$GPRMC," << time << ",A,2359.2500,S,04618.1860,W,8.0,45.0,011226,21.5,W,A*00\r\n";
        for (int j = 1; j < lines; ++j)
            out << "$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*00\r\n";
    }
    return file;
}

// The arrival of each line of an epoch, by the epoch's number.
using Epochs = std::map<long, std::vector<Clock::time_point>>;

// Splits what a stream brings into lines; the epoch a line belongs to comes from the
// line that starts it (epochNumber of it, or -1 for a line inside an epoch).
struct Reader
{
    int fd = -1;
    std::string pending;
    long epoch = -1;
    Epochs epochs;

    template<typename EpochNumber>
    void read(Clock::time_point now, const char *bytes, size_t size, EpochNumber epochNumber)
    {
        pending.append(bytes, size);
        size_t end = 0;
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (const long number = epochNumber(line); number >= 0)
                epoch = number;
            if (epoch >= 0)
                epochs[epoch].push_back(now);
        }
    }
};

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

struct Figures
{
    double maxDeviationMs = 0;
    double p99DeviationMs = 0;
    double driftMs = 0;
    double maxSpreadMs = 0;
    size_t epochs = 0;
};

// Over the whole epochs from first to first + count: each one's first line against a
// grid of exactly gapMs whose phase is the median, the spread of its lines, and the drift
// as the median residual of the last quarter less that of the first.
Figures figuresOf(const Epochs &epochs, long first, size_t count, size_t lines, double gapMs)
{
    std::vector<double> residual;
    Figures figures;
    const Clock::time_point origin = epochs.at(first).front();
    for (long k = first; k < first + long(count); ++k) {
        const auto found = epochs.find(k);
        if (found == epochs.end() || found->second.size() != lines)
            die("epoch " + std::to_string(k) + " did not arrive whole");
        const std::vector<Clock::time_point> &arrivals = found->second;
        residual.push_back(std::chrono::duration<double, std::milli>(arrivals.front() - origin).count()
                           - gapMs * double(k - first));
        figures.maxSpreadMs = std::max(
            figures.maxSpreadMs, std::chrono::duration<double, std::milli>(arrivals.back() - arrivals.front()).count());
    }
    const double phase = median(residual);
    std::vector<double> deviations;
    for (double r : residual)
        deviations.push_back(std::abs(r - phase));
    std::sort(deviations.begin(), deviations.end());
    figures.maxDeviationMs = deviations.back();
    figures.p99DeviationMs = deviations[std::min(deviations.size() - 1, size_t(std::ceil(0.99 * double(deviations.size()))) - 1)];
    const size_t quarter = std::max<size_t>(residual.size() / 4, 1);
    figures.driftMs = median({residual.end() - long(quarter), residual.end()})
        - median({residual.begin(), residual.begin() + long(quarter)});
    figures.epochs = residual.size();
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    int epochs = 120;
    int lines = 10;
    double rate = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--epochs")
            epochs = std::atoi(argv[i + 1]);
        else if (option == "--lines")
            lines = std::atoi(argv[i + 1]);
        else if (option == "--rate")
            rate = std::atof(argv[i + 1]);
    }
    std::signal(SIGPIPE, SIG_IGN);
    const double gapMs = 1000 / rate;
    // Epochs that reach the port before its reader opens it arrive together: a few are
    // played ahead of the ones measured.
    constexpr int kLeadIn = 5;
    char dirTemplate[] = "/tmp/bench_logtime.XXXXXX";
    const std::string dir = ::mkdtemp(dirTemplate);
    const std::string log = makeLog(dir, epochs + kLeadIn + 1, lines);
    const std::string link = dir + "/gps";

    int messages[2];
    if (::pipe2(messages, O_CLOEXEC) != 0)
        die("pipe");
    char rateText[32];
    std::snprintf(rateText, sizeof rateText, "%g", rate);
    const pid_t replay = spawn({QUARVEL_REPLAY_BINARY, "-q", "-t", "-r", rateText, "--pty", link, log}, -1, messages[1]);
    ::close(messages[1]);
    std::string said;
    const Clock::time_point started = Clock::now();
    while (said.find("pronta.") == std::string::npos) {
        char buffer[1024];
        pollfd ready{messages[0], POLLIN, 0};
        if (Clock::now() - started > 20s)
            die("quarvel-replay did not start: " + said);
        if (::poll(&ready, 1, 100) > 0) {
            const ssize_t n = ::read(messages[0], buffer, sizeof buffer);
            if (n <= 0)
                die("quarvel-replay ended: " + said);
            said.append(buffer, size_t(n));
        }
    }

    Reader port;
    port.fd = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (port.fd < 0)
        die("cannot open " + link);
    Reader floor;
    int floorMaster = -1;
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&floorMaster, &floor.fd, nullptr, &raw, nullptr) != 0)
        die("openpty");
    ::fcntl(floor.fd, F_SETFL, O_NONBLOCK);
    const pid_t floorPid = spawn({REPLAY_FLOOR_BINARY, std::to_string(std::lround(gapMs)),
                                  std::to_string(epochs + kLeadIn + 1), std::to_string(lines)},
                                 floorMaster, -1);

    // The RMC's time gives the port's epoch; the floor's "$FLOOR,k,0" starts its epoch k.
    const auto portEpoch = [](const std::string &line) -> long {
        if (line.rfind("$GPRMC,", 0) != 0)
            return -1;
        const long hhmmss = std::atol(line.c_str() + 7);
        return (hhmmss / 10000 * 3600 + hhmmss / 100 % 100 * 60 + hhmmss % 100) - 12 * 3600;
    };
    const auto floorEpoch = [](const std::string &line) -> long {
        long k = 0;
        long j = 0;
        return std::sscanf(line.c_str(), "$FLOOR,%ld,%ld", &k, &j) == 2 && j == 0 ? k : -1;
    };
    const auto whole = [&](const Reader &reader) {
        const auto last = reader.epochs.find(kLeadIn + epochs);
        return last != reader.epochs.end() && last->second.size() == size_t(lines);
    };
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(long(gapMs * (epochs + 30))) + 10s;
    while ((!whole(port) || !whole(floor)) && Clock::now() < deadline) {
        pollfd ready[2]{{port.fd, POLLIN, 0}, {floor.fd, POLLIN, 0}};
        if (::poll(ready, 2, 100) <= 0)
            continue;
        char buffer[65536];
        for (int i = 0; i < 2; ++i) {
            if (!(ready[i].revents & POLLIN))
                continue;
            const ssize_t n = ::read(ready[i].fd, buffer, sizeof buffer);
            const Clock::time_point now = Clock::now();
            if (n > 0) {
                if (i == 0)
                    port.read(now, buffer, size_t(n), portEpoch);
                else
                    floor.read(now, buffer, size_t(n), floorEpoch);
            }
        }
    }
    bench::stopChild(replay);
    bench::stopChild(floorPid);
    if (!whole(port) || !whole(floor))
        die("not every epoch arrived in time");

    const Figures floorFigures = figuresOf(floor.epochs, kLeadIn, size_t(epochs), size_t(lines), gapMs);
    const Figures portFigures = figuresOf(port.epochs, kLeadIn, size_t(epochs), size_t(lines), gapMs);
    const double target = 1.5 * floorFigures.maxDeviationMs + 1.0;
    const bool met = portFigures.maxDeviationMs <= target && portFigures.maxSpreadMs <= 2.0
        && std::abs(portFigures.driftMs) <= 0.5;
    std::printf("== %zu epochs of %d lines, %.0f ms apart (a 1 Hz log at -r %s), virtual port\n", portFigures.epochs,
                lines, gapMs, rateText);
    std::printf("  floor:          max |deviation| %.3f ms (p99 %.3f), max spread %.3f ms, drift %+.3f ms\n",
                floorFigures.maxDeviationMs, floorFigures.p99DeviationMs, floorFigures.maxSpreadMs, floorFigures.driftMs);
    std::printf("  quarvel-replay: max |deviation| %.3f ms (p99 %.3f), max spread %.3f ms, drift %+.3f ms\n"
                "  (target: deviation <= %.3f ms, spread <= 2 ms, |drift| <= 0.5 ms: %s)\n",
                portFigures.maxDeviationMs, portFigures.p99DeviationMs, portFigures.maxSpreadMs, portFigures.driftMs,
                target, met ? "met" : "NOT MET");
    ::close(port.fd);
    ::close(floor.fd);
    ::close(floorMaster);
    ::unlink(log.c_str());
    ::rmdir(dir.c_str());
    return 0;
}
