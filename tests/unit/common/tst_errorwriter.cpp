// The writer of standard error in this process, on a pipe the test fills and drains by
// hand: nothing it does may wait for the reader. A write that waited would hang this
// test, so every test runs under an alarm that ends the process instead.

#include "common/errorwriter.h"
#include "support/eventloop.h"
#include "support/filldescriptor.h"

#include <QAbstractEventDispatcher>
#include <QByteArrayList>
#include <QDeadlineTimer>
#include <QObject>
#include <QTemporaryFile>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using quarvel::ErrorWriter;

namespace {

// Far more than any test here takes; SIGALRM's default ends the process.
constexpr unsigned kWatchdogSeconds = 60;

enum class Reader { Pipe, Socket };

// A pipe as a program's standard error would be (or a stream socket, as a service manager
// hands one over): its writing end blocking, as the shell hands it over. The test fills it
// without blocking, through a description of its own or with sends that do not wait, and
// reads it without waiting.
class StalledPipe
{
public:
    explicit StalledPipe(Reader reader = Reader::Pipe)
        : m_socket(reader == Reader::Socket)
    {
        int ends[2];
        if (m_socket ? ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0 : ::pipe2(ends, O_CLOEXEC) != 0)
            return;
        m_read = ends[0];
        m_write = ends[1];
        // The smallest buffer, quickly full.
        const int size = 4096;
        if (m_socket)
            ::setsockopt(m_write, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        else
            ::fcntl(m_write, F_SETPIPE_SZ, size);
        m_readable = ::fcntl(m_read, F_SETFL, O_NONBLOCK) == 0;
    }
    ~StalledPipe()
    {
        ::close(m_read);
        if (m_write >= 0)
            ::close(m_write);
    }
    StalledPipe(const StalledPipe &) = delete;
    StalledPipe &operator=(const StalledPipe &) = delete;

    bool isValid() const { return m_read >= 0 && m_readable; }
    int writeEnd() const { return m_write; }
    bool writeEndBlocks() const { return (::fcntl(m_write, F_GETFL) & O_NONBLOCK) == 0; }

    // Fills the pipe to the last byte; how many bytes that took.
    qsizetype fill()
    {
        if (!m_socket)
            return quarvel::test::fillDescriptor(m_write);
        const QByteArray filler(512, 'x');
        qsizetype filled = 0;
        ssize_t n = 0;
        while ((n = ::send(m_write, filler.constData(), size_t(filler.size()), MSG_DONTWAIT)) > 0)
            filled += n;
        return errno == EAGAIN ? filled : -1;
    }

    // Fills the empty pipe but for room bytes, in one write.
    bool fillAllBut(qsizetype room)
    {
        const QByteArray filler(4096 - room, 'x');
        return ::write(m_write, filler.constData(), size_t(filler.size())) == filler.size();
    }

    // Whether the reader sees the end once the test lets go of its writing end: only when
    // nothing else holds a description of it.
    bool endsWhenLetGo()
    {
        ::close(m_write);
        m_write = -1;
        read();
        char byte = 0;
        return ::read(m_read, &byte, 1) == 0;
    }

    // Takes in what the pipe holds now.
    const QByteArray &read()
    {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(m_read, buffer, sizeof buffer)) > 0)
            m_received.append(buffer, n);
        return m_received;
    }
    // Reads until the writer, run by the event loop, has nothing more to give.
    const QByteArray &drain()
    {
        qsizetype before = -1;
        while (before != m_received.size()) {
            before = m_received.size();
            quarvel::test::runEventLoopPasses(10);
            read();
        }
        return m_received;
    }
    // Up to count bytes, so a little room returns.
    void readSome(qsizetype count)
    {
        QByteArray buffer(count, Qt::Uninitialized);
        const ssize_t n = ::read(m_read, buffer.data(), size_t(count));
        if (n > 0)
            m_received.append(buffer.constData(), n);
    }

private:
    const bool m_socket;
    int m_read = -1;
    int m_write = -1;
    bool m_readable = false;
    QByteArray m_received;
};

// The messages that reach the handler the test puts before the writer's.
QByteArrayList g_caught;

void catchMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_caught.append(message.toUtf8());
}

QByteArray numbered(const char *what, int k)
{
    return what + QByteArray::number(k) + '\n';
}

// The lines of what came after the test's own filler.
QByteArrayList linesAfter(const QByteArray &received, qsizetype filled)
{
    QByteArrayList lines = received.mid(filled).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

class TestErrorWriter : public QObject
{
    Q_OBJECT

private slots:
    void init() { ::alarm(kWatchdogSeconds); }
    void cleanup() { ::alarm(0); }

    // A reader that never reads: the notices and the status lines pile up on the
    // writer's side, and every call returns at once; the pipe as it was handed over
    // stays blocking, for whoever else writes to it.
    void aPipeNobodyReadsHoldsNothingUp()
    {
        StalledPipe pipe;
        QVERIFY(pipe.isValid());
        QVERIFY(pipe.fill() > 0);
        {
            ErrorWriter writer("test", pipe.writeEnd());
            for (int k = 0; k < 10000; ++k) {
                writer.notice(numbered("aviso ", k));
                writer.status(numbered("estado ", k));
            }
            quarvel::test::runEventLoopPasses();
        }
        QVERIFY(pipe.writeEndBlocks());
        // Nor does the writer keep a description of the pipe once it is gone.
        QVERIFY(pipe.endsWhenLetGo());
    }

    // A status waiting for room is replaced by the next: only the newest goes out, after
    // the notices given before it, in their order; a notice longer than the room goes out
    // whole, its rest before anything else. Then the writer leaves the event loop idle.
    void theStatusIsReplacedNotQueued_data()
    {
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<QByteArray>("second");
        QTest::newRow("a pipe") << Reader::Pipe << QByteArray("aviso 2");
        QTest::newRow("a socket") << Reader::Socket << QByteArray("aviso 2");
        QTest::newRow("a notice longer than the pipe holds") << Reader::Pipe << QByteArray(20000, 'p');
        QTest::newRow("a notice longer than the socket holds") << Reader::Socket << QByteArray(20000, 's');
    }
    void theStatusIsReplacedNotQueued()
    {
        QFETCH(Reader, reader);
        QFETCH(QByteArray, second);
        StalledPipe pipe(reader);
        QVERIFY(pipe.isValid());
        const qsizetype filled = pipe.fill();
        QVERIFY(filled > 0);
        ErrorWriter writer("test", pipe.writeEnd());
        writer.status("estado 1\n");
        writer.notice("aviso 1\n");
        writer.status("estado 2\n");
        writer.notice(second + '\n');
        writer.status("estado 3\n");
        QCOMPARE(linesAfter(pipe.drain(), filled), QByteArrayList({"aviso 1", second, "estado 3"}));
        // Nothing waits, so nothing may keep waking the loop.
        QVERIFY(!QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents));
    }

    // Notices are kept up to the bound; past it they are counted, and the count is told
    // once, in its place, when room returns; those that come after it follow it.
    void noticesPastTheBoundAreCountedAndTold_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<QByteArray>("told");
        // The first 100 waiting notices are kept, as the manual says.
        QTest::newRow("within the bound") << 100 << QByteArray();
        QTest::newRow("one past the bound")
            << 101 << QByteArray("test: 1 aviso omitido: a saída de erro padrão não tinha espaço.");
        QTest::newRow("thousands past the bound")
            << 2600 << QByteArray("test: 2.500 avisos omitidos: a saída de erro padrão não tinha espaço.");
    }
    void noticesPastTheBoundAreCountedAndTold()
    {
        QFETCH(int, given);
        QFETCH(QByteArray, told);
        StalledPipe pipe;
        QVERIFY(pipe.isValid());
        const qsizetype filled = pipe.fill();
        QVERIFY(filled > 0);
        ErrorWriter writer("test", pipe.writeEnd());
        for (int k = 0; k < given; ++k)
            writer.notice(numbered("aviso ", k));

        QByteArrayList expected;
        for (int k = 0; k < std::min(given, 100); ++k)
            expected.append(numbered("aviso ", k).chopped(1));
        if (!told.isEmpty())
            expected.append(told);
        QCOMPARE(linesAfter(pipe.drain(), filled), expected);

        writer.notice("depois\n");
        QCOMPARE(linesAfter(pipe.drain(), filled), expected + QByteArrayList{"depois"});
    }

    // A notice given as room returns, while kept ones still wait, goes after the count of
    // those left out, as they were left out before it.
    void aNoticeAfterTheCountFollowsIt()
    {
        StalledPipe pipe;
        QVERIFY(pipe.isValid());
        const qsizetype filled = pipe.fill();
        QVERIFY(filled > 0);
        ErrorWriter writer("test", pipe.writeEnd());
        // Kept notices that take more than the pipe holds, so some still wait.
        const QByteArray notice(100, 'n');
        for (int k = 0; k <= ErrorWriter::kKeptNotices; ++k)
            writer.notice(notice + '\n');
        pipe.readSome(filled);
        writer.notice("depois\n");

        QByteArrayList expected(ErrorWriter::kKeptNotices, notice);
        expected.append("test: 1 aviso omitido: a saída de erro padrão não tinha espaço.");
        expected.append("depois");
        QCOMPARE(linesAfter(pipe.drain(), filled), expected);
    }

    // A notice refused for good (here a datagram longer than its socket takes; in the
    // field a full disk) is lost, and those after it still go.
    void aNoticeRefusedForGoodHoldsNothingUp()
    {
        int ends[2];
        QVERIFY(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends) == 0);
        const int size = 4096;
        QVERIFY(::setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &size, sizeof size) == 0);
        QByteArrayList received;
        {
            ErrorWriter writer("test", ends[1]);
            writer.notice(QByteArray(65536, 'x') + '\n');
            writer.notice("depois\n");
            quarvel::test::runEventLoopPasses();
            char buffer[256];
            ssize_t n = 0;
            while ((n = ::recv(ends[0], buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
                received.append(QByteArray(buffer, n));
        }
        ::close(ends[0]);
        ::close(ends[1]);
        QCOMPARE(received, QByteArrayList{"depois\n"});
    }

    // The end gives what waits one try: what fits goes, the rest is left, and the
    // writer does not wait for the reader.
    void theEndGivesWhatWaitsOneTry()
    {
        StalledPipe pipe;
        QVERIFY(pipe.isValid());
        const qsizetype filled = pipe.fill();
        QVERIFY(filled > 0);
        const QByteArray notice(100, 'n');
        {
            ErrorWriter writer("test", pipe.writeEnd());
            for (int k = 0; k < 50; ++k)
                writer.notice(notice + '\n');
            // Room, which the event loop has not seen: the filler read.
            pipe.readSome(filled);
        }
        // Whole notices only, as many as the room took.
        const QByteArray received = pipe.read();
        const QByteArrayList lines = linesAfter(received, filled);
        QCOMPARE(lines, QByteArrayList(int(filled / (notice.size() + 1)), notice));
        QVERIFY(received.endsWith('\n'));
    }

    // Qt's messages, the program's and Qt's own, from any thread, go through the writer
    // for as long as it takes them; the window's qCritical among them.
    void qtMessagesGoThroughTheWriter()
    {
        StalledPipe pipe;
        QVERIFY(pipe.isValid());
        g_caught.clear();
        const QtMessageHandler before = qInstallMessageHandler(catchMessage);
        {
            ErrorWriter writer("test", pipe.writeEnd());
            writer.takeQtMessages();
            qCritical("%s", "Não foi possível preparar os sinais de parada");
            std::thread([] { qWarning("de outra thread"); }).join();
            // Qt's own: a connection to nothing.
            QObject::connect(nullptr, &QObject::destroyed, nullptr, [] {});
            QTRY_VERIFY(pipe.read().contains("invalid nullptr parameter"));
        }
        // Once the writer is gone, they go back to the handler that was there before it.
        qWarning("depois");
        qInstallMessageHandler(before);
        QCOMPARE(g_caught, QByteArrayList{"depois"});
        const QByteArrayList lines = linesAfter(pipe.read(), 0);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QByteArray("Não foi possível preparar os sinais de parada"));
        QCOMPARE(lines[1], QByteArray("de outra thread"));
        QVERIFY2(lines[2].contains("QObject::connect"), lines[2].constData());
    }

    // A writer that never took Qt's messages leaves their handler as it found it.
    void aWriterThatTookNoMessagesLeavesTheirHandler()
    {
        StalledPipe pipe;
        QVERIFY(pipe.isValid());
        g_caught.clear();
        const QtMessageHandler before = qInstallMessageHandler(catchMessage);
        {
            ErrorWriter writer("test", pipe.writeEnd());
        }
        qWarning("depois");
        qInstallMessageHandler(before);
        QCOMPARE(g_caught, QByteArrayList{"depois"});
    }

    // From a thread other than the writer's, with the pipe full: the call returns, and
    // what waits goes once the writer's own thread sees room, each time the pipe fills.
    void anotherThreadWaitsForNothing()
    {
        StalledPipe pipe;
        QVERIFY(pipe.isValid());
        const qsizetype filled = pipe.fill();
        QVERIFY(filled > 0);
        ErrorWriter writer("test", pipe.writeEnd());
        writer.takeQtMessages();
        std::thread([] {
            for (int k = 0; k < 3; ++k)
                qWarning("aviso %d", k);
        }).join();
        QCOMPARE(linesAfter(pipe.drain(), filled), QByteArrayList({"aviso 0", "aviso 1", "aviso 2"}));

        const qsizetype refilled = pipe.drain().size() + pipe.fill();
        std::thread([] { qWarning("aviso 3"); }).join();
        QCOMPARE(linesAfter(pipe.drain(), refilled), QByteArrayList({"aviso 3"}));
    }

    // A file, as "2>>" hands it over, gets the notices where its offset stands, after
    // what is there already.
    void aFileGetsNoticesAfterWhatItHolds()
    {
        QTemporaryFile file;
        QVERIFY(file.open());
        QVERIFY(file.write("antes\n") == 6);
        QVERIFY(file.flush());
        {
            ErrorWriter writer("test", file.handle());
            writer.notice("aviso\n");
        }
        QVERIFY(file.seek(0));
        QCOMPARE(file.readAll(), QByteArray("antes\naviso\n"));
    }

    // The shortest notices go as they are, and those after them follow: no bytes is
    // nothing to write, one byte is one written.
    void theShortestNoticesHoldNothingUp_data()
    {
        QTest::addColumn<QByteArray>("notice");
        QTest::newRow("no bytes") << QByteArray();
        QTest::newRow("one byte") << QByteArray("\n");
    }
    void theShortestNoticesHoldNothingUp()
    {
        QFETCH(QByteArray, notice);
        StalledPipe pipe;
        QVERIFY(pipe.isValid());
        ErrorWriter writer("test", pipe.writeEnd());
        writer.notice(notice);
        writer.notice("aviso\n");
        QCOMPARE(pipe.drain(), notice + "aviso\n");
    }

    // A long notice of which the pipe takes a single byte at first goes on from there.
    void aLongNoticeBegunWithOneByteGoesOnWhole()
    {
        StalledPipe pipe;
        QVERIFY(pipe.isValid());
        QVERIFY(pipe.fillAllBut(1));
        // Past a page by one byte: the pipe fills its last byte first.
        const QByteArray notice = QByteArray(4096, 'l') + '\n';
        ErrorWriter writer("test", pipe.writeEnd());
        writer.notice(notice);
        writer.notice("depois\n");
        QCOMPARE(linesAfter(pipe.drain(), 4095), QByteArrayList({notice.chopped(1), "depois"}));
    }

    // The count of notices left out takes the status line's row, clearing it first; the
    // status line is drawn again under it.
    void theStatusComesBackUnderTheCount()
    {
        StalledPipe pipe;
        QVERIFY(pipe.isValid());
        ErrorWriter writer("test", pipe.writeEnd());
        writer.status("estado\r");
        const qsizetype drawn = pipe.read().size();
        const qsizetype filled = pipe.fill();
        QVERIFY(filled > 0);
        for (int k = 0; k <= ErrorWriter::kKeptNotices; ++k)
            writer.notice(numbered("aviso ", k));
        const QByteArray told = pipe.drain().mid(drawn + filled);
        QVERIFY2(told.endsWith("\r\033[Ktest: 1 aviso omitido: a saída de erro padrão não tinha espaço.\nestado\r"),
                 told.right(100).constData());
    }

    // A reader that takes the bytes as they come, while the writer writes a notice far
    // longer than the pipe: every byte arrives, in order, whichever write it went in.
    void aReaderAtWorkGetsALongNoticeExact()
    {
        StalledPipe pipe;
        QVERIFY(pipe.isValid());
        QByteArray notice(1 << 20, Qt::Uninitialized);
        for (qsizetype k = 0; k < notice.size(); ++k)
            notice[k] = char('a' + k % 23);
        notice.back() = '\n';
        std::atomic<qsizetype> got{0};
        std::atomic<bool> stop{false};
        std::thread reader([&] {
            while (!stop && got < notice.size())
                got = pipe.read().size();
        });
        {
            ErrorWriter writer("test", pipe.writeEnd());
            writer.notice(notice);
            QDeadlineTimer deadline(30000);
            while (got < notice.size() && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        stop = true;
        reader.join();
        const QByteArray &received = pipe.read();
        QCOMPARE(received.size(), notice.size());
        QVERIFY(received == notice);
    }
};

QTEST_GUILESS_MAIN(TestErrorWriter)
#include "tst_errorwriter.moc"
