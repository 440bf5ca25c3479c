#include "common/errorwriter.h"

#include "common/numbertext.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMutexLocker>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <utility>

namespace quarvel {

namespace {

constexpr char kClearLine[] = "\r\033[K";

QBasicMutex g_handlerMutex;
ErrorWriter *g_writer = nullptr;
QtMessageHandler g_previousHandler = nullptr;

// Set while this thread is inside the writer or the message handler: a message Qt
// raises from in there (a notifier it refuses) is dropped, not fed back into the
// writer, whose lock this thread already holds.
thread_local bool t_busy = false;

class BusyScope
{
public:
    BusyScope()
        : m_was(std::exchange(t_busy, true))
    {
    }
    ~BusyScope() { t_busy = m_was; }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    const bool m_was;
};

void toErrorWriter(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (t_busy)
        return;
    const BusyScope busy;
    const QByteArray bytes = qFormatLogMessage(type, context, message).toLocal8Bit() + '\n';
    const QMutexLocker lock(&g_handlerMutex);
    if (g_writer)
        g_writer->notice(bytes);
}

} // namespace

ErrorWriter::ErrorWriter(const QByteArray &programName, int descriptor)
    : m_programName(programName)
    , m_descriptor(descriptor)
{
    struct stat target{};
    if (::fstat(descriptor, &target) != 0) {
        m_kind = Kind::Gone;
    } else if (S_ISSOCK(target.st_mode)) {
        m_kind = Kind::Socket;
    } else if (S_ISREG(target.st_mode) || S_ISBLK(target.st_mode)) {
        // A file is written where the shared offset stands (O_APPEND kept); a new
        // description would start at its beginning.
        m_kind = Kind::Direct;
    } else {
        // A pipe with no reader left (ENXIO), or one that cannot be opened anew: nothing
        // can be written there without risking a wait, so nothing is.
        const QByteArray path = "/proc/self/fd/" + QByteArray::number(descriptor);
        m_own = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        m_kind = m_own >= 0 ? Kind::OwnDescription : Kind::Gone;
    }
}

ErrorWriter::~ErrorWriter()
{
    if (m_takesQtMessages) {
        const QMutexLocker lock(&g_handlerMutex);
        qInstallMessageHandler(g_previousHandler);
        g_writer = nullptr;
    }
    {
        const BusyScope busy;
        const QMutexLocker lock(&m_mutex);
        writeWaiting();
        if (m_room) {
            m_room->setEnabled(false);
            m_room->deleteLater();
        }
    }
    if (m_own >= 0)
        ::close(m_own);
}

void ErrorWriter::takeQtMessages()
{
    const QMutexLocker lock(&g_handlerMutex);
    g_writer = this;
    g_previousHandler = qInstallMessageHandler(toErrorWriter);
    m_takesQtMessages = true;
}

void ErrorWriter::notice(const QByteArray &bytes)
{
    // No bytes would never count as begun, and would stand first for good.
    if (bytes.isEmpty())
        return;
    const BusyScope busy;
    const QMutexLocker lock(&m_mutex);
    // Room that came without the event loop seeing it (a thread without one) counts.
    writeWaiting();
    if (m_notices.size() >= kKeptNotices) {
        ++m_omitted;
        return;
    }
    if (m_omitted > 0) {
        m_notices.append(omissionNotice());
        m_omitted = 0;
    }
    m_notices.append(bytes);
    writeWaiting();
}

void ErrorWriter::status(const QByteArray &bytes)
{
    const BusyScope busy;
    const QMutexLocker lock(&m_mutex);
    m_status = bytes;
    m_lastStatus = bytes;
    writeWaiting();
}

QByteArray ErrorWriter::omissionNotice() const
{
    const QString text = m_omitted == 1 ? QStringLiteral("1 aviso omitido: a saída de erro padrão não tinha espaço.")
                                        : QStringLiteral("%1 avisos omitidos: a saída de erro padrão não tinha espaço.")
                                              .arg(countText(m_omitted));
    return (m_lastStatus.isEmpty() ? QByteArray() : QByteArray(kClearLine)) + m_programName + ": " + text.toLocal8Bit()
        + '\n';
}

qsizetype ErrorWriter::writeNow(QByteArrayView bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const char *data = bytes.data() + written;
        const size_t size = size_t(bytes.size() - written);
        ssize_t n = -1;
        switch (m_kind) {
        case Kind::Socket:
            n = ::send(m_descriptor, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
            break;
        case Kind::OwnDescription:
            n = ::write(m_own, data, size);
            break;
        case Kind::Direct:
            n = ::write(m_descriptor, data, size);
            break;
        case Kind::Gone:
            return -1;
        }
        if (n > 0) {
            written += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return written;
        // Refused for good (the reader gone, a full disk): these bytes are lost.
        return -1;
    }
    return written;
}

QByteArray *ErrorWriter::nextWaiting()
{
    if (!m_partial.isEmpty())
        return &m_partial;
    if (m_notices.isEmpty() && m_omitted > 0) {
        m_notices.append(omissionNotice());
        m_omitted = 0;
        // The notice takes the status line's row: the line comes back under it.
        if (m_status.isEmpty())
            m_status = m_lastStatus;
    }
    if (!m_notices.isEmpty())
        return &m_notices.first();
    if (!m_status.isEmpty())
        return &m_status;
    return nullptr;
}

void ErrorWriter::writeWaiting()
{
    while (QByteArray *next = nextWaiting()) {
        const qsizetype written = writeNow(*next);
        // Refused bytes are gone as well as written ones.
        const bool done = written < 0 || written == next->size();
        if (written != 0) {
            // Begun, the rest goes before anything else: a line cut by another would be garbled.
            QByteArray rest = done ? QByteArray() : next->sliced(written);
            if (next == &m_status)
                m_status.clear();
            else if (next != &m_partial)
                m_notices.removeFirst();
            m_partial = std::move(rest);
        }
        if (!done) {
            watchForRoom();
            return;
        }
    }
    stopWatching();
}

void ErrorWriter::watchForRoom()
{
    if (m_kind != Kind::Socket && m_kind != Kind::OwnDescription)
        return;
    if (QThread::currentThread() != m_context.thread()) {
        // The notifier belongs to the writer's own thread: that thread looks, in its loop.
        if (!m_watchAsked) {
            m_watchAsked = true;
            QMetaObject::invokeMethod(
                &m_context,
                [this] {
                    const BusyScope busy;
                    const QMutexLocker lock(&m_mutex);
                    m_watchAsked = false;
                    writeWaiting();
                },
                Qt::QueuedConnection);
        }
        return;
    }
    if (!m_room) {
        // Before the application and its loop exist nothing can look: the next write
        // tries again.
        QCoreApplication *application = QCoreApplication::instance();
        if (!application || !QAbstractEventDispatcher::instance(m_context.thread()))
            return;
        m_room = new QSocketNotifier(m_kind == Kind::Socket ? m_descriptor : m_own, QSocketNotifier::Write, application);
        QObject::connect(m_room, &QSocketNotifier::activated, &m_context, [this] {
            const BusyScope busy;
            const QMutexLocker lock(&m_mutex);
            writeWaiting();
        });
    }
    m_room->setEnabled(true);
}

void ErrorWriter::stopWatching()
{
    if (m_room && QThread::currentThread() == m_context.thread())
        m_room->setEnabled(false);
}

} // namespace quarvel
