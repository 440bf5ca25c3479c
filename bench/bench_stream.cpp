// What a big log costs quarvel-replay, beside cat reading the same file: the wall time and
// the peak resident memory of --check over the whole file, and of a replay to UDP, by the
// interval and by the log's clock (-t -r 100), the time until its first datagram arrives
// and its peak memory after it has played for a while.
//
//   bench_stream [--mib M] [--dir D] [--play S]
//       a log of M MiB (1024) of RMC and GGA sentences with their checksums, made in D
//       (/tmp) and removed at the end; each replay plays S seconds (3) after its first datagram

#include "childprocess.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void die(const std::string &what)
{
    std::fprintf(stderr, "bench_stream: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

std::string withChecksum(const std::string &body)
{
    unsigned char sum = 0;
    for (const char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

// A 1 Hz log, an RMC and a GGA a second, of at least mib MiB.
void makeLog(const std::string &file, long mib)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        die("cannot create " + file);
    const long long wanted = static_cast<long long>(mib) * 1024 * 1024;
    std::string chunk;
    long long written = 0;
    for (long second = 0; written < wanted; ++second) {
        const long day = second % 86400;
        char time[16];
        std::snprintf(time, sizeof time, "%02ld%02ld%02ld", day / 3600, day / 60 % 60, day % 60);
        chunk += withChecksum(std::string("GPRMC,") + time + ",A,2359.2500,S,04618.1860,W,8.0,45.0,011226,21.5,W,A");
        chunk += withChecksum(std::string("GPGGA,") + time + ",2359.2500,S,04618.1860,W,1,08,0.9,12.3,M,-5.1,M,,");
        if (chunk.size() >= 1 << 20 || written + static_cast<long long>(chunk.size()) >= wanted) {
            if (::write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size()))
                die("cannot write " + file);
            written += static_cast<long long>(chunk.size());
            chunk.clear();
        }
    }
    if (::close(fd) != 0)
        die("cannot close " + file);
}

struct Run
{
    double seconds = 0;
    long peakKib = 0;
    int exitCode = -1;
};

// Waits for the child and tells its wall time since start and its peak resident memory.
Run reap(pid_t pid, Clock::time_point start)
{
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid)
        die("wait4");
    Run run;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peakKib = usage.ru_maxrss;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

Run runToEnd(const std::vector<std::string> &arguments)
{
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0)
        die("/dev/null");
    const Clock::time_point start = Clock::now();
    const pid_t pid = bench::startChild(arguments, null, null);
    if (pid < 0)
        die("cannot start " + arguments[0]);
    Run run = reap(pid, start);
    ::close(null);
    return run;
}

// quarvel-replay to a UDP port of this process: the time to its first datagram (-1 when
// none came within a minute), then, after it has played for a while, its peak memory once
// stopped, and the datagrams it sent by then.
Run firstDatagram(const std::vector<std::string> &options, const std::string &file, double playSeconds,
                  double &toFirst, long &datagrams)
{
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        die("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        die("bind");
    const std::string target = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0)
        die("/dev/null");
    std::vector<std::string> arguments{QUARVEL_REPLAY_BINARY, "-q"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {"--udp", target, file});
    const Clock::time_point start = Clock::now();
    const pid_t pid = bench::startChild(arguments, null, null);
    if (pid < 0)
        die("cannot start quarvel-replay");
    pollfd ready{socket, POLLIN, 0};
    toFirst = ::poll(&ready, 1, 60'000) == 1 ? std::chrono::duration<double>(Clock::now() - start).count() : -1;
    datagrams = 0;
    const Clock::time_point stop = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(playSeconds));
    char buffer[2048];
    while (toFirst >= 0 && Clock::now() < stop) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(stop - Clock::now()).count();
        if (::poll(&ready, 1, int(std::max<long long>(left, 1))) == 1 && ::recv(socket, buffer, sizeof buffer, 0) >= 0)
            ++datagrams;
    }
    ::kill(pid, SIGTERM);
    Run run = reap(pid, start);
    ::close(null);
    ::close(socket);
    return run;
}

void report(const char *what, const Run &run)
{
    std::printf("%-42s %8.3f s  peak RSS %8.1f MiB  exit %d\n", what, run.seconds, run.peakKib / 1024.0, run.exitCode);
}

} // namespace

int main(int argc, char **argv)
{
    long mib = 1024;
    double playSeconds = 3;
    std::string dir = "/tmp";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--mib") == 0)
            mib = std::atol(argv[i + 1]);
        else if (std::strcmp(argv[i], "--dir") == 0)
            dir = argv[i + 1];
        else if (std::strcmp(argv[i], "--play") == 0)
            playSeconds = std::atof(argv[i + 1]);
    }
    const std::string file = dir + "/bench_stream-" + std::to_string(::getpid()) + ".nmea";
    makeLog(file, mib);
    std::printf("a log of %ld MiB in %s\n", mib, file.c_str());
    report("cat", runToEnd({"/bin/cat", file}));
    report("quarvel-replay --check", runToEnd({QUARVEL_REPLAY_BINARY, "--check", file}));
    const std::pair<const char *, std::vector<std::string>> plays[] = {
        {"quarvel-replay --udp", {}},
        {"quarvel-replay -t -r 100 --udp", {"-t", "-r", "100"}},
    };
    for (const auto &[what, options] : plays) {
        double toFirst = -1;
        long datagrams = 0;
        const Run play = firstDatagram(options, file, playSeconds, toFirst, datagrams);
        std::printf("%s: first datagram after %.3f s, %ld datagrams in %.1f s more\n", what, toFirst, datagrams,
                    playSeconds);
        report((std::string(what) + " (stopped)").c_str(), play);
    }
    if (::unlink(file.c_str()) != 0)
        die("cannot remove " + file);
    return 0;
}
