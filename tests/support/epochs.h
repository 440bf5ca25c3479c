#pragma once

#include "nmea/logclock.h"

#include <QString>
#include <QStringList>

namespace quarvel::test {

// A log clock's epochs as a test's row spells them: "first+count@offset", one after
// the other.
inline QString epochsText(const LogClock &clock)
{
    QStringList parts;
    for (const Epoch &epoch : clock.epochs)
        parts << QStringLiteral("%1+%2@%3").arg(epoch.firstLine).arg(epoch.lineCount).arg(epoch.offset.count());
    return parts.join(u' ');
}

} // namespace quarvel::test
