#pragma once

#include <QByteArray>
#include <QFile>

namespace quarvel::test {

// The resident set of a process in KiB, as /proc says it; -1 where it cannot be read.
// Without a pid, this process.
inline long rssKiB(qint64 pid = 0)
{
    QFile status(pid ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace quarvel::test
