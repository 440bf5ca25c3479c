#include "linesplitter.h"

#include <cstring>
#include <utility>

namespace quarvel {

namespace {

// The first byte c at or after from, or end; memchr, because a replay file may be
// hundreds of megabytes that the window waits for.
const char *find(const char *from, const char *end, char c)
{
    const void *found = std::memchr(from, c, size_t(end - from));
    return found ? static_cast<const char *>(found) : end;
}

} // namespace

bool LineSplitter::fits(qsizetype length)
{
    if (m_pending.size() <= m_maxLineLength - length)
        return true;
    m_lineTooLong = true;
    return false;
}

bool LineSplitter::emitLine(QByteArrayView tail, const Sink &sink)
{
    if (!fits(tail.size()))
        return false;
    QByteArray line;
    if (m_pending.isEmpty()) {
        line = tail.toByteArray();
    } else {
        m_pending.append(tail);
        line = std::exchange(m_pending, {});
        // A line that spanned pieces grew by doubling; keep only what it holds.
        line.squeeze();
    }
    return sink(std::move(line));
}

bool LineSplitter::feed(QByteArrayView piece, const Sink &sink)
{
    if (m_lineTooLong)
        return false;
    if (piece.isEmpty())
        return true;
    const char *const data = piece.data();
    const char *const end = data + piece.size();
    const char *start = data;
    if (m_pendingCr) {
        m_pendingCr = false;
        if (piece.front() == '\n')
            ++start;
        if (!emitLine({}, sink))
            return false;
    }

    // The next CR and the next LF, each looked for again only once passed, so a file
    // without one of them is not searched over and over for it.
    const char *cr = find(start, end, '\r');
    const char *lf = find(start, end, '\n');
    while (cr != end || lf != end) {
        const char *const brk = cr < lf ? cr : lf;
        const QByteArrayView text(start, brk - start);
        if (*brk == '\r' && brk + 1 == end) {
            // The LF that may complete this break is in the next piece.
            if (!fits(text.size()))
                return false;
            m_pending.append(text);
            m_pendingCr = true;
            return true;
        }
        // CR LF is one break; a CR or an LF alone is one too.
        start = brk + (*brk == '\r' && brk[1] == '\n' ? 2 : 1);
        if (!emitLine(text, sink))
            return false;
        if (cr < start)
            cr = find(start, end, '\r');
        if (lf < start)
            lf = find(start, end, '\n');
    }
    const QByteArrayView rest(start, end - start);
    if (!fits(rest.size()))
        return false;
    m_pending.append(rest);
    return true;
}

bool LineSplitter::finish(const Sink &sink)
{
    if (m_lineTooLong)
        return false;
    // A CR at the very end ended a line, empty or not.
    if (!m_pendingCr && m_pending.isEmpty())
        return true;
    return emitLine({}, sink);
}

} // namespace quarvel
