// Settings strings: anything accepted prints back to a string that parses to the same
// settings and prints the same again; anything else is refused with SettingsInvalid.

#include "common/error.h"
#include "serial/linesettings.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    quarvel::LineSettings settings;
    try {
        settings = quarvel::LineSettings::parse(text);
    } catch (const quarvel::Error &error) {
        if (error.code() != quarvel::ErrorCode::SettingsInvalid)
            std::abort();
        return 0;
    }
    const QString printed = settings.toString();
    const quarvel::LineSettings again = quarvel::LineSettings::parse(printed);
    if (again.baudRate != settings.baudRate || again.toString() != printed || printed.compare(text, Qt::CaseInsensitive) != 0)
        std::abort();
    return 0;
}
