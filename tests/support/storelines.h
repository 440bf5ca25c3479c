#pragma once

#include "replay/linestore.h"

#include <QByteArray>
#include <QList>
#include <QTest>

namespace quarvel::test {

// The store's lines from position 0 up: the newest first.
inline QList<QByteArray> positions(const LineStore &store)
{
    QList<QByteArray> lines;
    for (int p = 0; p < store.count(); ++p)
        lines.append(store.at(p));
    return lines;
}

// Puts the lines into the store in their order, each as the store's newest.
inline void insertLines(LineStore &store, const QList<QByteArray> &lines)
{
    for (const QByteArray &line : lines)
        QVERIFY(store.insertFront(line));
}

} // namespace quarvel::test
