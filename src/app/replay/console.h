#pragma once

#include "replay/replayreport.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QSocketNotifier;

namespace quarvel {
class ErrorWriter;
}

namespace quarvel {

class TerminalWidth;

// Standard output carries the bytes the devices send back, exactly; standard error the
// program's messages and, on a terminal only, one status line rewritten in place, both
// through the writer that never waits.
//
// A pipe, a terminal or a socket on standard output is written without waiting: a reader
// there that stalls must not stall the replay. What it has not taken waits, up to kOutputBacklog;
// past that, what the devices send is left out, and the user told once.
class Console : public ReplayReport
{
public:
    static constexpr qsizetype kOutputBacklog = 1024 * 1024;

    Console(bool copyReceived, ErrorWriter &errors);
    ~Console() override;

    Console(const Console &) = delete;
    Console &operator=(const Console &) = delete;

    void copyReceived(const QByteArray &bytes) override;
    // "quarvel-replay: text", on a line of its own; the status line comes back under it.
    void message(const QString &text) override;
    // Standard error is a terminal, so a status line is shown.
    bool showsStatus() const override { return m_statusShown; }
    void setStatus(const QString &text) override;

private:
    void writeOutput();
    // error: why the last write failed, 0 when the reader simply took nothing more.
    void stopCopying(int error);
    void drawStatus();

    ErrorWriter &m_errors;
    bool m_copyReceived = true;
    const bool m_statusShown = false;
    // Set when the status line is shown: the columns it may take.
    std::unique_ptr<TerminalWidth> m_width;
    // Standard output is that same terminal.
    const bool m_sharesTerminal = false;
    // Whether the devices' text on the shared terminal ended its line last time.
    bool m_receivedLineEnded = true;
    QByteArray m_status;
    // Standard output is a socket, written without waiting.
    bool m_outputIsSocket = false;
    // Standard output is a pipe or a terminal: the same one, opened anew without waiting.
    int m_ownOutput = -1;
    // Set for a pipe, a terminal or a socket on standard output: room there for what waits.
    std::unique_ptr<QSocketNotifier> m_outputWritable;
    QByteArray m_outputPending;
    bool m_outputLossTold = false;
};

} // namespace quarvel
