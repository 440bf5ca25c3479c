// A command-line argument's bytes: read as text and back, they are the same bytes, and
// bytes that are valid UTF-8 read as that very text.

#include "common/argumentbytes.h"

#include <QByteArray>
#include <QString>
#include <QUtf8StringView>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = quarvel::argumentText(bytes);
    if (quarvel::argumentBytes(text) != bytes)
        std::abort();
    if (QUtf8StringView(bytes).isValidUtf8()
        && (text != QString::fromUtf8(bytes) || quarvel::shownArgument(text) != text))
        std::abort();
    return 0;
}
