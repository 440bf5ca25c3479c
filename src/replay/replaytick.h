#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace quarvel {

class LineStore;

// The two greens of the activity indicator: 0x00BBGGRR colours (red in the low byte)
// written in decimal. 222222 is red 14, green 100, blue 3; 777777 is red 49, green 222,
// blue 11.
inline constexpr int kIndicatorDark = 222222;
inline constexpr int kIndicatorBright = 777777;

// One step of the replay cycle. While lines of the cycle remain, returns the next one
// (the line at lineCursor - 1) and counts it off. Once the cycle has shown every line
// it returns nothing and rewinds lineCursor to the store's count: that wrap tick
// re-sends the line already on show. Constant time whatever the store's size.
std::optional<QByteArray> takeNextLine(const LineStore &store, qint16 &lineCursor);

// The indicator's next colour: dark becomes bright, anything else dark.
constexpr int toggledIndicator(int fill)
{
    return fill == kIndicatorDark ? kIndicatorBright : kIndicatorDark;
}

// A line as it goes on the wire: its bytes, then CR LF, nothing else.
QByteArray wireLine(QByteArrayView shown);

} // namespace quarvel
