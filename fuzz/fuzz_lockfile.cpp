// A lock file's bytes, as another user may plant them: the holder read is what the bytes
// say, a pid of any width within the range of pids, and a program's name, when there is
// one, is short plain text taken from the bytes.

#include "serial/portlock.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<quarvel::LockOwner> owner = quarvel::parseLockFile(bytes);
    // Only the start of a file is ever read.
    const QByteArray read = bytes.first(std::min<qsizetype>(bytes.size(), 256)).toByteArray();

    // An independent reading of what the bytes say.
    qint64 expected = 0;
    if (read.size() == 4 && read.contains('\0')) {
        qint32 binary = 0;
        std::memcpy(&binary, read.constData(), sizeof binary);
        expected = binary;
    } else {
        static const QRegularExpression number(QStringLiteral("^[ \\t]*0*(\\d*)"));
        const QString digits = number.match(QString::fromLatin1(read)).captured(1);
        expected = digits.size() > 10 ? -1 : digits.toLongLong();
    }
    const bool names = expected > 0 && expected <= std::numeric_limits<qint32>::max();
    if (owner.has_value() != names || (owner && owner->pid != expected))
        std::abort();
    if (!owner)
        return 0;

    const QString &program = owner->program;
    if (program.size() > 32)
        std::abort();
    for (const QChar c : program) {
        if (c.unicode() <= ' ' || c.unicode() >= 0x7f)
            std::abort();
    }
    if (!program.isEmpty() && !read.contains(program.toLatin1()))
        std::abort();
    return 0;
}
