#pragma once

#include "replay/linestore.h"

#include <QByteArray>
#include <QList>

namespace quarvel::test {

// The store's lines from position 0 up: the newest first.
inline QList<QByteArray> positions(const LineStore &store)
{
    QList<QByteArray> lines;
    for (int p = 0; p < store.count(); ++p)
        lines.append(store.at(p));
    return lines;
}

} // namespace quarvel::test
