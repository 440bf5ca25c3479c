#include "portnumber.h"

#include "error.h"

#include <QString>

#include <limits>

namespace quarvel {

qint16 parsePortNumber(const QString &text)
{
    const QStringView number = QStringView(text).trimmed();
    const auto refuse = [&] {
        return Error(ErrorCode::PortNumberInvalid,
                     number.isEmpty() ? QStringLiteral("Nenhum número de porta foi digitado.")
                                      : QStringLiteral("“%1” não é um número de porta.").arg(number.toString()));
    };

    qsizetype i = 0;
    const bool negative = !number.isEmpty() && number.front() == u'-';
    if (!number.isEmpty() && (number.front() == u'-' || number.front() == u'+'))
        ++i;
    if (i == number.size())
        throw refuse();

    // Accumulate as a negative value so -32768 fits, and stop as soon as it leaves the range.
    const int limit = negative ? std::numeric_limits<qint16>::min() : -std::numeric_limits<qint16>::max();
    int value = 0;
    for (; i < number.size(); ++i) {
        const QChar c = number[i];
        if (c < u'0' || c > u'9')
            throw refuse();
        value = value * 10 - (c.unicode() - u'0');
        if (value < limit)
            throw refuse();
    }
    return static_cast<qint16>(negative ? value : -value);
}

} // namespace quarvel
