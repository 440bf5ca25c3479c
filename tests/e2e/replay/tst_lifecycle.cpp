// quarvel-replay, the real binary, at the edges of its life: started with standard
// descriptors closed, with a standard error nobody reads, with a disk that is full, and
// stopped by one stop signal after another while it lets go of its outputs.

#include "common/errorwriter.h"
#include "support/filldescriptor.h"
#include "support/privatedev.h"
#include "support/ptydevice.h"
#include "support/replaycli.h"
#include "support/timeout.h"
#include "support/udpreceiver.h"
#include "support/wirelines.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

using quarvel::ErrorWriter;
using namespace quarvel::test;

namespace {

// The program ends within 2 s of a stop signal, whatever standard error does; the test
// gives it five times that, for a loaded machine.
constexpr int kStopDeadlineMs = 10000;

const QList<QByteArray> kLines{"$GPGGA,1", "$GPRMC,2", "$GPGLL,3"};

// What a descriptor that does not block has to read now, added to bytes.
void readInto(int descriptor, QByteArray &bytes)
{
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(descriptor, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
}

// A TCP client that comes and goes at once; false when it could not connect.
bool connectAndLeave(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const auto closeSocket = qScopeGuard([fd] { ::close(fd); });
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
        return true;
    if (errno != EINPROGRESS)
        return false;
    // A program whose loop is held would leave the connection waiting in its backlog, and
    // the backlog full: the test does not wait on that forever.
    pollfd writable{fd, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    return ::poll(&writable, 1, kTimeoutMs) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0
        && error == 0;
}

quint16 servedPort(const QByteArray &messages)
{
    static const QRegularExpression kServing(QStringLiteral("Servidor TCP escutando em .*:(\\d+)\\."));
    return quint16(kServing.match(QString::fromLocal8Bit(messages)).captured(1).toUInt());
}

// Where a descriptor of a running process leads.
QString descriptorTarget(qint64 pid, int descriptor)
{
    return QFileInfo(QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(descriptor)).symLinkTarget();
}

} // namespace

class TestLifecycle : public QObject
{
    Q_OBJECT

    ReplayFiles m_files;
    QString m_file;

public:
    // The replays lock their serial ports in a /run/lock of this test's own.
    static inline bool s_lockDirOfItsOwn = false;

private slots:
    void initTestCase()
    {
        m_file = m_files.writeLines(QStringLiteral("lines.nmea"), kLines);
        QVERIFY(m_files.isValid() && !m_file.isEmpty());
    }

    // Started as some launchers start a program, with standard descriptors closed: the
    // program's own descriptors (its stop signals' pipe, its sockets) must not take their
    // numbers, or its messages would land in them. The lines go on, in order.
    void closedStandardDescriptors_data()
    {
        QTest::addColumn<QList<int>>("closed");
        QTest::newRow("input, output and error") << QList<int>{0, 1, 2};
        QTest::newRow("error alone") << QList<int>{2};
    }
    void closedStandardDescriptors()
    {
        QFETCH(QList<int>, closed);
        UdpReceiver receiver;
        QVERIFY(receiver.isBound());
        QProcess replay;
        replay.setChildProcessModifier([closed] {
            for (const int descriptor : closed)
                ::close(descriptor);
        });
        // The TCP output's notice at start goes to standard error, wherever that leads.
        replay.start(QStringLiteral(QUARVEL_REPLAY_BINARY),
                     {QStringLiteral("--udp"), receiver.target(), QStringLiteral("--tcp"), QStringLiteral("0"),
                      QStringLiteral("-i"), QStringLiteral("10"), m_file});
        QVERIFY(replay.waitForStarted());
        const auto stop = qScopeGuard([&] {
            replay.kill();
            replay.waitForFinished();
        });
        QTRY_VERIFY_WITH_TIMEOUT(receiver.datagrams().size() >= 50 || replay.state() == QProcess::NotRunning,
                                 kTimeoutMs);
        QCOMPARE(replay.state(), QProcess::Running);
        QVERIFY(followsCycle(receiver.datagrams(), cycleOf(kLines), "\r\n"));
        for (const int descriptor : closed)
            QCOMPARE(descriptorTarget(replay.processId(), descriptor), QStringLiteral("/dev/null"));
        ::kill(pid_t(replay.processId()), SIGTERM);
        QVERIFY(replay.waitForFinished(kStopDeadlineMs));
        QCOMPARE(replay.exitStatus(), QProcess::NormalExit);
        QCOMPARE(replay.exitCode(), 0);
    }

    // Standard error full from the start (a pipe nobody drains, a terminal nobody reads)
    // while TCP clients come and go, each coming and each leaving a notice: the lines go
    // on to the other output and a stop signal ends the program. A pipe read at last gets
    // the notices up to the bound, and then how many were left out.
    void aStandardErrorNobodyReadsHoldsNothingUp_data()
    {
        QTest::addColumn<bool>("terminal");
        QTest::addColumn<bool>("readAtLast");
        QTest::newRow("pipe, read at last") << false << true;
        QTest::newRow("pipe, never read") << false << false;
        QTest::newRow("terminal, never read") << true << false;
    }
    void aStandardErrorNobodyReadsHoldsNothingUp()
    {
        QFETCH(bool, terminal);
        QFETCH(bool, readAtLast);
        // The test's end, read without waiting, and the end that is the program's standard
        // error, blocking, as a shell hands it over.
        int ours = -1;
        int theirs = -1;
        if (terminal) {
            QCOMPARE(::openpty(&ours, &theirs, nullptr, nullptr, nullptr), 0);
        } else {
            int ends[2];
            QCOMPARE(::pipe2(ends, O_CLOEXEC), 0);
            ours = ends[0];
            theirs = ends[1];
        }
        const auto closeEnds = qScopeGuard([&] {
            ::close(ours);
            ::close(theirs);
        });
        QCOMPARE(::fcntl(ours, F_SETFL, O_NONBLOCK), 0);

        UdpReceiver receiver;
        QVERIFY(receiver.isBound());
        QProcess replay;
        replay.setChildProcessModifier([theirs] { ::dup2(theirs, STDERR_FILENO); });
        replay.start(QStringLiteral(QUARVEL_REPLAY_BINARY),
                     {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--udp"), receiver.target(),
                      QStringLiteral("-i"), QStringLiteral("10"), m_file});
        QVERIFY(replay.waitForStarted());
        const auto stop = qScopeGuard([&] {
            replay.kill();
            replay.waitForFinished();
        });

        // The start's notice names the port; from then on nobody reads.
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((readInto(ours, said), servedPort(said) != 0), kTimeoutMs);
        const quint16 port = servedPort(said);
        QTRY_VERIFY_WITH_TIMEOUT(receiver.datagrams().size() >= 5, kTimeoutMs);
        said.clear();
        // A terminal may be full already, of the status lines drawn since.
        const qsizetype filled = fillDescriptor(theirs);
        QVERIFY(terminal ? filled >= 0 : filled > 0);

        constexpr int kClients = 200;
        for (int k = 0; k < kClients; ++k)
            QVERIFY2(connectAndLeave(port), qPrintable(QString::number(k)));
        // Enough ticks for every coming and leaving to have been told, and lines meanwhile.
        const qsizetype before = receiver.datagrams().size();
        QTRY_VERIFY_WITH_TIMEOUT(receiver.datagrams().size() >= before + 20, kTimeoutMs);
        QVERIFY(followsCycle(receiver.datagrams().mid(before), cycleOf(kLines), "\r\n"));
        QCOMPARE(replay.state(), QProcess::Running);

        if (readAtLast) {
            static const QByteArray kOmitted = " avisos omitidos: a saída de erro padrão não tinha espaço.\n";
            QTRY_VERIFY_WITH_TIMEOUT((readInto(ours, said), said.contains(kOmitted)), kTimeoutMs);
            // The test's own filler first, then the notices the writer kept, in order, then
            // the count of those left out, in the notices' place.
            QCOMPARE(said.left(filled), QByteArray(filled, 'x'));
            const QByteArrayList lines = said.mid(filled).split('\n');
            qsizetype kept = 0;
            while (kept < lines.size() && lines[kept].startsWith("quarvel-replay: Cliente TCP "))
                ++kept;
            QCOMPARE(kept, ErrorWriter::kKeptNotices);
            const QRegularExpression omission(QStringLiteral("^quarvel-replay: ([\\d.]+) avisos omitidos: "));
            const QRegularExpressionMatch match = omission.match(QString::fromLocal8Bit(lines.value(kept)));
            QVERIFY2(match.hasMatch(), lines.value(kept).constData());
            const qint64 omitted = match.captured(1).remove(u'.').toLongLong();
            // Every client came, and was told or counted; at most every one left too.
            qsizetype after = 0;
            for (qsizetype k = kept + 1; k < lines.size() && !lines[k].isEmpty(); ++k, ++after)
                QVERIFY2(lines[k].startsWith("quarvel-replay: Cliente TCP "), lines[k].constData());
            QVERIFY2(kept + omitted + after >= kClients, qPrintable(QString::number(omitted)));
            QVERIFY2(kept + omitted + after <= 2 * kClients, qPrintable(QString::number(omitted)));
            QCOMPARE(said.count(kOmitted), 1);
        }

        ::kill(pid_t(replay.processId()), SIGTERM);
        QVERIFY(replay.waitForFinished(kStopDeadlineMs));
        QCOMPARE(replay.exitStatus(), QProcess::NormalExit);
        QCOMPARE(replay.exitCode(), 0);
    }

    // A disk that is full takes nothing more of standard output: the message says so, and
    // the replay goes on.
    void aFullDiskOnStandardOutputIsToldAsSuch()
    {
        const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        QVERIFY(full >= 0);
        const auto closeFull = qScopeGuard([full] { ::close(full); });
        const QString link = m_files.filePath(QStringLiteral("full-disk"));
        ReplayProcess replay(QStringLiteral(QUARVEL_REPLAY_BINARY));
        replay.setStandardOutput(full);
        replay.start({QStringLiteral("--pty"), link, QStringLiteral("-i"), QStringLiteral("10"), m_file});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).isSymLink(), kTimeoutMs);
        const int reader = ::open(QFile::encodeName(link).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(reader >= 0);
        const auto closeReader = qScopeGuard([reader] { ::close(reader); });
        QCOMPARE(::write(reader, "$ANSWER\r\n", 9), ssize_t(9));
        const QString told = QStringLiteral("quarvel-replay: Não foi possível escrever na saída padrão: não há espaço "
                                            "livre no dispositivo; o que os dispositivos enviam não será mais copiado.\n");
        QTRY_VERIFY_WITH_TIMEOUT(replay.messages().contains(told), kTimeoutMs);
        QVERIFY2(!replay.messages().contains(QStringLiteral("fechada")), qPrintable(replay.messages()));
        QVERIFY(replay.running());
    }

    // Stop signals one after another, the later ones while the program lets go of its
    // outputs: each is absorbed, and the teardown goes to its end: the virtual port's link
    // removed, the serial port's lock file removed and its exclusive mode left, exit 0.
    // Several runs, as a signal lands at another point of the teardown each time.
    void stopSignalsDuringTheTeardown()
    {
        if (!s_lockDirOfItsOwn)
            QSKIP(qPrintable(PrivateDev::why()));
        for (int run = 0; run < 8; ++run) {
            const QString where = QStringLiteral("run %1").arg(run);
            PtyDevice device;
            // Qt SerialPort names the lock after the node below /dev, in this test's /run/lock.
            const QString lock = QStringLiteral("/run/lock/LCK..")
                + device.slavePath().mid(int(qstrlen("/dev/"))).replace(u'/', u'_');
            const QString link = m_files.filePath(QStringLiteral("teardown-%1").arg(run));
            QProcess replay;
            replay.start(QStringLiteral(QUARVEL_REPLAY_BINARY),
                         {QStringLiteral("-q"), QStringLiteral("-d"), device.slavePath(), QStringLiteral("--pty"), link,
                          QStringLiteral("-i"), QStringLiteral("10"), m_file});
            QVERIFY(replay.waitForStarted());
            const auto stop = qScopeGuard([&] {
                replay.kill();
                replay.waitForFinished();
            });
            QTRY_VERIFY2_WITH_TIMEOUT(device.received().contains("\r\n") || replay.state() == QProcess::NotRunning,
                                      qPrintable(where), kTimeoutMs);
            QVERIFY2(replay.state() == QProcess::Running, replay.readAllStandardError().constData());
            QVERIFY2(QFileInfo(link).isSymLink(), qPrintable(where));
            QVERIFY2(QFile::exists(lock), qPrintable(lock));
            QVERIFY2(device.isOpenIn(replay.processId()), qPrintable(where));

            // Bursts of signals, a little further apart at each run, until it has ended. The
            // ended program stays a zombie until the event loop, between two bursts, collects
            // it: the test never signals another process that took its number.
            const QDeadlineTimer deadline(kTimeoutMs);
            while (replay.state() != QProcess::NotRunning && !deadline.hasExpired()) {
                for (int k = 0; k < 100; ++k) {
                    ::kill(pid_t(replay.processId()), SIGTERM);
                    QThread::usleep(ulong(10 * run));
                }
                QCoreApplication::processEvents();
            }
            QVERIFY2(replay.state() == QProcess::NotRunning, qPrintable(where));
            QCOMPARE(replay.exitStatus(), QProcess::NormalExit);
            QCOMPARE(replay.exitCode(), 0);
            QVERIFY2(!QFileInfo(link).isSymLink(), qPrintable(where));
            QVERIFY2(!QFile::exists(lock), qPrintable(where));
            const int port = ::open(QFile::encodeName(device.slavePath()).constData(),
                                    O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            QVERIFY(port >= 0);
            int exclusive = -1;
            QCOMPARE(::ioctl(port, TIOCGEXCL, &exclusive), 0);
            ::close(port);
            QVERIFY2(exclusive == 0, qPrintable(where));
        }
    }
};

int main(int argc, char **argv)
{
    TestLifecycle::s_lockDirOfItsOwn = PrivateDev::isolateLockDirs();
    QCoreApplication app(argc, argv);
    TestLifecycle test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lifecycle.moc"
