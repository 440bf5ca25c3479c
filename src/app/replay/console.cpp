#include "console.h"

#include "app/replay/statusline.h"
#include "app/replay/terminalwidth.h"
#include "common/error.h"
#include "common/errorwriter.h"
#include "common/systemerror.h"
#include "serial/platform.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarvel {

namespace {

constexpr char kProgramName[] = "quarvel-replay: ";
// Back to the start of the line and clear it.
constexpr char kClearLine[] = "\r\033[K";

} // namespace

Console::Console(bool copyReceived, ErrorWriter &errors)
    : m_errors(errors)
    , m_copyReceived(copyReceived)
    , m_statusShown(::isatty(STDERR_FILENO) == 1)
    , m_sharesTerminal(m_statusShown && ::isatty(STDOUT_FILENO) == 1)
{
    if (m_statusShown)
        m_width = std::make_unique<TerminalWidth>(STDERR_FILENO);
    // Standard output's file description is shared with whatever started the program (a
    // shell, the next program in a pipeline, standard error after 2>&1): it is never made
    // non-blocking. A socket is written with a non-blocking send instead; a pipe or a
    // terminal (stopped with Ctrl-S, it would hold every write) is opened anew, a
    // description of our own.
    struct stat output{};
    if (copyReceived && ::fstat(STDOUT_FILENO, &output) == 0) {
        if (S_ISSOCK(output.st_mode))
            m_outputIsSocket = true;
        else if (S_ISFIFO(output.st_mode) || S_ISCHR(output.st_mode))
            m_ownOutput = ::open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }
    if (m_outputIsSocket || m_ownOutput >= 0) {
        m_outputWritable = std::make_unique<QSocketNotifier>(m_outputIsSocket ? STDOUT_FILENO : m_ownOutput,
                                                             QSocketNotifier::Write);
        m_outputWritable->setEnabled(false);
        QObject::connect(m_outputWritable.get(), &QSocketNotifier::activated, m_outputWritable.get(),
                         [this] { writeOutput(); });
    }
}

Console::~Console()
{
    // What the reader still has room for; the program stops at once, not when it reads.
    if (m_outputWritable && m_copyReceived)
        writeOutput();
    if (m_statusShown && !m_status.isEmpty())
        m_errors.status(kClearLine);
    if (m_ownOutput >= 0)
        ::close(m_ownOutput);
}

void Console::copyReceived(const QByteArray &bytes)
{
    if (!m_copyReceived || bytes.isEmpty())
        return;
    // On the same terminal, what the devices send takes the status line's row; the
    // status line comes back once their text has ended its line.
    if (m_sharesTerminal && m_receivedLineEnded && !m_status.isEmpty())
        m_errors.status(kClearLine);
    if (m_sharesTerminal)
        m_receivedLineEnded = bytes.endsWith('\n');
    if (!m_outputWritable) {
        const platform::WriteResult result = platform::writeSome(STDOUT_FILENO, bytes);
        if (result.written < bytes.size())
            stopCopying(result.error);
        else
            drawStatus();
        return;
    }
    if (m_outputPending.size() + bytes.size() > kOutputBacklog) {
        if (!m_outputLossTold) {
            m_outputLossTold = true;
            message(QStringLiteral("Quem lê a saída padrão não acompanha o que os dispositivos enviam: "
                                   "uma parte foi descartada."));
        }
        return;
    }
    m_outputPending += bytes;
    writeOutput();
}

void Console::writeOutput()
{
    const platform::WriteResult result = m_outputIsSocket ? platform::sendSome(STDOUT_FILENO, m_outputPending)
                                                          : platform::writeSome(m_ownOutput, m_outputPending);
    m_outputPending.remove(0, result.written);
    if (result.error != 0) {
        m_outputPending.clear();
        stopCopying(result.error);
    }
    m_outputWritable->setEnabled(!m_outputPending.isEmpty());
}

void Console::stopCopying(int error)
{
    // Whoever read standard output has gone (a closed pipe), or it takes nothing more (a
    // full disk): stop copying, say why once.
    m_copyReceived = false;
    if (error == EPIPE || error == ECONNRESET || error == 0) {
        message(QStringLiteral("A saída padrão foi fechada; o que os dispositivos enviam não será mais copiado."));
        return;
    }
    message(QStringLiteral("Não foi possível escrever na saída padrão: %1; o que os dispositivos enviam não "
                           "será mais copiado.")
                .arg(systemErrorText(error)));
}

void Console::message(const QString &text)
{
    QByteArray bytes;
    if (m_statusShown && !m_status.isEmpty() && m_receivedLineEnded)
        bytes += kClearLine;
    else if (!m_receivedLineEnded)
        bytes += '\n';
    m_receivedLineEnded = true;
    // The shared core words its texts to follow "Erro N: " in the window's boxes; here
    // each one stands alone, a sentence of its own.
    bytes += kProgramName + sentenceOf(text).toLocal8Bit() + '\n';
    m_errors.notice(bytes);
    drawStatus();
}

void Console::setStatus(const QString &text)
{
    if (!m_statusShown)
        return;
    // One row only, its last column left free: a line that wrapped could not be
    // rewritten in place.
    const QString shown = fitStatusLine(text, m_width->columns() - 1);
    m_status = shown.toLocal8Bit();
    drawStatus();
}

void Console::drawStatus()
{
    if (m_statusShown && !m_status.isEmpty() && m_receivedLineEnded)
        m_errors.status(kClearLine + m_status);
}

} // namespace quarvel
