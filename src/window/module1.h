#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace quarvel {

// The state the handlers share beside the window's controls.
struct Module1
{
    // How many stored lines the current replay cycle has still to show; the next line
    // is at position LineCursor - 1. Always 0 <= LineCursor <= the store's count.
    qint16 LineCursor = 0;
    // The bytes of the latest receive notification.
    QByteArray ReceivedText;
};

} // namespace quarvel
