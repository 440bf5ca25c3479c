#include "linesplitter.h"

#include <utility>

namespace quarvel {

bool LineSplitter::emitLine(QByteArrayView tail, LineBreak lineBreak, const Sink &sink)
{
    QByteArray line;
    if (m_pending.isEmpty()) {
        line = tail.toByteArray();
    } else {
        m_pending.append(tail);
        line = std::exchange(m_pending, {});
        // A line that spanned pieces grew by doubling; keep only what it holds.
        line.squeeze();
    }
    return sink(std::move(line), lineBreak);
}

bool LineSplitter::feed(QByteArrayView piece, const Sink &sink)
{
    qsizetype start = 0;
    if (m_pendingCr && !piece.isEmpty()) {
        m_pendingCr = false;
        const bool crLf = piece.front() == '\n';
        if (crLf)
            start = 1;
        if (!emitLine({}, crLf ? LineBreak::CrLf : LineBreak::Cr, sink))
            return false;
    }

    const char *const data = piece.data();
    const qsizetype size = piece.size();
    for (qsizetype i = start; i < size; ++i) {
        const char c = data[i];
        if (c != '\n' && c != '\r')
            continue;
        const QByteArrayView text(data + start, i - start);
        if (c == '\n') {
            if (!emitLine(text, LineBreak::Lf, sink))
                return false;
        } else if (i + 1 == size) {
            // The LF that may complete this break is in the next piece.
            m_pending.append(text);
            m_pendingCr = true;
            return true;
        } else if (data[i + 1] == '\n') {
            ++i;
            if (!emitLine(text, LineBreak::CrLf, sink))
                return false;
        } else if (!emitLine(text, LineBreak::Cr, sink)) {
            return false;
        }
        start = i + 1;
    }
    m_pending.append(QByteArrayView(data + start, size - start));
    return true;
}

bool LineSplitter::finish(const Sink &sink)
{
    if (std::exchange(m_pendingCr, false))
        return emitLine({}, LineBreak::Cr, sink);
    if (m_pending.isEmpty())
        return true;
    return emitLine({}, LineBreak::None, sink);
}

} // namespace quarvel
