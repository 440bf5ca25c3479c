/*
 * Carries a stop signal from its handler to the event loop through a pipe. The handler's byte
 * makes the read end readable, the notifier then calls drain(), and that emits stopRequested once
 * for however many bytes were waiting.
 */
#include "stopsignals.h"

#include "error.h"
#include "systemerror.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace quarvel {

namespace {

constexpr std::array kStopSignals{SIGINT, SIGTERM, SIGHUP};

// Global because a signal handler is given no object to work on.
int g_pipe[2] = {-1, -1};

void onStopSignal(int)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

StopSignals::StopSignals(QObject *parent)
    : QObject(parent)
{
    // Non-blocking, so a full pipe cannot stall the handler and drain()'s loop ends once the pipe
    // is empty.
    if (::pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        throw Error(ErrorCode::StopSignalsUnavailable,
                    QStringLiteral("Não foi possível preparar os sinais de parada: %1.").arg(systemErrorText(errno)));
    }
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &StopSignals::drain);

    struct sigaction action{};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kStopSignals)
        ::sigaction(signal, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
}

StopSignals::~StopSignals()
{
    // The handler is detached before the descriptors it writes to are closed.
    for (const int signal : kStopSignals)
        ::signal(signal, SIG_DFL);
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void StopSignals::drain()
{
    char bytes[16];
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    emit stopRequested();
}

} // namespace quarvel
