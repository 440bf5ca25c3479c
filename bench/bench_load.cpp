// Loading a replay file through the real loading code: time per load and the memory the
// store holds, for a full store of NMEA-like lines and for one line of the longest kind; and the
// peak memory and time of the loads that stop at a bound or at the kind of the path
// (/dev/zero, a file without breaks, a file crossing the store's 256 MiB of text).

#include "common/error.h"
#include "replay/linestore.h"
#include "replay/replayfile.h"
#include "support/crossingfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace quarvel;

namespace {

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

void measure(const char *what, const QString &path, qint64 fileSize)
{
    constexpr int kRuns = 31;
    std::vector<double> ms;
    size_t held = 0;
    for (int run = 0; run < kRuns; ++run) {
        const size_t before = heapInUse();
        QElapsedTimer clock;
        clock.start();
        LineStore store;
        const LoadResult result = loadReplayFile(path, store);
        ms.push_back(clock.nsecsElapsed() / 1e6);
        held = heapInUse() - before;
        if (run == 0)
            std::printf("%s: %d lines from %.2f MB\n", what, result.added, fileSize / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("  load: median %.2f ms, min %.2f ms, max %.2f ms over %d runs\n", ms[kRuns / 2], ms.front(),
                ms.back(), kRuns);
    std::printf("  store holds %.2f MB = %.2f x the file; peak RSS of the process %.1f MB\n", held / 1e6,
                double(held) / double(fileSize), usage.ru_maxrss / 1024.0);
}

// A figure of /proc/self/status, in kB.
long statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// One load in a process of its own, so that its peak is its own: the resident memory
// it added at its highest, whatever it held at the end.
void peakOf(const char *what, const QString &path)
{
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        const long before = statusKb("VmRSS:");
        QElapsedTimer clock;
        clock.start();
        LineStore store;
        QString outcome;
        try {
            const LoadResult result = loadReplayFile(path, store);
            outcome = QStringLiteral("%1 lines, %2 MB of text").arg(result.added).arg(store.textSize() / 1e6, 0, 'f', 1);
            if (result.limit != LoadLimit::None)
                outcome += QStringLiteral("; ") + loadLimitText(result, path).section(QLatin1Char(':'), 0, 0);
        } catch (const Error &error) {
            outcome = userMessage(error, MessageForm::Box);
        }
        const double ms = clock.nsecsElapsed() / 1e6;
        std::printf("%s: %.1f ms; peak resident memory %.1f MiB above the %.1f MiB at start\n  (%s)\n", what, ms,
                    (statusKb("VmHWM:") - before) / 1024.0, before / 1024.0, qPrintable(outcome));
        std::fflush(stdout);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
}

// The sparse file of NUL lines whose load stops at the store's 256 MiB of text.
QString writeCrossingFile(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("crossing.nmea"));
    test::writeFileCrossingTheTextCapacity(path);
    return path;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;

    QByteArray lines;
    for (int i = 0; i < LineStore::kCapacity; ++i) {
        QByteArray line = "$GPGGA,1200" + QByteArray::number(i % 60).rightJustified(2, '0')
                          + ".00,2359.2500,S,04618.1860,W,1,09,0.9,4.1,M,-5.2,M,,";
        line = line.leftJustified(68, '0') + "\r\n"; // 70 bytes with the break
        lines += line;
    }
    measure("32,767 lines of 70 bytes", writeFile(dir, QStringLiteral("full.nmea"), lines), lines.size());

    const QByteArray one(kMaxLineLength, 'x');
    measure("one line of 64 KiB, the longest there may be", writeFile(dir, QStringLiteral("single.nmea"), one),
            one.size());

    peakOf("/dev/zero", QStringLiteral("/dev/zero"));
    const QString noBreaks = dir.filePath(QStringLiteral("no-breaks.bin"));
    {
        QFile file(noBreaks);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(1) << 30))
            qFatal("cannot make %s", qPrintable(noBreaks));
    }
    peakOf("a sparse 1 GiB file of NULs without a break", noBreaks);
    peakOf("a file crossing 256 MiB of text (4,097 lines of 64 KiB)", writeCrossingFile(dir));
    return 0;
}
