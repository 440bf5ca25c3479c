#pragma once

#include "nmea/loglines.h"

#include <QByteArray>
#include <QList>

namespace quarvel {

// The lines of every replay file loaded so far. Each new line goes in at position 0
// and pushes the others up one place, so read from the highest position down to 0
// the store gives the lines in the order they were loaded. Positions are 16-bit
// signed on the window's side, which caps the store at 32,767 lines. The text of the
// lines, their breaks not counted, is capped too, at 256 MiB: the store is memory the
// program holds for as long as it runs.
//
// Lines are kept oldest first underneath, which makes "insert at the front" an
// append and every operation O(1) (amortised for the insert).
class LineStore : public LogLines
{
public:
    static constexpr int kCapacity = 32767;
    static constexpr qsizetype kTextCapacity = qsizetype(256) * 1024 * 1024;

    int count() const noexcept override { return int(m_oldestFirst.size()); }
    bool isFull() const noexcept { return count() >= kCapacity; }
    // The bytes of all stored lines.
    qsizetype textSize() const noexcept { return m_textSize; }
    bool hasRoomForText(qsizetype lineSize) const noexcept { return lineSize <= kTextCapacity - m_textSize; }

    // Puts a line at position 0. Returns false, storing nothing, when the store is full
    // or the line's text does not fit in what is left.
    bool insertFront(QByteArray line);

    // The line at a position, 0 <= position < count(); 0 is the newest line.
    const QByteArray &at(int position) const;
    // The line by load order, 0 being the first line loaded.
    const QByteArray &line(int index) const override { return m_oldestFirst.at(index); }

private:
    QList<QByteArray> m_oldestFirst;
    qsizetype m_textSize = 0;
};

} // namespace quarvel
