#include "wirelines.h"

#include <algorithm>

namespace quarvel::test {

QList<QByteArray> receivedLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    qsizetype from = 0;
    for (qsizetype end; (end = bytes.indexOf("\r\n", from)) >= 0; from = end + 2)
        lines.append(bytes.mid(from, end - from));
    if (from < bytes.size())
        lines.append(bytes.mid(from));
    return lines;
}

bool isSubsequence(const QList<QByteArray> &got, const QList<QByteArray> &sent)
{
    auto next = sent.begin();
    for (const QByteArray &line : got) {
        next = std::find(next, sent.end(), line);
        if (next == sent.end())
            return false;
        ++next;
    }
    return true;
}

} // namespace quarvel::test
