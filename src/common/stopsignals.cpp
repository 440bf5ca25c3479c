#include "common/stopsignals.h"

#include "common/error.h"
#include "common/systemerror.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace quarvel {

namespace {

constexpr std::array kStopSignals{SIGINT, SIGTERM, SIGHUP};

int g_pipe[2] = {-1, -1};

void onStopSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

StopSignals::StopSignals(QObject *parent)
    : QObject(parent)
{
    const auto unavailable = [](int error) {
        return Error(ErrorCode::StopSignalsUnavailable,
                     QStringLiteral("Não foi possível preparar os sinais de parada: %1.").arg(systemErrorText(error)));
    };
    if (::pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
        throw unavailable(errno);
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &StopSignals::drain);

    struct sigaction action{};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        if (::sigaction(signal, signal == SIGPIPE ? &ignore : &action, nullptr) != 0) {
            const int error = errno;
            closePipe();
            throw unavailable(error);
        }
    }
}

StopSignals::~StopSignals()
{
    // Made first and gone last, this goes when everything else of the program has been
    // let go (the links removed, the ports closed, their locks removed): a stop signal
    // that comes after has nothing left to stop, and is absorbed rather than cutting
    // the exit short.
    for (const int signal : kStopSignals)
        ::signal(signal, SIG_IGN);
    closePipe();
}

void StopSignals::closePipe()
{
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
