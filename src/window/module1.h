#pragma once

#include <QByteArray>
#include <QObject>
#include <QtGlobal>

namespace quarvel {

// The state the handlers share beside the window's controls. The window owns it as a
// child named "Module1", so it is found by name like any part of the window.
class Module1 : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // How many stored lines the current replay cycle has still to show; the next line
    // is at position LineCursor - 1. Always 0 <= LineCursor <= the store's count.
    qint16 LineCursor = 0;
    // The bytes of the latest receive notification.
    QByteArray ReceivedText;
};

} // namespace quarvel
