#pragma once

#include "support/privatedev.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

namespace quarvel::test {

// The quarvel-replay binary given, run by the test, with its standard output and its
// messages collected as the event loop runs.
class ReplayProcess : public QObject
{
public:
    explicit ReplayProcess(QString binary)
        : m_binary(std::move(binary))
    {
        connect(&m_process, &QProcess::readyReadStandardOutput, this,
                [this] { m_stdout += m_process.readAllStandardOutput(); });
        connect(&m_process, &QProcess::readyReadStandardError, this,
                [this] { m_stderr += QString::fromUtf8(m_process.readAllStandardError()); });
    }
    ~ReplayProcess() override
    {
        // Asked to stop, the program closes its ports and so removes its lock files from
        // the machine's /run/lock; killed, it would leave them behind.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(30000)) {
                m_process.kill();
                m_process.waitForFinished();
            }
        }
    }

    void start(const QStringList &arguments) { start(m_binary, arguments); }
    void start(const QString &program, const QStringList &arguments)
    {
        m_process.start(program, arguments);
        QVERIFY(m_process.waitForStarted());
    }
    // In a namespace whose /dev holds the device as /dev/ttyUSB0, port 1, and whose
    // /run/lock is lockDir when one is given.
    void startWithPrivateDev(const QString &device, const QStringList &arguments, const QString &lockDir = QString())
    {
        PrivateDev::start(m_process, device, m_binary, arguments, lockDir);
        QVERIFY(m_process.waitForStarted());
    }

    // Standard output into a descriptor of the test's own, before start().
    void setStandardOutput(int fd)
    {
        m_process.setChildProcessModifier([fd] { ::dup2(fd, STDOUT_FILENO); });
    }
    // Standard error into a terminal, whose master side the test holds, before start().
    void setErrorTerminal(const QString &path)
    {
        const QByteArray name = QFile::encodeName(path);
        m_process.setChildProcessModifier([name] { ::dup2(::open(name.constData(), O_RDWR | O_NOCTTY), STDERR_FILENO); });
    }

    // The limits of open files it starts with, as a shell's ulimit -n sets them, before start().
    void setOpenFilesLimit(rlim_t soft, rlim_t hard)
    {
        m_process.setChildProcessModifier([soft, hard] {
            const rlimit files{soft, hard};
            if (::setrlimit(RLIMIT_NOFILE, &files) != 0)
                ::_exit(127);
        });
    }

    bool running() const { return m_process.state() == QProcess::Running; }
    bool ended() const { return m_process.state() == QProcess::NotRunning; }
    int exitCode() const { return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1; }
    void signal(int number) const { ::kill(pid_t(m_process.processId()), number); }
    qint64 pid() const { return m_process.processId(); }

    const QByteArray &standardOutput() const { return m_stdout; }
    const QString &messages() const { return m_stderr; }
    // The port a --tcp output listens on, as its start announces it.
    quint16 tcpPort() const
    {
        static const QRegularExpression kServing(QStringLiteral("Servidor TCP escutando em 127\\.0\\.0\\.1:(\\d+)"));
        return quint16(kServing.match(m_stderr).captured(1).toUInt());
    }

private:
    QString m_binary;
    QProcess m_process;
    QByteArray m_stdout;
    QString m_stderr;
};

} // namespace quarvel::test
