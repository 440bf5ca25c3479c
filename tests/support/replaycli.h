#pragma once

// What the end-to-end tests of quarvel-replay share: the program itself (a test target
// defines QUARVEL_REPLAY_BINARY), a small file of awkward lines, the cycle they make on
// the wire, and a reader of the virtual port's far side.

#include "support/ptydevice.h"
#include "support/replayprocess.h"
#include "support/wirelines.h"

#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace quarvel::test {

// Lines with bytes outside ASCII, a NUL and an empty line among them.
inline const QList<QByteArray> kAwkwardLines{QByteArray("$GPGGA,A\xe7\xe3o", 12), QByteArray("B\0\xff", 3),
                                             QByteArray(), QByteArray("$GPRMC,C")};

// One cycle as it goes out: every line in order, then the last one once more.
inline QList<QByteArray> cycleOf(const QList<QByteArray> &lines)
{
    return lines + QList<QByteArray>{lines.last()};
}

// The whole lines of a stream, without their CR LF; a piece after the last CR LF is left out.
inline QList<QByteArray> linesOf(const QByteArray &stream)
{
    return receivedLines(stream, TornEnd::LeftOut);
}

// Whether the lines are the replay's cycle, entered at any point of it, each one ended
// by lineEnd (a datagram holds a line and its CR LF).
inline bool followsCycle(const QList<QByteArray> &received, const QList<QByteArray> &cycle,
                         const QByteArray &lineEnd = QByteArray())
{
    for (qsizetype start = 0; start < cycle.size(); ++start) {
        bool all = true;
        for (qsizetype i = 0; all && i < received.size(); ++i)
            all = received[i] == cycle[(start + i) % cycle.size()] + lineEnd;
        if (all)
            return true;
    }
    return false;
}

// What each rewrite of the status line shows, from what a terminal received: the text
// after each "\r\033[K" up to the next one. A message's row is left out, and so is the
// last rewrite, which may still be arriving.
inline QStringList statusRewrites(const QByteArray &stream)
{
    static const QByteArray marker = "\r\033[K";
    QStringList shown;
    qsizetype at = stream.indexOf(marker);
    while (at >= 0) {
        const qsizetype next = stream.indexOf(marker, at + marker.size());
        if (next < 0)
            break;
        const QByteArray text = stream.mid(at + marker.size(), next - at - marker.size());
        if (!text.isEmpty() && !text.contains('\n'))
            shown << QString::fromUtf8(text);
        at = next;
    }
    return shown;
}

// The slave side of a virtual port, read as a program such as gpsd reads it.
class PtyReader : public QObject
{
public:
    explicit PtyReader(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
    {
        if (m_fd < 0)
            return;
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            char buffer[4096];
            ssize_t n = 0;
            while ((n = ::read(m_fd, buffer, sizeof buffer)) > 0)
                m_received.append(buffer, n);
        });
    }
    ~PtyReader() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool isOpen() const { return m_fd >= 0; }
    const QByteArray &received() const { return m_received; }
    void write(const QByteArray &bytes) { QCOMPARE(::write(m_fd, bytes.constData(), size_t(bytes.size())), bytes.size()); }
    // As much as the terminal takes now.
    void writeSome(const QByteArray &bytes) { [[maybe_unused]] const ssize_t n = ::write(m_fd, bytes.constData(), size_t(bytes.size())); }

private:
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_received;
};

// A folder of the test's own with the awkward lines in a file, the last line without its
// line break (which adds no empty line).
class ReplayFiles
{
public:
    ReplayFiles() { m_lines = write(QStringLiteral("lines.nmea"), wireBytes(kAwkwardLines).chopped(2)); }

    bool isValid() const { return m_dir.isValid() && !m_lines.isEmpty(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    // The file of awkward lines.
    const QString &lines() const { return m_lines; }

    // The file's path, or an empty one if it could not be written.
    QString write(const QString &name, const QByteArray &bytes) const
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }
    // The lines written as they go on the wire, each followed by CR LF.
    QString writeLines(const QString &name, const QList<QByteArray> &lines) const
    {
        return write(name, wireBytes(lines));
    }

private:
    QTemporaryDir m_dir;
    QString m_lines;
};

#ifdef QUARVEL_REPLAY_BINARY
// quarvel-replay, the real binary.
class Replay : public ReplayProcess
{
public:
    Replay()
        : ReplayProcess(QStringLiteral(QUARVEL_REPLAY_BINARY))
    {
    }
};

// quarvel-replay with standard output and standard error on one terminal, as in a shell.
inline void startOnTerminal(QProcess &process, const PtyDevice &terminal, const QStringList &arguments)
{
    const QByteArray path = QFile::encodeName(terminal.slavePath());
    process.setChildProcessModifier([path] {
        const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY);
        const winsize wide{24, 200, 0, 0};
        ::ioctl(fd, TIOCSWINSZ, &wide);
        ::dup2(fd, STDOUT_FILENO);
        ::dup2(fd, STDERR_FILENO);
    });
    process.start(QStringLiteral(QUARVEL_REPLAY_BINARY), arguments);
}
#endif

} // namespace quarvel::test
