#pragma once

#include <QColor>

namespace quarvel {

// Colours are 24-bit integers laid out 0x00BBGGRR: red in the low byte.
inline QColor fromBgr(int bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

} // namespace quarvel
