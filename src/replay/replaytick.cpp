/*
 * Walks the store's lines by an index the caller owns, turns the end of a pass into a rewind, and
 * frames lines for sending.
 */
#include "replaytick.h"

#include "replay/linestore.h"

namespace quarvel {

std::optional<QByteArray> StoreCursor::next()
{
    if (m_lineCursor == 0)
        return std::nullopt;
    // Loading inserts at the front, so the first line loaded has the highest index: three lines
    // play as 2, 1, 0.
    --m_lineCursor;
    return m_store.at(m_lineCursor);
}

void StoreCursor::rewind()
{
    m_lineCursor = static_cast<qint16>(m_store.count());
}

qint64 StoreCursor::position() const
{
    return m_store.count() - m_lineCursor;
}

std::optional<qint64> StoreCursor::count() const
{
    return m_store.count();
}

std::optional<QByteArray> takeNextLine(LineSource &source)
{
    std::optional<QByteArray> line = source.next();
    if (!line)
        source.rewind();
    return line;
}

std::optional<QByteArray> takeNextLine(const LineStore &store, qint16 &lineCursor)
{
    // The cursor holds lineCursor by reference, so its step or rewind outlives this temporary.
    StoreCursor cursor(store, lineCursor);
    return takeNextLine(cursor);
}

QByteArray wireLine(QByteArrayView shown)
{
    QByteArray bytes;
    bytes.reserve(shown.size() + 2);
    bytes.append(shown).append("\r\n", 2);
    return bytes;
}

} // namespace quarvel
