#include "replaytick.h"

#include "replay/linestore.h"

namespace quarvel {

std::optional<QByteArray> takeNextLine(const LineStore &store, qint16 &lineCursor)
{
    if (lineCursor > 0) {
        --lineCursor;
        return store.at(lineCursor);
    }
    lineCursor = static_cast<qint16>(store.count());
    return std::nullopt;
}

QByteArray wireLine(QByteArrayView shown)
{
    QByteArray bytes;
    bytes.reserve(shown.size() + 2);
    bytes.append(shown).append("\r\n", 2);
    return bytes;
}

} // namespace quarvel
