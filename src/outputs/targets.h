#pragma once

#include <QHostAddress>
#include <QString>

namespace quarvel {

// A serial port by the window's numbering, or by its device path when one is given.
struct SerialTarget
{
    qint16 number = 0;
    QString devicePath;
};

struct TcpTarget
{
    QHostAddress address;
    // 0 asks the system for a free port; the one it gives is announced at start.
    quint16 port = 0;
};

struct UdpTarget
{
    QString host;
    quint16 port = 0;
};

} // namespace quarvel
