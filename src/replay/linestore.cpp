/*
 * Appends lines and translates positions, which count from the newest, into list indexes.
 */
#include "linestore.h"

#include <utility>

namespace quarvel {

bool LineStore::insertFront(QByteArray line)
{
    if (isFull() || !hasRoomForText(line.size()))
        return false;
    // Counted before the move, which may leave line empty.
    m_textSize += line.size();
    m_oldestFirst.append(std::move(line));
    return true;
}

const QByteArray &LineStore::at(int position) const
{
    Q_ASSERT(position >= 0 && position < count());
    return m_oldestFirst.at(count() - 1 - position);
}

} // namespace quarvel
