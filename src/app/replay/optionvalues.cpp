/*
 * Splits and checks option values without reporting anything itself: a value that does not fit
 * comes back as nullopt, and the port of a pair passes the same digit check as a plain count.
 */
#include "optionvalues.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace quarvel {

std::optional<qint64> parseCount(const QString &text, qint64 maximum)
{
    static const QRegularExpression kDigits(QStringLiteral("^[0-9]{1,12}$"));
    // Twelve digits at most fit a qint64 with room to spare, so the conversion cannot overflow.
    if (!kDigits.match(text).hasMatch())
        return std::nullopt;
    const qint64 value = text.toLongLong();
    if (value > maximum)
        return std::nullopt;
    return value;
}

std::optional<HostAndPort> splitHostAndPort(const QString &text, bool hostOptional)
{
    QString host;
    QString port;
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(QStringLiteral("]:"));
        if (close < 0)
            return std::nullopt;
        host = text.mid(1, close - 1);
        port = text.mid(close + 2);
    } else if (const qsizetype colons = text.count(u':'); colons == 0) {
        if (!hostOptional)
            return std::nullopt;
        port = text;
    } else if (colons == 1) {
        const qsizetype colon = text.indexOf(u':');
        host = text.left(colon);
        port = text.mid(colon + 1);
        if (host.isEmpty())
            return std::nullopt;
    } else {
        // Without brackets, several colons leave unclear where the port starts: "::1:80" is
        // refused, "[::1]:80" gives "::1" and 80.
        return std::nullopt;
    }
    const std::optional<qint64> number = parseCount(port, 65535);
    if (!number)
        return std::nullopt;
    return HostAndPort{host, *number};
}

bool sameHost(const QString &one, const QString &other)
{
    const QHostAddress oneAddress(one);
    const QHostAddress otherAddress(other);
    if (!oneAddress.isNull() || !otherAddress.isNull())
        return oneAddress.isEqual(otherAddress, QHostAddress::ConvertV4MappedToIPv4);
    return one.compare(other, Qt::CaseInsensitive) == 0;
}

} // namespace quarvel
