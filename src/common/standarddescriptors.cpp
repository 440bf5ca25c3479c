/*
 * Walks descriptors 0, 1 and 2 upward, puts /dev/null on each closed one and stops at the first
 * failure.
 */
#include "common/standarddescriptors.h"

#include "common/systemerror.h"

#include <QString>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quarvel {

QString openClosedStandardDescriptors()
{
    // Indexed by descriptor number: 2 gives "a saída de erro padrão".
    static constexpr std::array kNames{"a entrada padrão", "a saída padrão", "a saída de erro padrão"};
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(descriptor, F_GETFD) != -1)
            continue;
        int error = errno;
        // open() takes the lowest free number: this one, as those below it are open by now.
        if (error == EBADF && ::open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY) >= 0)
            continue;
        // EBADF only said the descriptor was closed; open() has failed since, and its errno is the
        // reason to tell.
        if (error == EBADF)
            error = errno;
        return QStringLiteral("Não foi possível abrir /dev/null para %1, que estava fechada: %2.")
            .arg(QString::fromUtf8(kNames[size_t(descriptor)]), systemErrorText(error));
    }
    return QString();
}

} // namespace quarvel
