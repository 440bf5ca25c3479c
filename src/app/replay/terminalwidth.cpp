#include "terminalwidth.h"

#include <csignal>
#include <sys/ioctl.h>

namespace quarvel {

namespace {

// A terminal that tells no size (a serial console) is taken as the usual 80 columns.
constexpr int kUnknownColumns = 80;

volatile std::sig_atomic_t g_resized = 0;

void onResize(int)
{
    g_resized = 1;
}

} // namespace

TerminalWidth::TerminalWidth(int descriptor)
    : m_descriptor(descriptor)
{
    struct sigaction action{};
    action.sa_handler = onResize;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    m_watched = ::sigaction(SIGWINCH, &action, nullptr) == 0;
    read();
}

TerminalWidth::~TerminalWidth()
{
    if (m_watched)
        ::signal(SIGWINCH, SIG_DFL);
}

int TerminalWidth::columns()
{
    if (!m_watched || g_resized != 0)
        read();
    return m_columns;
}

void TerminalWidth::read()
{
    // Cleared before the size is read: a resize during the read is read again next time.
    g_resized = 0;
    winsize size{};
    m_columns = ::ioctl(m_descriptor, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : kUnknownColumns;
}

} // namespace quarvel
