#pragma once

#include "replay/linestore.h"
#include "replay/replayfile.h"

#include <QFile>
#include <QString>
#include <QtGlobal>

namespace quarvel::test {

// Lines of 64 KiB - 1 NULs and an LF each, one line more than the store's 256 MiB of
// text take: the load keeps kCrossingLinesKept of them and stops at the text bound.
inline constexpr qint64 kCrossingLineLength = kMaxLineLength - 1;
inline constexpr qint64 kCrossingLinesKept = LineStore::kTextCapacity / kCrossingLineLength;

// Writes that file sparse, so it costs a few megabytes of disk and next to no time.
inline void writeFileCrossingTheTextCapacity(const QString &path)
{
    constexpr qint64 kStride = kCrossingLineLength + 1;
    const qint64 lines = kCrossingLinesKept + 1;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(lines * kStride))
        qFatal("cannot make %s", qPrintable(path));
    for (qint64 line = 1; line <= lines; ++line) {
        if (!file.seek(line * kStride - 1) || file.write("\n", 1) != 1)
            qFatal("cannot write %s", qPrintable(path));
    }
}

} // namespace quarvel::test
