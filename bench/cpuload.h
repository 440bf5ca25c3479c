#pragma once

// Every core busy, as a machine compiling or rendering beside the window: stress-ng
// --cpu on all of them for as long as the object lives. All of them means the ones this
// process may run on (taskset -c 0 gives one), not all the machine has: more workers than
// cores would measure a heavier load than the figures say.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace quarvel::bench {

class CpuLoad
{
public:
    CpuLoad()
    {
        const std::string cpus = std::to_string(usableCpus());
        char *argv[] = {const_cast<char *>("stress-ng"), const_cast<char *>("--cpu"), const_cast<char *>(cpus.c_str()),
                        const_cast<char *>("--quiet"), nullptr};
        if (posix_spawnp(&m_pid, "stress-ng", nullptr, nullptr, argv, environ) != 0) {
            m_pid = -1;
            std::printf("stress-ng could not be started: the loaded figures are left out\n");
            return;
        }
        // Let its workers start before anything is measured.
        sleep(1);
    }
    ~CpuLoad()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    CpuLoad(const CpuLoad &) = delete;
    CpuLoad &operator=(const CpuLoad &) = delete;

    bool running() const { return m_pid > 0; }

private:
    static long usableCpus()
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
            return CPU_COUNT(&allowed);
        std::printf("sched_getaffinity failed (%s): stress-ng runs on every online CPU\n", std::strerror(errno));
        return sysconf(_SC_NPROCESSORS_ONLN);
    }

    pid_t m_pid = -1;
};

} // namespace quarvel::bench
