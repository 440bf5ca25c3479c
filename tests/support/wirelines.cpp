/*
 * Turns lists of lines into wire bytes and back, and makes and compares such lists, so a test can
 * hold what a device received against what was sent.
 */
#include "wirelines.h"

#include <algorithm>

namespace quarvel::test {

QByteArray wireBytes(const QList<QByteArray> &lines)
{
    QByteArray bytes;
    for (const QByteArray &line : lines)
        bytes += line + "\r\n";
    return bytes;
}

QList<QByteArray> receivedLines(const QByteArray &bytes, TornEnd tornEnd)
{
    QList<QByteArray> lines;
    qsizetype from = 0;
    // Goes on after both bytes of the CR LF: "A\r\nB" gives "A" and leaves from at 3, where the
    // torn "B" begins.
    for (qsizetype end; (end = bytes.indexOf("\r\n", from)) >= 0; from = end + 2)
        lines.append(bytes.mid(from, end - from));
    if (from < bytes.size() && tornEnd == TornEnd::Shown)
        lines.append(bytes.mid(from));
    return lines;
}

QList<QByteArray> numberedLines(int count, int length)
{
    QList<QByteArray> lines;
    for (int i = 0; i < count; ++i)
        lines.append(("$SEQ," + QByteArray::number(i).rightJustified(5, '0') + ',').leftJustified(length, 'x'));
    return lines;
}

bool isSubsequence(const QList<QByteArray> &got, const QList<QByteArray> &sent)
{
    auto next = sent.begin();
    for (const QByteArray &line : got) {
        next = std::find(next, sent.end(), line);
        if (next == sent.end())
            return false;
        // Past the match, so a line received twice needs two sent copies.
        ++next;
    }
    return true;
}

} // namespace quarvel::test
