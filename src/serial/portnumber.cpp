/*
 * Turns typed text into a 16-bit port number in two steps, a check of the characters and then Qt's
 * conversion, so that each kind of failure gets its own message.
 */
#include "portnumber.h"

#include "common/error.h"
#include "common/numbertext.h"

#include <QString>

#include <algorithm>
#include <limits>

namespace quarvel {

qint16 parsePortNumber(const QString &text)
{
    const QStringView number = QStringView(text).trimmed();
    const auto refuse = [&] {
        return Error(ErrorCode::PortNumberInvalid,
                     number.isEmpty() ? QStringLiteral("Nenhum número de porta foi informado.")
                                      : QStringLiteral("“%1” não é um número de porta.").arg(number.toString()));
    };

    // Decimal digits only, with an optional sign: "0x10", "1e2", "1.5" and anything
    // outside 16 bits are refused. toShort() alone would read "1" and a NUL as 1.
    const QStringView digits = number.startsWith(u'+') || number.startsWith(u'-') ? number.sliced(1) : number;
    // Empty digits pass this check, so "" and a lone "+" or "-" get as far as the conversion.
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        throw refuse();
    bool ok = false;
    const qint16 value = number.toShort(&ok);
    // With only digits left, a failed conversion can only mean a value out of range, such as 32768
    // or -32769.
    if (!ok && !digits.isEmpty()) {
        throw Error(ErrorCode::PortNumberInvalid,
                    QStringLiteral("O número de porta %1 está fora do intervalo de %2 a %3.")
                        .arg(number.toString(), countText(std::numeric_limits<qint16>::min()),
                             countText(std::numeric_limits<qint16>::max())));
    }
    // What still fails here has no digits: nothing typed, or a sign alone.
    if (!ok)
        throw refuse();
    return value;
}

} // namespace quarvel
