#pragma once

#include <QString>

class QHostAddress;

namespace quarvel {

// "address:port" as the user reads and writes it: an IPv6 address in brackets
// ("[::1]:10110"), an IPv4 address carried in IPv6 (::ffff:127.0.0.1) as the IPv4
// address it is.
QString endpointText(const QHostAddress &address, quint16 port);
// The same for a host as the user named it: an address as above, a name as it is.
QString endpointText(const QString &host, quint16 port);

} // namespace quarvel
