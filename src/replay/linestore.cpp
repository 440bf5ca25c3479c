#include "linestore.h"

#include <utility>

namespace quarvel {

bool LineStore::insertFront(QByteArray line)
{
    if (isFull())
        return false;
    m_oldestFirst.append(std::move(line));
    return true;
}

const QByteArray &LineStore::at(int position) const
{
    Q_ASSERT(position >= 0 && position < count());
    return m_oldestFirst.at(count() - 1 - position);
}

} // namespace quarvel
