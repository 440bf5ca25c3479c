/* The floor for bench_replay: the least a program can do to put lines on a one-second
 * grid. A bare loop that writes one line to standard output at start + k x interval of
 * the monotonic clock, sleeping to each absolute deadline, so it cannot drift either.
 *
 *   replay_floor INTERVAL_MS COUNT
 */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const long interval = atol(argv[1]);
    const long count = atol(argv[2]);
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    for (long k = 0; k < count; ++k) {
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, NULL);
        char line[64];
        const int length = snprintf(line, sizeof line, "$FLOOR,%ld\r\n", k);
        if (write(STDOUT_FILENO, line, (size_t)length) != length)
            return 1;
        deadline.tv_nsec += (interval % 1000) * 1000000L;
        deadline.tv_sec += interval / 1000 + deadline.tv_nsec / 1000000000L;
        deadline.tv_nsec %= 1000000000L;
    }
    return 0;
}
