#pragma once

// Every core busy, as a machine compiling or rendering beside the window: stress-ng
// --cpu on all of them for as long as the object lives.

#include <csignal>
#include <cstdio>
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
        const std::string cpus = std::to_string(sysconf(_SC_NPROCESSORS_ONLN));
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
    pid_t m_pid = -1;
};

} // namespace quarvel::bench
