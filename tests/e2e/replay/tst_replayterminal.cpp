// quarvel-replay's standard output and standard error, the real binary: the status line on
// a terminal, answers and messages sharing it, and a standard output stalled or closed.

#include "support/privatedev.h"
#include "support/replaycli.h"
#include "support/timeout.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <sys/socket.h>

using namespace quarvel::test;

class TestReplayTerminal : public QObject
{
    Q_OBJECT

    ReplayFiles m_files;

private slots:
    void initTestCase() { QVERIFY(m_files.isValid()); }

    void aStatusLineOnATerminal()
    {
        // Standard error a terminal: one status line, rewritten in place at every tick.
        PtyDevice terminal;
        PtyDevice device;
        const QByteArray path = QFile::encodeName(terminal.slavePath());
        QProcess process;
        process.setChildProcessModifier([path] {
            const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY);
            // Wide enough for the whole status line, which is cut to the terminal's width.
            const winsize wide{24, 200, 0, 0};
            ::ioctl(fd, TIOCSWINSZ, &wide);
            ::dup2(fd, STDERR_FILENO);
        });
        process.start(QStringLiteral(QUARVEL_REPLAY_BINARY),
                      {QStringLiteral("--udp"), QStringLiteral("127.0.0.1:9"), QStringLiteral("-d"), device.slavePath(),
                       QStringLiteral("-s"), QStringLiteral("4800"), QStringLiteral("-i"), QStringLiteral("10"),
                       QStringLiteral("-c"), QStringLiteral("2"), m_files.lines()});
        QVERIFY(process.waitForFinished(kTimeoutMs));
        QVERIFY2(process.exitCode() == 0, terminal.received().constData());
        QTRY_VERIFY_WITH_TIMEOUT(terminal.received().endsWith("\r\033[K"), kTimeoutMs);
        const QByteArray shown = terminal.received();
        QVERIFY(!shown.contains('\n'));
        // Every tick's line, the wrap tick still in the cycle it ends; each output as the
        // user gave it, a serial one by its device and speed. The file is read as it
        // plays: its count is known once the first pass has ended.
        const QByteArray outputs = " \xc2\xb7 serial " + QFile::encodeName(device.slavePath())
            + " a 4800 bit/s \xc2\xb7 udp 127.0.0.1:9";
        QList<QByteArray> expected;
        for (const QByteArray cycle : {"1", "2"}) {
            for (const QByteArray line : {"1", "2", "3", "4"})
                expected.append("linha " + line + (cycle == "1" ? "" : " de 4") + " \xc2\xb7 ciclo " + cycle + outputs);
            expected.append("linha 4 de 4, de novo \xc2\xb7 ciclo " + cycle + outputs);
        }
        QList<QByteArray> statuses = shown.split('\r');
        statuses.removeAll(QByteArray());
        QCOMPARE(statuses.takeLast(), QByteArray("\033[K"));
        for (QByteArray &status : statuses) {
            QVERIFY2(status.startsWith("\033[K"), status.constData());
            status.remove(0, 3);
        }
        QCOMPARE(statuses, expected);
    }

    void theStatusLineFitsTheTerminal()
    {
        // Wider than the terminal, the line would wrap and leave a row behind at every
        // rewrite: it is cut to the columns, a whole field at a time, and cut anew once
        // the terminal is resized. Every rewrite leaves the last column free.
        PtyDevice terminal;
        terminal.setColumns(40);
        const QByteArray path = QFile::encodeName(terminal.slavePath());
        QProcess process;
        process.setChildProcessModifier([path] { ::dup2(::open(path.constData(), O_RDWR | O_NOCTTY), STDERR_FILENO); });
        process.start(QStringLiteral(QUARVEL_REPLAY_BINARY),
                      {QStringLiteral("--udp"), QStringLiteral("127.0.0.1:9"), QStringLiteral("--udp"),
                       QStringLiteral("127.0.0.2:9"), QStringLiteral("--udp"), QStringLiteral("127.0.0.3:9"),
                       QStringLiteral("-i"), QStringLiteral("10"), m_files.lines()});
        const auto stop = qScopeGuard([&] { process.kill(); process.waitForFinished(kTimeoutMs); });
        const QString outputs = QStringLiteral(" · udp 127.0.0.1:9 · udp 127.0.0.2:9 · udp 127.0.0.3:9");
        // The first pass, whose count is not known yet, leaves room for one output more.
        const QRegularExpression at40(QStringLiteral(
            "^(linha \\d · ciclo 1 · udp 127.0.0.1:9|linha \\d( de 4| de 4, de novo)? · ciclo [\\d.]+) · …$"));
        const QRegularExpression at60(
            QStringLiteral("^linha \\d( de 4| de 4, de novo)? · ciclo [\\d.]+ · udp 127.0.0.1:9 · …$"));
        const auto resize = [&](unsigned short columns) {
            terminal.setColumns(columns);
            return ::kill(pid_t(process.processId()), SIGWINCH) == 0;
        };

        QTRY_VERIFY_WITH_TIMEOUT(statusRewrites(terminal.received()).size() >= 3, kTimeoutMs);
        const QStringList narrow = statusRewrites(terminal.received());
        QVERIFY(resize(200));
        const qsizetype wideFrom = terminal.received().size();
        const auto shownWhole = [&] {
            const QStringList shown = statusRewrites(terminal.received().mid(wideFrom));
            return std::any_of(shown.cbegin(), shown.cend(), [&](const QString &text) { return text.endsWith(outputs); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(shownWhole(), kTimeoutMs);
        const qsizetype shrunkFrom = terminal.received().size();
        QVERIFY(resize(60));
        // Until the program has read the new width, a rewrite may still be the wide one.
        const auto cutAt60 = [&] {
            const QStringList shown = statusRewrites(terminal.received().mid(shrunkFrom));
            const auto first = std::find_if(shown.cbegin(), shown.cend(),
                                            [&](const QString &text) { return at60.match(text).hasMatch(); });
            return QStringList(first, shown.cend());
        };
        QTRY_VERIFY_WITH_TIMEOUT(cutAt60().size() >= 3, kTimeoutMs);
        const QStringList shrunk = cutAt60();
        const QStringList all = statusRewrites(terminal.received());

        for (const QString &text : narrow)
            QVERIFY2(at40.match(text).hasMatch() && text.size() <= 39, qPrintable(text));
        for (const QString &text : shrunk)
            QVERIFY2(at60.match(text).hasMatch() && text.size() <= 59, qPrintable(text));
        for (const QString &text : all)
            QVERIFY2(text.size() <= 199, qPrintable(text));
    }

    void aReceivedLineKeepsItsRowUntilItEnds()
    {
        // On the same terminal, an answer that comes in pieces is not wiped by the status
        // line between them; the status line comes back once the answer has ended its line.
        PtyDevice terminal;
        PtyDevice device;
        QProcess process;
        startOnTerminal(process, terminal, {QStringLiteral("-d"), device.slavePath(), QStringLiteral("-i"),
                                            QStringLiteral("10"), m_files.lines()});
        const auto stop = qScopeGuard([&] { process.kill(); process.waitForFinished(kTimeoutMs); });
        QTRY_VERIFY_WITH_TIMEOUT(terminal.received().contains("\r\033[Klinha "), kTimeoutMs);
        device.write("$ANS");
        QTRY_VERIFY_WITH_TIMEOUT(terminal.received().contains("$ANS"), kTimeoutMs);
        device.write("WER\n");
        QTRY_VERIFY_WITH_TIMEOUT(terminal.received().contains("WER\n"), kTimeoutMs);
        QVERIFY2(terminal.received().contains("$ANSWER\n"), terminal.received().constData());
        QTRY_VERIFY_WITH_TIMEOUT(terminal.received().contains("$ANSWER\n\r\033[Klinha "), kTimeoutMs);
    }

    void aMessageEndsAnUnfinishedReceivedLine()
    {
        // A message that comes while an answer's line is unfinished starts on a row of
        // its own, below the answer, which stays on the screen.
        PtyDevice terminal;
        PtyDevice device;
        QProcess process;
        startOnTerminal(process, terminal, {QStringLiteral("-d"), device.slavePath(), QStringLiteral("--tcp"),
                                            QStringLiteral("0"), QStringLiteral("-i"), QStringLiteral("10"), m_files.lines()});
        const auto stop = qScopeGuard([&] { process.kill(); process.waitForFinished(kTimeoutMs); });
        const QRegularExpression serving(QStringLiteral("Servidor TCP escutando em .*:(\\d+)\\."));
        QRegularExpressionMatch match;
        QTRY_VERIFY_WITH_TIMEOUT((match = serving.match(QString::fromLatin1(terminal.received()))).hasMatch(), kTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(terminal.received().contains("\r\033[Klinha "), kTimeoutMs);
        device.write("$ANS");
        QTRY_VERIFY_WITH_TIMEOUT(terminal.received().contains("$ANS"), kTimeoutMs);
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, match.captured(1).toUShort());
        QTRY_VERIFY_WITH_TIMEOUT(terminal.received().contains("Cliente TCP"), kTimeoutMs);
        QVERIFY2(terminal.received().contains("$ANS\nquarvel-replay: Cliente TCP "), terminal.received().constData());
    }

    void aStalledReaderOfStandardOutputHoldsNothingUp_data()
    {
        QTest::addColumn<bool>("socket");
        QTest::newRow("pipe") << false;
        QTest::newRow("socket") << true;
    }

    void aStalledReaderOfStandardOutputHoldsNothingUp()
    {
        QFETCH(bool, socket);
        int output[2];
        QVERIFY((socket ? ::socketpair(AF_UNIX, SOCK_STREAM, 0, output) : ::pipe(output)) == 0);
        const auto closeOutput = qScopeGuard([&] {
            ::close(output[0]);
            ::close(output[1]);
        });
        const QString link = m_files.filePath(QStringLiteral("stalled-output"));
        Replay replay;
        replay.setStandardOutput(output[1]);
        replay.start({QStringLiteral("--pty"), link, QStringLiteral("-i"), QStringLiteral("10"), m_files.lines()});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).isSymLink(), kTimeoutMs);
        PtyReader reader(link);
        QVERIFY(reader.isOpen());

        // The device answers far more than the pipe, never read, and the backlog hold, as
        // fast as the terminal takes it.
        const QByteArray chunk(64 * 1024, 'r');
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            for (int k = 0; k < 8; ++k)
                reader.writeSome(chunk);
        });
        answer.start(1);
        QTRY_VERIFY_WITH_TIMEOUT(replay.messages().contains(QStringLiteral("não acompanha")), 60000);
        answer.stop();
        const qsizetype before = linesOf(reader.received()).size();
        QTRY_VERIFY_WITH_TIMEOUT(linesOf(reader.received()).size() >= before + 20, kTimeoutMs);
        QVERIFY(replay.running());
        // output[1] is the program's standard output, the same file description: what
        // started the program finds it as it was, during the run and after.
        QCOMPARE(::fcntl(output[1], F_GETFL) & O_NONBLOCK, 0);
        replay.signal(SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QCOMPARE(::fcntl(output[1], F_GETFL) & O_NONBLOCK, 0);
    }

    void aClosedStandardOutputEndsOnlyTheCopy()
    {
        int output[2];
        // Close-on-exec: the program has only the writing end, as standard output.
        QVERIFY(::pipe2(output, O_CLOEXEC) == 0);
        const auto closeOutput = qScopeGuard([&] { ::close(output[1]); });
        const QString link = m_files.filePath(QStringLiteral("closed-output"));
        Replay replay;
        replay.setStandardOutput(output[1]);
        replay.start({QStringLiteral("--pty"), link, QStringLiteral("-i"), QStringLiteral("10"), m_files.lines()});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).isSymLink(), kTimeoutMs);
        ::close(output[0]);
        PtyReader reader(link);
        QVERIFY(reader.isOpen());
        reader.write("$ANSWER\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(replay.messages().contains(QStringLiteral("padrão foi fechada")) || replay.ended(),
                                 kTimeoutMs);
        QVERIFY2(replay.running(), qPrintable(replay.messages()));
        const qsizetype before = linesOf(reader.received()).size();
        QTRY_VERIFY_WITH_TIMEOUT(linesOf(reader.received()).size() >= before + 5, kTimeoutMs);
    }

    void quietKeepsStandardOutputEmpty()
    {
        PtyDevice device;
        Replay replay;
        replay.start({QStringLiteral("-q"), QStringLiteral("-d"), device.slavePath(), QStringLiteral("-s"),
                      QStringLiteral("4800"), QStringLiteral("-i"), QStringLiteral("10"), m_files.lines()});
        QTRY_VERIFY_WITH_TIMEOUT(linesOf(device.received()).size() >= 2, kTimeoutMs);
        QCOMPARE(device.baudRate(), 4800);
        device.write("$ANSWER\r\n");
        // The answer is read (the replay goes on past it) but not copied.
        const qsizetype before = linesOf(device.received()).size();
        QTRY_VERIFY_WITH_TIMEOUT(linesOf(device.received()).size() >= before + 5, kTimeoutMs);
        QVERIFY(replay.standardOutput().isEmpty());
    }
};

int main(int argc, char **argv)
{
    // The replays lock their serial ports, pseudo-terminals here, in a /run/lock of this
    // test's own: a lock that another program on the machine holds, or left, for the same
    // terminal number must not refuse them.
    PrivateDev::isolateLockDirs();
    QCoreApplication app(argc, argv);
    TestReplayTerminal test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_replayterminal.moc"
