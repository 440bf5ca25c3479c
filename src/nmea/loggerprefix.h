#pragma once

#include <QByteArrayView>

#include <optional>

namespace quarvel {

// The time a logger wrote before each sentence, then one space or tab: Unix seconds with
// optional decimals ("1700000000.123 $GPRMC,..."), or ISO 8601 with an optional fraction
// and zone ("2023-11-14T22:13:20.123Z $GPRMC,...", "...20+01:00\t$GPRMC,..."; UTC
// without a zone). Only before what starts a sentence or a tag block: "$", "!" or "\".
struct LoggerPrefix
{
    enum class Kind { Unix, Iso };

    Kind kind = Kind::Unix;
    // Its length with the space or tab after it.
    qsizetype length = 0;
    qint64 unixMs = 0;
};

std::optional<LoggerPrefix> loggerPrefix(QByteArrayView line);

} // namespace quarvel
