/* The floor for bench_replay and bench_logtime: the least a program can do to put lines
 * on a grid. A bare loop that writes LINES lines (1 by default, an epoch of a log
 * otherwise) in one write to standard output at start + k x interval of the monotonic
 * clock, sleeping to each absolute deadline, so it cannot drift either.
 *
 *   replay_floor INTERVAL_MS COUNT [LINES]
 */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4)
        return 2;
    const long interval = atol(argv[1]);
    const long count = atol(argv[2]);
    const long lines = argc == 4 ? atol(argv[3]) : 1;
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    for (long k = 0; k < count; ++k) {
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, NULL);
        char epoch[4096];
        size_t length = 0;
        for (long j = 0; j < lines && length < sizeof epoch - 64; ++j) {
            length += (size_t)(lines == 1 ? snprintf(epoch + length, 64, "$FLOOR,%ld\r\n", k)
                                          : snprintf(epoch + length, 64, "$FLOOR,%ld,%ld\r\n", k, j));
        }
        if (write(STDOUT_FILENO, epoch, length) != (ssize_t)length)
            return 1;
        deadline.tv_nsec += (interval % 1000) * 1000000L;
        deadline.tv_sec += interval / 1000 + deadline.tv_nsec / 1000000000L;
        deadline.tv_nsec %= 1000000000L;
    }
    return 0;
}
