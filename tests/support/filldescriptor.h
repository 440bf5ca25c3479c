#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <fcntl.h>
#include <unistd.h>

namespace quarvel::test {

// Fills what a descriptor leads to (a pipe, a terminal's line) to the last byte, through
// a description of the test's own that does not block, whatever the descriptor's own
// flags; how many bytes that took, or -1.
inline qsizetype fillDescriptor(int descriptor)
{
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(descriptor);
    const int own = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own < 0)
        return -1;
    const QByteArray filler(512, 'x');
    qsizetype filled = 0;
    for (;;) {
        const ssize_t n = ::write(own, filler.constData(), size_t(filler.size()));
        if (n <= 0)
            break;
        filled += n;
    }
    ::close(own);
    return filled;
}

} // namespace quarvel::test
