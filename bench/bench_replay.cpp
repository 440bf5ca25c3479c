// How close to the one-second grid quarvel-replay's lines reach a reader, measured at the
// receiving side, in one run beside the floor (replay_floor, a bare C loop writing on an
// absolute clock_nanosleep grid): the virtual port alone, the virtual port while the
// program on it sends as fast as it can (an unpaced flood), then the virtual port with
// 100 TCP clients connected, one of which never reads. For each: max |deviation from the
// grid| and drift over the run; the CPU time quarvel-replay spends per tick; its memory.
// Then the CPU per tick at 10 ms beside the floor at 10 ms, the port alone and with the
// clients.
//
//   bench_replay [--lines N] [--replay PATH] [--cpu-only 1]
//       120 lines a scenario, one a second; PATH another quarvel-replay to measure, an
//       earlier build say; --cpu-only 1 for the CPU figures at 10 ms alone
//   bench_replay --soak SECONDS [--interval MS]
//       memory over a long run: a reader on the virtual port, 100 clients with one
//       that never reads replaced every 30 s, RSS every 10 s (interval 10 ms by default)

#include "childprocess.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kClients = 100;

std::string g_replayBinary = QUARVEL_REPLAY_BINARY;

[[noreturn]] void die(const std::string &what)
{
    std::fprintf(stderr, "bench_replay: %s\n", what.c_str());
    std::exit(1);
}

pid_t spawn(const std::vector<std::string> &arguments, int out, int err)
{
    const pid_t pid = bench::startChild(arguments, out, err);
    if (pid < 0)
        die("cannot start " + arguments[0]);
    return pid;
}

// CPU time the process has had, in ns (the scheduler's own count, not clock ticks).
double cpuNs(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    double ns = 0;
    in >> ns;
    return ns;
}

long rssKiB(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

int connectTo(int port, bool reads)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (!reads) {
        const int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        die("cannot connect to quarvel-replay");
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    return fd;
}

// quarvel-replay with a virtual port (and a TCP server), its messages read for the port.
struct Replay
{
    pid_t pid = -1;
    int messages = -1;
    std::string link;
    int tcpPort = 0;

    Replay(const std::string &dir, const std::string &file, int intervalMs, bool tcp)
        : link(dir + "/gps")
    {
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0)
            die("pipe");
        std::vector<std::string> arguments{g_replayBinary, "-q", "--pty", link, "-i", std::to_string(intervalMs)};
        if (tcp) {
            arguments.push_back("--tcp");
            arguments.push_back("0");
        }
        arguments.push_back(file);
        pid = spawn(arguments, -1, pipeFds[1]);
        ::close(pipeFds[1]);
        messages = pipeFds[0];
        ::fcntl(messages, F_SETFL, O_NONBLOCK);
        std::string text;
        const Clock::time_point deadline = Clock::now() + 20s;
        while (Clock::now() < deadline) {
            char buffer[4096];
            pollfd ready{messages, POLLIN, 0};
            if (::poll(&ready, 1, 100) > 0) {
                const ssize_t n = ::read(messages, buffer, sizeof buffer);
                if (n > 0)
                    text.append(buffer, size_t(n));
            }
            const bool linkReady = text.find("pronta.") != std::string::npos;
            // Without its capital, as earlier builds wrote it.
            constexpr char kServing[] = "ervindo TCP em 127.0.0.1:";
            const size_t serving = text.find(kServing);
            if (serving != std::string::npos)
                tcpPort = std::atoi(text.c_str() + serving + std::strlen(kServing));
            if (linkReady && (!tcp || tcpPort > 0))
                return;
        }
        die("quarvel-replay did not start: " + text);
    }
    ~Replay()
    {
        bench::stopChild(pid);
        ::close(messages);
    }
    // Keeps its messages (clients dropped) from filling the pipe; returns them.
    std::string readMessages()
    {
        std::string text;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(messages, buffer, sizeof buffer)) > 0)
            text.append(buffer, size_t(n));
        return text;
    }
};

int openReader(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        die("cannot open " + path);
    return fd;
}

// The floor program writes to a raw pseudo-terminal of its own, read like the virtual
// port: {master for the floor program, slave for the reader}.
std::pair<int, int> openFloorPty()
{
    int master = -1;
    int slave = -1;
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0)
        die("openpty");
    ::fcntl(slave, F_SETFL, O_NONBLOCK);
    return {master, slave};
}

// Every stream read by one thread of its own; the time a line ends is the time the read
// that brought its LF returned.
struct Streams
{
    std::vector<int> fds;
    std::vector<std::vector<Clock::time_point>> arrivals;
    std::vector<long> lines;
    std::mutex mutex;
    std::atomic<bool> done{false};
    std::thread thread;

    int add(int fd)
    {
        std::lock_guard lock(mutex);
        fds.push_back(fd);
        arrivals.emplace_back();
        lines.push_back(0);
        return int(fds.size()) - 1;
    }
    void start(int timedStreams)
    {
        thread = std::thread([this, timedStreams] {
            std::vector<pollfd> ready;
            char buffer[65536];
            while (!done) {
                {
                    std::lock_guard lock(mutex);
                    ready.clear();
                    for (int fd : fds)
                        ready.push_back(pollfd{fd, POLLIN, 0});
                }
                if (::poll(ready.data(), ready.size(), 50) <= 0)
                    continue;
                for (size_t i = 0; i < ready.size(); ++i) {
                    if (!(ready[i].revents & POLLIN))
                        continue;
                    const ssize_t n = ::read(ready[i].fd, buffer, sizeof buffer);
                    const Clock::time_point now = Clock::now();
                    if (n <= 0)
                        continue;
                    const long count = long(std::count(buffer, buffer + n, '\n'));
                    std::lock_guard lock(mutex);
                    lines[i] += count;
                    if (int(i) < timedStreams)
                        arrivals[i].insert(arrivals[i].end(), size_t(count), now);
                }
            }
        });
    }
    size_t count(int stream)
    {
        std::lock_guard lock(mutex);
        return arrivals[size_t(stream)].size();
    }
    long linesOf(int stream)
    {
        std::lock_guard lock(mutex);
        return lines[size_t(stream)];
    }
    void finish()
    {
        done = true;
        thread.join();
    }
};

struct Grid
{
    double maxDeviationMs = 0;
    double driftMs = 0;
};

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Deviation of each of the first n arrivals from a grid of exactly intervalMs whose
// phase is the median of all; drift how far the grid's phase moved over the run: the
// median of the last quarter's residuals less that of the first quarter's, medians so
// that one late wake-up on a busy machine does not pass for drift.
Grid gridOf(const std::vector<Clock::time_point> &arrivals, size_t n, double intervalMs)
{
    n = std::min(n, arrivals.size());
    std::vector<double> residual;
    for (size_t k = 0; k < n; ++k)
        residual.push_back(std::chrono::duration<double, std::milli>(arrivals[k] - arrivals[0]).count()
                           - intervalMs * double(k));
    const double phase = median(residual);
    Grid grid;
    for (double r : residual)
        grid.maxDeviationMs = std::max(grid.maxDeviationMs, std::abs(r - phase));
    const size_t quarter = std::max<size_t>(n / 4, 1);
    grid.driftMs = median({residual.end() - long(quarter), residual.end()})
        - median({residual.begin(), residual.begin() + long(quarter)});
    return grid;
}

std::string makeReplayFile(const std::string &dir)
{
    const std::string file = dir + "/track.nmea";
    std::ofstream out(file);
    for (int i = 0; i < 10; ++i)
        out << "$GPRMC,12000" << i << ".00,A,2359.2500,S,04618.1860,W,8.0,45.0,011226,21.5,W,A*2C\r\n";
    return file;
}

// Writes to the virtual port as fast as it takes the bytes, from a thread of its own,
// as a device that answers without pause would.
struct Flood
{
    int fd = -1;
    std::atomic<bool> done{false};
    std::atomic<long long> bytes{0};
    std::thread thread;

    explicit Flood(const std::string &path)
        : fd(openReader(path))
    {
        thread = std::thread([this] {
            const std::string chunk(65536, '$');
            while (!done) {
                pollfd room{fd, POLLOUT, 0};
                if (::poll(&room, 1, 50) <= 0)
                    continue;
                const ssize_t n = ::write(fd, chunk.data(), chunk.size());
                if (n > 0)
                    bytes += n;
            }
        });
    }
    ~Flood()
    {
        done = true;
        thread.join();
        ::close(fd);
    }
};

enum class Load { Alone, Flood, Clients };

void timingScenario(const std::string &dir, const std::string &file, size_t lines, Load load)
{
    constexpr double kIntervalMs = 1000;
    const bool withClients = load == Load::Clients;
    Replay replay(dir, file, int(kIntervalMs), withClients);
    Streams streams;
    const int pty = streams.add(openReader(replay.link));
    std::unique_ptr<Flood> flood;
    if (load == Load::Flood)
        flood = std::make_unique<Flood>(replay.link);

    const auto [floorMaster, floorSlave] = openFloorPty();
    const int floor = streams.add(floorSlave);
    // The first streams are timed: the virtual port, the floor, then the first client.
    streams.start(withClients ? 3 : 2);

    std::vector<int> clients;
    int firstClient = -1;
    if (withClients) {
        for (int k = 0; k < kClients; ++k) {
            const bool reads = k < kClients - 1;
            clients.push_back(connectTo(replay.tcpPort, reads));
            if (reads) {
                const int stream = streams.add(clients.back());
                if (firstClient < 0)
                    firstClient = stream;
            }
        }
    }
    const pid_t floorPid = spawn({REPLAY_FLOOR_BINARY, std::to_string(int(kIntervalMs)), std::to_string(lines + 5)},
                                 floorMaster, -1);

    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(long(kIntervalMs) * long(lines + 30));
    while (streams.count(pty) < 1 && Clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    while (streams.count(floor) < 1 && Clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    const double cpuStart = cpuNs(replay.pid);
    const double floorCpuStart = cpuNs(floorPid);
    const long rssStart = rssKiB(replay.pid);
    while ((streams.count(pty) < lines || streams.count(floor) < lines) && Clock::now() < deadline) {
        std::this_thread::sleep_for(100ms);
        replay.readMessages();
    }
    const double cpuEnd = cpuNs(replay.pid);
    const double floorCpuEnd = cpuNs(floorPid);
    const long rssEnd = rssKiB(replay.pid);
    streams.finish();
    bench::stopChild(floorPid);
    if (streams.count(pty) < lines || streams.count(floor) < lines)
        die("not enough lines arrived in time");

    const Grid floorGrid = gridOf(streams.arrivals[size_t(floor)], lines, kIntervalMs);
    const Grid ptyGrid = gridOf(streams.arrivals[size_t(pty)], lines, kIntervalMs);
    const double target = 1.5 * floorGrid.maxDeviationMs + 1.0;
    const long long flooded = flood ? flood->bytes.load() : 0;
    flood.reset();
    std::printf("== %zu lines, 1 s apart: virtual port%s\n", lines,
                withClients ? " with 100 TCP clients (one never reading)"
                            : flooded > 0 ? " flooded by its reader" : " alone");
    if (flooded > 0)
        std::printf("  the reader sent %.1f MB meanwhile\n", double(flooded) / 1e6);
    std::printf("  floor:          max |deviation| %.3f ms, drift %+.3f ms\n", floorGrid.maxDeviationMs,
                floorGrid.driftMs);
    std::printf("  quarvel-replay: max |deviation| %.3f ms, drift %+.3f ms  (target <= %.3f ms and |drift| <= 0.5 ms: %s)\n",
                ptyGrid.maxDeviationMs, ptyGrid.driftMs, target,
                ptyGrid.maxDeviationMs <= target && std::abs(ptyGrid.driftMs) <= 0.5 ? "met" : "NOT MET");
    if (withClients) {
        const Grid tcpGrid = gridOf(streams.arrivals[size_t(firstClient)], lines, kIntervalMs);
        long least = -1;
        for (size_t i = size_t(firstClient); i < streams.lines.size(); ++i)
            least = least < 0 ? streams.lines[i] : std::min(least, streams.lines[i]);
        std::printf("  a TCP client:   max |deviation| %.3f ms, drift %+.3f ms; the 99 reading clients got >= %ld lines each\n",
                    tcpGrid.maxDeviationMs, tcpGrid.driftMs, least);
    }
    std::printf("  CPU per tick %.1f us (the floor's %.1f us); RSS %ld KiB at the first line, %ld KiB at the last\n",
                (cpuEnd - cpuStart) / double(lines - 1) / 1000.0, (floorCpuEnd - floorCpuStart) / double(lines - 1) / 1000.0,
                rssStart, rssEnd);
    std::fflush(stdout);
    for (int fd : clients)
        ::close(fd);
    ::close(floorMaster);
    ::close(floorSlave);
    ::close(streams.fds[size_t(pty)]);
}

void cpuScenario(const std::string &dir, const std::string &file, bool withClients)
{
    constexpr int kIntervalMs = 10;
    constexpr size_t kTicks = 2000;
    Replay replay(dir, file, kIntervalMs, withClients);
    Streams streams;
    const int pty = streams.add(openReader(replay.link));
    const auto [floorMaster, floorSlave] = openFloorPty();
    const int floor = streams.add(floorSlave);
    std::vector<int> clients;
    for (int k = 0; withClients && k < kClients; ++k) {
        clients.push_back(connectTo(replay.tcpPort, k < kClients - 1));
        if (k < kClients - 1)
            streams.add(clients.back());
    }
    streams.start(2);
    const pid_t floorPid =
        spawn({REPLAY_FLOOR_BINARY, std::to_string(kIntervalMs), std::to_string(kTicks * 2)}, floorMaster, -1);
    while (streams.count(pty) < 1 || streams.count(floor) < 1)
        std::this_thread::sleep_for(1ms);
    const double cpuStart = cpuNs(replay.pid);
    const double floorCpuStart = cpuNs(floorPid);
    const size_t first = streams.count(pty);
    const size_t floorFirst = streams.count(floor);
    while (streams.count(pty) < first + kTicks || streams.count(floor) < floorFirst + kTicks) {
        std::this_thread::sleep_for(50ms);
        replay.readMessages();
    }
    const double cpuEnd = cpuNs(replay.pid);
    const double floorCpuEnd = cpuNs(floorPid);
    const size_t ticks = streams.count(pty) - first;
    const size_t floorTicks = streams.count(floor) - floorFirst;
    streams.finish();
    bench::stopChild(floorPid);
    const double perTick = (cpuEnd - cpuStart) / double(ticks) / 1000.0;
    const double floorPerTick = (floorCpuEnd - floorCpuStart) / double(floorTicks) / 1000.0;
    std::printf("== CPU: %zu ticks 10 ms apart to the virtual port%s: %.1f us per tick, the floor's %.1f us: %.2f x%s\n",
                ticks, withClients ? " and 100 TCP clients" : " alone", perTick, floorPerTick, perTick / floorPerTick,
                withClients ? "" : perTick <= 1.3 * floorPerTick ? " (target <= 1.3 x: met)" : " (target <= 1.3 x: NOT MET)");
    std::fflush(stdout);
    for (int fd : clients)
        ::close(fd);
    ::close(floorMaster);
    ::close(floorSlave);
    ::close(streams.fds[size_t(pty)]);
}

void soak(const std::string &dir, const std::string &file, long seconds, int intervalMs)
{
    Replay replay(dir, file, intervalMs, true);
    Streams streams;
    const int pty = streams.add(openReader(replay.link));
    std::vector<int> clients;
    for (int k = 0; k < kClients - 1; ++k) {
        clients.push_back(connectTo(replay.tcpPort, true));
        streams.add(clients.back());
    }
    int stalled = connectTo(replay.tcpPort, false);
    streams.start(0);
    std::printf("== memory over %ld s, a line every %d ms, virtual port and 100 TCP clients, one never reading "
                "and replaced every 30 s\n", seconds, intervalMs);
    const Clock::time_point start = Clock::now();
    long first = -1;
    long most = 0;
    long drops = 0;
    long last = 0;
    for (long s = 0; s <= seconds; ++s) {
        std::this_thread::sleep_for(start + std::chrono::seconds(s) - Clock::now());
        const std::string messages = replay.readMessages();
        for (size_t at = messages.find("parou de ler"); at != std::string::npos; at = messages.find("parou de ler", at + 1))
            ++drops;
        if (s > 0 && s % 30 == 0) {
            ::close(stalled);
            stalled = connectTo(replay.tcpPort, false);
        }
        if (s % 10 == 0) {
            last = rssKiB(replay.pid);
            if (first < 0)
                first = last;
            most = std::max(most, last);
            std::printf("  %5ld s: RSS %ld KiB, %ld lines read on the virtual port\n", s, last, streams.linesOf(pty));
            std::fflush(stdout);
        }
    }
    streams.finish();
    std::printf("  RSS first %ld KiB, last %ld KiB, most %ld KiB; stalled clients dropped: %ld\n", first, last, most,
                drops);
    ::close(stalled);
    for (int fd : clients)
        ::close(fd);
}

} // namespace

int main(int argc, char **argv)
{
    size_t lines = 120;
    long soakSeconds = 0;
    int soakInterval = 10;
    bool cpuOnly = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--lines")
            lines = size_t(std::atol(argv[i + 1]));
        else if (option == "--soak")
            soakSeconds = std::atol(argv[i + 1]);
        else if (option == "--interval")
            soakInterval = std::atoi(argv[i + 1]);
        else if (option == "--replay")
            g_replayBinary = argv[i + 1];
        else if (option == "--cpu-only")
            cpuOnly = std::atoi(argv[i + 1]) != 0;
    }
    // A reader of the figures that goes away (| head) must not end the run before it
    // has stopped the programs it started.
    std::signal(SIGPIPE, SIG_IGN);
    char dirTemplate[] = "/tmp/bench_replay.XXXXXX";
    const std::string dir = ::mkdtemp(dirTemplate);
    const std::string file = makeReplayFile(dir);
    if (soakSeconds > 0) {
        soak(dir, file, soakSeconds, soakInterval);
    } else {
        if (!cpuOnly) {
            timingScenario(dir, file, lines, Load::Alone);
            timingScenario(dir, file, lines, Load::Flood);
            timingScenario(dir, file, lines, Load::Clients);
        }
        cpuScenario(dir, file, false);
        cpuScenario(dir, file, true);
    }
    ::unlink(file.c_str());
    ::rmdir(dir.c_str());
    return 0;
}
