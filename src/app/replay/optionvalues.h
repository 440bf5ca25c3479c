#pragma once

#include <QString>

#include <optional>

namespace quarvel {

// How quarvel-replay's options read their values: counts, "HOST:PORT", and when two
// hosts the user wrote are one.

// A plain decimal number, nothing around it; nothing for anything else or for a
// number past maximum.
std::optional<qint64> parseCount(const QString &text, qint64 maximum);

// "HOST:PORT", "[v6 address]:PORT"; with hostOptional, "PORT" alone too.
struct HostAndPort
{
    QString host;
    qint64 port = 0;
};

std::optional<HostAndPort> splitHostAndPort(const QString &text, bool hostOptional);

// One host, as the user may write it twice: an address in any of its forms ("::1",
// "0:0::1"), a name in any case. A name and its address are not looked up.
bool sameHost(const QString &one, const QString &other);

} // namespace quarvel
