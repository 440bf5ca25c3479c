#pragma once

#include <QByteArray>
#include <QList>

namespace quarvel {

// The lines of every replay file loaded so far. Each new line goes in at position 0
// and pushes the others up one place, so read from the highest position down to 0
// the store gives the lines in the order they were loaded. Positions are 16-bit
// signed on the window's side, which caps the store at 32,767 lines.
//
// Lines are kept oldest first underneath, which makes "insert at the front" an
// append and every operation O(1) (amortised for the insert).
class LineStore
{
public:
    static constexpr int kCapacity = 32767;

    int count() const noexcept { return int(m_oldestFirst.size()); }
    bool isFull() const noexcept { return count() >= kCapacity; }

    // Puts a line at position 0. Returns false, storing nothing, once the store is full.
    bool insertFront(QByteArray line);

    // The line at a position, 0 <= position < count(); 0 is the newest line.
    const QByteArray &at(int position) const;

private:
    QList<QByteArray> m_oldestFirst;
};

} // namespace quarvel
