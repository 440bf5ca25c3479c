#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>

#include <unistd.h>

class QSocketNotifier;

namespace quarvel {

// Standard error, written without ever holding up the caller: a terminal stopped with
// Ctrl-S or a pipe that nobody drains must not stop the event loop, the lines or a stop
// signal. What the descriptor does not take at once waits, and goes when there is room
// (the event loop sees it), in order.
//
// The descriptor's file description is shared with whatever started the program (the
// shell, the terminal, the next program of a pipeline), so it is never made
// non-blocking: a pipe or a terminal is opened anew through /proc/self/fd as a
// description of our own that is; a socket gets non-blocking sends; a regular file never
// keeps a writer waiting. This keeps every write in the caller's thread, with no thread
// of our own to be left stuck in a write at exit.
//
// Notices are kept in order up to kKeptNotices; past that they are counted, and the
// count told ("N avisos omitidos") once room returns. The status line is only ever the
// newest one: a new status replaces the one that has not gone out yet. Callable from any
// thread. At destruction, what still waits gets one more try, never a wait.
class ErrorWriter
{
public:
    static constexpr qsizetype kKeptNotices = 100;

    // programName leads the writer's own notice of what it left out.
    explicit ErrorWriter(const QByteArray &programName, int descriptor = STDERR_FILENO);
    ~ErrorWriter();

    ErrorWriter(const ErrorWriter &) = delete;
    ErrorWriter &operator=(const ErrorWriter &) = delete;

    // Bytes that go out whole, after those already waiting.
    void notice(const QByteArray &bytes);
    // Bytes that go out after the waiting notices, unless a newer status replaces them first.
    void status(const QByteArray &bytes);

    // Qt's messages (qWarning, qCritical, Qt's own), from every thread, come here as
    // notices for as long as the writer lives.
    void takeQtMessages();

private:
    enum class Kind { OwnDescription, Socket, Direct, Gone };

    // With m_mutex held: as much as the descriptor takes now.
    void writeWaiting();
    // The bytes to go next, left where they are until some of them have gone.
    QByteArray *nextWaiting();
    // What the descriptor took now, or -1 when it refused the bytes for good.
    qsizetype writeNow(QByteArrayView bytes);
    void watchForRoom();
    void stopWatching();
    QByteArray omissionNotice() const;

    const QByteArray m_programName;
    int m_descriptor = STDERR_FILENO;
    Kind m_kind = Kind::Direct;
    // A description of our own that does not block, for a pipe or a terminal.
    int m_own = -1;

    QMutex m_mutex;
    // What is left of bytes partly written: once begun, they end first.
    QByteArray m_partial;
    QList<QByteArray> m_notices;
    QByteArray m_status;
    // The newest status given, drawn again after the writer's own notice.
    QByteArray m_lastStatus;
    qint64 m_omitted = 0;

    // Lives in the thread that made the writer, where the notifier is handled.
    QObject m_context;
    QPointer<QSocketNotifier> m_room;
    bool m_watchAsked = false;
    bool m_takesQtMessages = false;
};

} // namespace quarvel
