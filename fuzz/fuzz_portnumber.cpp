// The port-number text: a number accepted is what the text says, and a text refused is
// not a plain decimal within -32768..32767.

#include "common/error.h"
#include "serial/portnumber.h"

#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    // An independent reading of what the text says.
    static const QRegularExpression plain(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    bool fits = false;
    const qlonglong expected = trimmed.toLongLong(&fits);
    const bool valid = plain.match(trimmed).hasMatch() && fits && expected >= -32768 && expected <= 32767;

    try {
        const qint16 number = quarvel::parsePortNumber(text);
        if (!valid || number != expected)
            std::abort();
    } catch (const quarvel::Error &error) {
        if (valid || error.code() != quarvel::ErrorCode::PortNumberInvalid)
            std::abort();
    }
    return 0;
}
