/*
 * Writes small files to a temporary folder, loads them with loadReplayFile into a LineStore, and
 * checks which lines were stored, how many were added and which limit ended the load. Lines go in
 * at the front, so position 0 holds the newest line and expected lists read backwards from the
 * file. A load ends in one of two ways: it returns a LoadResult, whose limit says why it stopped
 * early, or it throws an Error for a failed opening or read, with its Portuguese text checked
 * here. Helpers stand in for a failing read or a file changed during the load, and last as long as
 * their objects are in scope.
 */
#include "common/error.h"
#include "replay/linestore.h"
#include "replay/replayfile.h"
#include "support/readfault.h"
#include "support/replaceaftercheck.h"
#include "support/storelines.h"
#include "support/wirelines.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quarvel;
using test::numberedLines;
using test::positions;

namespace {

// The ids are given as numbers, with no lookup by name. The child in asNobody takes this uid and
// unreadableFileFails gives the file to it, so the process that tries the load owns the file.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// Runs what in a child process that has given up root for nobody, and returns the text
// it gave back; empty when the child could not become nobody.
QString asNobody(const std::function<QString()> &what)
{
    int channel[2];
    if (::pipe(channel) != 0)
        qFatal("cannot make a pipe");
    // Giving up root cannot be undone in a process, so a child does it and the test program keeps
    // its own rights.
    const pid_t child = ::fork();
    // The child leaves through _exit on each path: a plain exit would run the exit handlers and
    // flush the buffers it inherited from the parent.
    if (child == 0) {
        ::close(channel[0]);
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups or its gid. If one of the three calls fails, the child writes nothing and the
        // parent gets an empty text.
        if (::setgroups(0, nullptr) == 0 && ::setgid(kNoGroup) == 0 && ::setuid(kNobody) == 0) {
            const QByteArray text = what().toUtf8();
            if (::write(channel[1], text.constData(), size_t(text.size())) != text.size())
                ::_exit(1);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    // The bytes are gathered whole and decoded at the end, since a read of 512 bytes may cut a
    // UTF-8 character such as “ or ã in two.
    QByteArray text;
    char buffer[512];
    // Reads until end of file, which comes because the parent has closed its own copy of the
    // writing end; with that copy open, read would wait forever. An interrupted read is tried
    // again, any other failure ends the loop.
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno != EINTR)
            break;
        if (got > 0)
            text.append(buffer, got);
    }
    ::close(channel[0]);
    // Reaps the child, so that no zombie stays. It comes after the reading: a child with more text
    // than the pipe holds could not end before the parent reads it.
    int status = 0;
    ::waitpid(child, &status, 0);
    return QString::fromUtf8(text);
}

} // namespace

// The one folder m_dir serves all the slots and is removed with the test object. Each slot makes
// its own LineStore and writes the files it needs, so none depends on what another one loaded.
class TestReplayFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes content to name in the shared folder and returns the path. A name used again is
    // truncated first, so rows may share one. The QFile closes as the function returns, which puts
    // the bytes in the file before the caller loads it.
    QString fixture(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write fixture");
        file.write(content);
        return path;
    }

private slots:
    // Three loads into one store, with CRLF, with LF and with a last line that has no break, show
    // that each load adds in front of what is there and reports only its own lines in added.
    void storesNewestLineAtTheFront()
    {
        LineStore store;
        const LoadResult first = loadReplayFile(fixture("abc.txt", "A\r\nB\r\nC\r\n"), store);
        QCOMPARE(first.added, 3);
        QCOMPARE(positions(store), (QList<QByteArray>{"C", "B", "A"}));

        const LoadResult second = loadReplayFile(fixture("de.txt", "D\nE"), store);
        QCOMPARE(second.added, 2);
        QCOMPARE(second.limit, LoadLimit::None);
        QCOMPARE(positions(store), (QList<QByteArray>{"E", "D", "C", "B", "A"}));

        // Loading the same file again stores its lines again: 3 + 2 + 3 = 8. Position 0 is the C
        // of this load; position 7 is the A of the first load, pushed back by the seven lines that
        // came after it.
        loadReplayFile(fixture("abc.txt", "A\r\nB\r\nC\r\n"), store);
        QCOMPARE(store.count(), 8);
        QCOMPARE(store.at(0), QByteArray("C"));
        QCOMPARE(store.at(7), QByteArray("A"));
    }

    void keepsEveryByte()
    {
        LineStore store;
        QByteArray all;
        // Gathers the 254 byte values that are not line breaks, NUL and those above 127 among
        // them, so a loader that took the bytes for a C string or decoded them as text would be
        // caught.
        for (int b = 0; b < 256; ++b) {
            if (b != '\r' && b != '\n')
                all.append(char(b));
        }
        // The two breaks in a row make an empty line between the two long ones, and it must be
        // stored as a line of its own.
        loadReplayFile(fixture("bytes.bin", all + "\n\n" + all), store);
        QCOMPARE(positions(store), (QList<QByteArray>{all, "", all}));
    }

    // A file of no bytes has no line at all, unlike a file with a lone break, which has one empty
    // line.
    void emptyFileAddsNothing()
    {
        LineStore store;
        const LoadResult result = loadReplayFile(fixture("empty.txt", ""), store);
        QCOMPARE(result.added, 0);
        QCOMPARE(store.count(), 0);
    }

    void openFailures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("absent") << m_dir.filePath("no-such-file.nmea") << "o arquivo não existe";
        QTest::newRow("directory") << m_dir.path() << "o caminho é uma pasta";
        QTest::newRow("empty path") << QString() << "nenhum caminho foi informado";
        // The space in front makes this a relative path that does not exist, while the same path
        // trimmed would name the file just written.
        QTest::newRow("path with spaces is not trimmed")
            << " " + fixture("padded.txt", "A\n") << "o arquivo não existe";
        // The system would take the path only up to the NUL, naming another file.
        QTest::newRow("a path with a NUL in it")
            << fixture("cut.txt", "A\n") + QChar(0) + "more" << "o arquivo não existe";
        // The path gets 6,000 more characters, past the 4,096 Linux takes. Each name in it is one
        // letter long, so it is the path as a whole that is too long.
        QTest::newRow("a path longer than the system takes")
            << m_dir.path() + QStringLiteral("/a").repeated(3000) << "o caminho ou um dos nomes nele é longo demais";
    }

    void openFailures()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        LineStore store;
        // A line already in the store shows that a failed opening neither clears the store nor
        // adds to it.
        store.insertFront("kept");
        try {
            loadReplayFile(path, store);
            // QFAIL returns from the test here. Without it, a load that wrongly succeeded would
            // skip the catch, and the checks on the error would not run.
            QFAIL("the load did not fail");
        } catch (const Error &error) {
            QCOMPARE(error.code(), ErrorCode::FileOpenFailed);
            QVERIFY2(error.text().contains(reason), qPrintable(error.text()));
            QVERIFY2(error.text().contains(path), qPrintable(error.text()));
        }
        QCOMPARE(positions(store), QList<QByteArray>{"kept"});
    }

    // A block device is refused by its kind, before it is opened: this node names no
    // driver (block major 0 is never given to one), so opening it fails with another
    // reason, and only the check before the opening gives this one.
    void aBlockDeviceIsNotRead()
    {
        const QString path = m_dir.filePath(QStringLiteral("block"));
        const QByteArray name = QFile::encodeName(path);
        // Making a device node takes a privilege that an ordinary user lacks, and some containers
        // withhold it from root too; the test is then skipped, not failed.
        if (::mknod(name.constData(), S_IFBLK | 0600, makedev(0, 0)) != 0)
            QSKIP("no block device node can be made here");
        const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        // Checks the premise first: if this node could be opened, the message below would not show
        // that the refusal came before the opening.
        QCOMPARE(fd, -1);
        LineStore store;
        try {
            loadReplayFile(path, store);
            QFAIL("the load did not fail");
        } catch (const Error &error) {
            QCOMPARE(error.text(), QStringLiteral("não foi possível abrir o arquivo “%1”: o caminho é um "
                                                  "dispositivo de blocos, não um arquivo comum.")
                                       .arg(path));
        }
    }

    // A file that another program replaces or removes between the look at its kind and
    // its opening is refused all the same, at once, with what the path has become.
    void aFileChangedAfterTheCheck_data()
    {
        QTest::addColumn<bool>("byAFifo");
        QTest::addColumn<QString>("reason");
        QTest::newRow("replaced by a FIFO") << true << "o caminho é um pipe nomeado (FIFO), não um arquivo comum";
        QTest::newRow("removed") << false << "o arquivo não existe";
    }

    void aFileChangedAfterTheCheck()
    {
        QFETCH(bool, byAFifo);
        QFETCH(QString, reason);
        const QString path = fixture(byAFifo ? QStringLiteral("replaced.nmea") : QStringLiteral("removed.nmea"), "A\n");
        QString fifo;
        // The replacement is made beforehand, so the change itself can happen between two steps of
        // the load. In the other row fifo stays null, and the file is removed with nothing put in
        // its place.
        if (byAFifo) {
            fifo = m_dir.filePath(QStringLiteral("replacement.fifo"));
            QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        }
        LineStore store;
        {
            // The block keeps the change in force just for this load. Opening a FIFO for reading
            // normally waits for a writer, and there is none here, so a loader that opened it in
            // the plain way would hang the test.
            const test::ReplaceAfterCheck change(path, fifo);
            try {
                loadReplayFile(path, store);
                QFAIL("the load did not fail");
            } catch (const Error &error) {
                QCOMPARE(error.code(), ErrorCode::FileOpenFailed);
                QCOMPARE(error.text(), QStringLiteral("não foi possível abrir o arquivo “%1”: %2.").arg(path, reason));
            }
        }
        QCOMPARE(store.count(), 0);
    }

    // Root reads every file, so as root the load runs in a child that has become nobody.
    void unreadableFileFails()
    {
        QTemporaryDir dir;
        // A QTemporaryDir is open to its owner alone. Without read and search rights for others,
        // nobody would be stopped at the folder, and the file's own permissions would not be
        // tested.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                       | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                       | QFileDevice::ExeOther));
        const QString path = dir.filePath(QStringLiteral("secret.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("A\n");
        file.close();
        // The owner keeps the right to write but not to read. The content had to be written and
        // the file closed before this.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        // With the file given to nobody, the run as root tests the same case as a run by an
        // ordinary user: an owner without the right to read.
        if (geteuid() == 0)
            QCOMPARE(::chown(QFile::encodeName(path).constData(), kNobody, kNoGroup), 0);

        // Returns its verdict as text, because it may run in the forked child, where a failed
        // QtTest check would not reach the parent's results. A wrong outcome gives a text of its
        // own, which the last check below then shows.
        const auto load = [&path] {
            LineStore store;
            try {
                loadReplayFile(path, store);
                return QStringLiteral("the load did not fail");
            } catch (const Error &error) {
                if (error.code() != ErrorCode::FileOpenFailed || store.count() != 0)
                    return QStringLiteral("the store changed, or a failure other than the opening's");
                return error.text();
            }
        };
        const QString text = geteuid() == 0 ? asNobody(load) : load();
        // Here empty means that the child sent nothing back, as happens when it may not change its
        // ids, for instance in a restricted container.
        if (text.isEmpty())
            QSKIP("this root may not become nobody, so no file is unreadable here");
        QVERIFY2(text.contains(QStringLiteral("“%1”: sem permissão de leitura.").arg(path)), qPrintable(text));
    }

    void readFailingPartWayKeepsWhatWasRead_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("failAfter");
        QTest::addColumn<QList<QByteArray>>("kept");
        QTest::addColumn<QString>("before");
        // Eight bytes are “A”, “B” with their breaks (4) and “half” (4). The fault comes inside
        // the third line, so two lines are kept and the piece “half” is not stored as a line.
        QTest::newRow("in the third line")
            << QByteArray("A\nB\nhalf a line\n") << 8 << QList<QByteArray>{"B", "A"} << "2 linhas";
        // Three bytes are “A”, its break and the “h” of “half”: one whole line, which also tries
        // the singular “1 linha” in the message.
        QTest::newRow("in the second line") << QByteArray("A\nhalf\n") << 3 << QList<QByteArray>{"A"} << "1 linha";
        QTest::newRow("at the first byte") << QByteArray("A\n") << 0 << QList<QByteArray>{} << "0 linhas";
    }

    void readFailingPartWayKeepsWhatWasRead()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, failAfter);
        QFETCH(QList<QByteArray>, kept);
        QFETCH(QString, before);
        // The name has %1 and %2 in it on purpose. A message built by one arg call after another
        // would put the line count into the path; the expected text below uses the form of arg
        // that fills both places in one pass.
        const QString path = fixture(QStringLiteral("flaky %1%2.nmea"), content);
        const test::ReadFault fault(path, failAfter);
        LineStore store;
        try {
            loadReplayFile(path, store);
            QFAIL("the read did not fail");
        } catch (const Error &error) {
            QCOMPARE(error.code(), ErrorCode::FileReadFailed);
            // The system's own words, in Portuguese; never its English text.
            QCOMPARE(error.text(), QStringLiteral("a leitura do arquivo “%1” falhou depois de %2: falha de entrada e "
                                                  "saída; o dispositivo foi desconectado ou deixou de responder.")
                                       .arg(path, before));
        }
        QCOMPARE(positions(store), kept);
    }

    // A read interrupted by a signal is made again; nothing is lost or read twice.
    void anInterruptedReadIsTakenUp()
    {
        const QString path = fixture(QStringLiteral("interrupted.nmea"), "A\nB\nC\n");
        // Three bytes end just after “B”, before its break. A loader that dropped or reread the
        // bytes around the interruption would store something other than B there.
        const test::ReadFault fault(path, 3, EINTR);
        LineStore store;
        const LoadResult result = loadReplayFile(path, store);
        QCOMPARE(result.added, 3);
        QCOMPARE(result.limit, LoadLimit::None);
        QCOMPARE(positions(store), (QList<QByteArray>{"C", "B", "A"}));
    }

    // Whatever the path is and however the load ends, the file is closed afterwards.
    void leavesNoFileOpen()
    {
        // Only the difference between two counts has a meaning: the listing may hold the dot
        // entries and its own descriptor, the same both times.
        const auto openFiles = [] { return QDir(QStringLiteral("/proc/self/fd")).count(); };
        LineStore store;
        const QString path = fixture("closed.txt", "A\nB\n");
        const QString fifo = m_dir.filePath(QStringLiteral("closed.fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // This file makes the load stop early without an error, at its second line, which is one
        // byte too long.
        const QString longLine = fixture("long-line.txt", "A\n" + QByteArray(kMaxLineLength + 1, 'x'));
        // Counted after the fixtures are made and before the first load. The loads that follow end
        // in different ways: whole, at a limit, refused at the opening (absent, folder, FIFO) and
        // failed during the read.
        const auto before = openFiles();
        loadReplayFile(path, store);
        loadReplayFile(longLine, store);
        QVERIFY_THROWS_EXCEPTION(Error, loadReplayFile(m_dir.filePath("absent"), store));
        QVERIFY_THROWS_EXCEPTION(Error, loadReplayFile(m_dir.path(), store));
        QVERIFY_THROWS_EXCEPTION(Error, loadReplayFile(fifo, store));
        {
            const test::ReadFault fault(path, 2);
            QVERIFY_THROWS_EXCEPTION(Error, loadReplayFile(path, store));
        }
        QCOMPARE(openFiles(), before);
    }

    // A load stops at the first line past the store's 32,767 and says so; a path is
    // shown as it is, even one that looks like a placeholder.
    void stopsAtTheLineCapacity_data()
    {
        // The column before is how many lines the store holds at the start; first and newest are
        // the oldest and the last line this load should add, left empty where it adds none.
        QTest::addColumn<int>("before");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("added");
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("newest");
        QTest::addColumn<LoadLimit>("limit");
        QTest::addColumn<QString>("message");
        // Three lines more than fit: 32,770 against 32,767.
        const QList<QByteArray> lines = numberedLines(LineStore::kCapacity + 3, 0);
        const auto fileOf = [](const QList<QByteArray> &fileLines) { return fileLines.join("\r\n") + "\r\n"; };
        const QString cut = QStringLiteral("O arquivo “%1” passa do limite de 32.767 linhas na memória: %2 dele, e o "
                                           "restante do arquivo foi descartado.");
        const QString full =
            QStringLiteral("A memória de linhas já está cheia (32.767 linhas): nenhuma linha de “%1” foi carregada.");

        // The argument “%1” puts the placeholder back where it was, so the row fills in just the
        // count and the test fills in the path later. Of the 32,770 lines the last three are
        // dropped, and the newest one stored is at index 32,766.
        QTest::newRow("a file past the capacity")
            << 0 << fileOf(lines) << LineStore::kCapacity << lines.first() << lines.at(LineStore::kCapacity - 1)
            << LoadLimit::LineCount << cut.arg(QStringLiteral("%1"), QStringLiteral("foram carregadas 32.767 linhas"));
        // Filling the store to its last place is no limit reached: limit tells of a line refused,
        // and here none is.
        QTest::newRow("a file that fills the store")
            << 0 << fileOf(lines.mid(0, LineStore::kCapacity)) << LineStore::kCapacity << lines.first()
            << lines.at(LineStore::kCapacity - 1) << LoadLimit::None << QString();
        // The store starts with 32,766 lines, so X takes the last place and Y is refused.
        QTest::newRow("the last line that fits")
            << LineStore::kCapacity - 1 << QByteArray("X\r\nY\r\n") << 1 << QByteArray("X") << QByteArray("X")
            << LoadLimit::LineCount << cut.arg(QStringLiteral("%1"), QStringLiteral("foi carregada 1 linha"));
        QTest::newRow("a line into a full store") << LineStore::kCapacity << QByteArray("X\r\n") << 0 << QByteArray()
                                                  << QByteArray() << LoadLimit::LineCount << full;
        QTest::newRow("a last line without a break into a full store")
            << LineStore::kCapacity << QByteArray("X") << 0 << QByteArray() << QByteArray() << LoadLimit::LineCount
            << full;
        // A full store alone does not set the limit, since this file has no line to refuse.
        QTest::newRow("an empty file into a full store") << LineStore::kCapacity << QByteArray() << 0 << QByteArray()
                                                         << QByteArray() << LoadLimit::None << QString();
    }

    void stopsAtTheLineCapacity()
    {
        QFETCH(int, before);
        QFETCH(QByteArray, content);
        QFETCH(int, added);
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, newest);
        QFETCH(LoadLimit, limit);
        QFETCH(QString, message);
        LineStore store;
        for (int i = 0; i < before; ++i)
            store.insertFront("earlier");
        // The name looks like the placeholders %2 and %3, so a message that went on replacing
        // after the path was put in would come out changed.
        const QString path = fixture(QStringLiteral("big %2%3.nmea"), content);

        const LoadResult result = loadReplayFile(path, store);
        QCOMPARE(result.added, added);
        QCOMPARE(result.limit, limit);
        QCOMPARE(store.count(), before + added);
        if (added > 0) {
            // Each insertion moves the earlier lines back by one, so the first line of this file
            // ends up at added - 1, just in front of the lines stored before the load.
            QCOMPARE(store.at(added - 1), first);
            QCOMPARE(store.at(0), newest);
        }
        // A result with no limit gives an empty text. The empty message skips arg, which would
        // warn about a missing placeholder.
        QCOMPARE(loadLimitText(result, path), message.isEmpty() ? QString() : message.arg(path));
    }

    // The store itself refuses a line past its 32,767, whoever inserts it.
    void theStoreHoldsNoMoreThanItsCapacity()
    {
        LineStore store;
        for (int i = 0; i < LineStore::kCapacity; ++i) {
            if (!store.insertFront(QByteArray::number(i)))
                QFAIL(qPrintable(QStringLiteral("line %1 refused").arg(i)));
        }
        QVERIFY(store.isFull());
        QVERIFY(!store.insertFront("one more"));
        // An empty line takes no text but still takes a place, so the line count refuses it too.
        QVERIFY(!store.insertFront(QByteArray()));
        QCOMPARE(store.count(), LineStore::kCapacity);
        // The newest line is still 32766, the last one accepted: the refused insertions pushed
        // nothing out.
        QCOMPARE(store.at(0), QByteArray::number(LineStore::kCapacity - 1));
    }

    void stopsBeforeALineTooLong_data()
    {
        using Lines = QList<QByteArray>;
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Lines>("stored");
        QTest::addColumn<LoadLimit>("limit");
        const QByteArray atBound(kMaxLineLength, 'x');
        const QByteArray pastBound(kMaxLineLength + 1, 'x');
        // The bound is on the line's text without its break: with CR and LF this line takes two
        // bytes more than the bound and still loads.
        QTest::newRow("a line of 64 KiB loads") << "A\n" + atBound + "\r\nB\n" << Lines{"B", atBound, "A"}
                                                << LoadLimit::None;
        QTest::newRow("a last line of 64 KiB without a break loads")
            << "A\n" + atBound << Lines{atBound, "A"} << LoadLimit::None;
        // The load stops at the line that is too long and does not skip it, so the B after it is
        // not stored.
        QTest::newRow("a line of 64 KiB + 1 stops the load")
            << "A\n" + pastBound + "\nB\n" << Lines{"A"} << LoadLimit::LineLength;
        QTest::newRow("a last line of 64 KiB + 1 without a break")
            << "A\nB\n" + pastBound << Lines{"B", "A"} << LoadLimit::LineLength;
        // NUL is content and not a break, so these 1,048,576 bytes are a single line past the
        // bound, and nothing is stored.
        QTest::newRow("a megabyte without a break") << QByteArray(1 << 20, '\0') << Lines{} << LoadLimit::LineLength;
    }

    void stopsBeforeALineTooLong()
    {
        QFETCH(QByteArray, content);
        QFETCH(QList<QByteArray>, stored);
        QFETCH(LoadLimit, limit);
        LineStore store;
        const LoadResult result = loadReplayFile(fixture("long.nmea", content), store);
        QCOMPARE(result.limit, limit);
        QCOMPARE(result.added, stored.size());
        QCOMPARE(positions(store), stored);
    }

    // The text of every load counts towards the store's 256 MiB: a line whose text does not
    // fit is refused whole. Lines share their bytes here, so the store holds little memory.
    void theStoreHoldsNoMoreThanItsText()
    {
        const QByteArray line(kMaxLineLength, 'x');
        // 256 MiB ÷ 64 KiB = 4,096 lines, far below the 32,767 the store may count, so it is the
        // text limit that is met here. The division is exact, which lets the sum below equal the
        // capacity.
        const qsizetype fitting = LineStore::kTextCapacity / line.size();
        LineStore store;
        for (qsizetype i = 0; i < fitting; ++i)
            QVERIFY(store.insertFront(line));
        QCOMPARE(store.textSize(), LineStore::kTextCapacity);
        QVERIFY(!store.insertFront("x"));
        // The limit is on the bytes, so an empty line still goes into a store whose text is full;
        // that makes 4,097 lines.
        QVERIFY(store.insertFront(QByteArray()));
        QCOMPARE(store.count(), int(fitting) + 1);

        // Holds 4,095 lines, one short of full, leaving room for exactly 64 KiB. The file's first
        // line takes all of it and its second, a single byte, is refused.
        LineStore almost;
        for (qsizetype i = 0; i + 1 < fitting; ++i)
            almost.insertFront(line);
        const QString path = fixture("text.nmea", line + "\n" + "y\n");
        const LoadResult result = loadReplayFile(path, almost);
        QCOMPARE(result.added, 1);
        QCOMPARE(result.limit, LoadLimit::TextSize);
        QCOMPARE(almost.textSize(), LineStore::kTextCapacity);
        QCOMPARE(loadLimitText(result, path),
                 QStringLiteral("O arquivo “%1” passa do limite de 256 MiB de texto na memória: foi carregada 1 "
                                "linha dele, e o restante do arquivo foi descartado.")
                     .arg(path));

        const QString more = fixture("more.nmea", "z\n");
        // With no room for even one byte, the load adds nothing, and loadLimitText words that case
        // differently from a load cut part way.
        const LoadResult intoFull = loadReplayFile(more, almost);
        QCOMPARE(intoFull.added, 0);
        QCOMPARE(intoFull.limit, LoadLimit::TextSize);
        QCOMPARE(loadLimitText(intoFull, more),
                 QStringLiteral("A memória de linhas não tem espaço para mais texto (o limite é de 256 MiB): nenhuma "
                                "linha de “%1” foi carregada.")
                     .arg(more));
    }
};

// The main it makes runs a QCoreApplication, so no display is needed. The moc file is included
// after it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestReplayFile)
#include "tst_replayfile.moc"
