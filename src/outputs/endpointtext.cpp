/*
 * Turns an address and port into text; the host overload parses its string and hands a literal
 * address to the other overload, so both spell it alike.
 */
#include "endpointtext.h"

#include <QHostAddress>

#include <utility>

namespace quarvel {

QString endpointText(const QHostAddress &address, quint16 port)
{
    // Qt takes "::" for an IPv4 address too; only ::ffff:0:0/96 carries one.
    static const std::pair<QHostAddress, int> kMapped = QHostAddress::parseSubnet(QStringLiteral("::ffff:0:0/96"));
    // Has to come before the plain IPv6 case, which would put a carried IPv4 address in brackets.
    if (address.protocol() == QAbstractSocket::IPv6Protocol && address.isInSubnet(kMapped))
        return QStringLiteral("%1:%2").arg(QHostAddress(address.toIPv4Address()).toString()).arg(port);
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        return QStringLiteral("[%1]:%2").arg(address.toString()).arg(port);
    return QStringLiteral("%1:%2").arg(address.toString()).arg(port);
}

QString endpointText(const QString &host, quint16 port)
{
    // Parsing only, no lookup: a name leaves the address null.
    const QHostAddress address(host);
    return address.isNull() ? QStringLiteral("%1:%2").arg(host).arg(port) : endpointText(address, port);
}

} // namespace quarvel
