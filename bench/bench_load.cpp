// Loading a replay file through the real loading code: time per load and the memory the
// store holds, for a full store of NMEA-like lines and for one very long line.

#include "replay/linestore.h"
#include "replay/replayfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <sys/resource.h>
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

    const QByteArray one(1 << 20, 'x');
    measure("one 1 MiB line", writeFile(dir, QStringLiteral("single.nmea"), one), one.size());
    return 0;
}
