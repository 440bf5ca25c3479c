#pragma once

#include <QtGlobal>

#include <sys/wait.h>
#include <unistd.h>

namespace quarvel::test {

// A pid no process has: a child that has ended and been reaped.
inline qint64 endedPid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

} // namespace quarvel::test
