/*
 * Checks how a recorded file is split into lines and put into a LineStore, where each new line
 * goes to position 0 and older ones move back. loadReplayFile takes a path and returns how many
 * lines were added and whether some were left out; readLinesInto does the reading from an open
 * device, which lets a test supply one that fails. Failures are thrown as Error, and what was
 * already in the store must survive them. Fixture files share one temporary folder, while each
 * test makes its own store.
 */
#include "error.h"
#include "replay/linestore.h"
#include "replay/replayfile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace quarvel;

namespace {

// Lists the store from position 0 up, so newest first: a file with A, B, C reads back as C, B, A.
QList<QByteArray> positions(const LineStore &store)
{
    QList<QByteArray> lines;
    for (int p = 0; p < store.count(); ++p)
        lines.append(store.at(p));
    return lines;
}

// A device that hands out its bytes and then fails, as a disk or network share can.
class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
        // The device opens itself because readLinesInto expects one ready to read. Unbuffered
        // keeps QIODevice from collecting bytes in a buffer of its own.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

protected:
    // Fails only on a call made after the last byte is handed out. The 13 bytes of "A\nB\nhalf a
    // li", asked for 5 at a time, come as 5, 5 and 3, and the fourth call returns -1.
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_bytes.isEmpty()) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        const qint64 n = qMin<qint64>(maxSize, m_bytes.size());
        memcpy(data, m_bytes.constData(), size_t(n));
        m_bytes.remove(0, n);
        return n;
    }
    // Pure virtual in QIODevice, so it has to exist, though the device is opened for reading only.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
};

} // namespace

class TestReplayFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes the file anew, so a name can be used again, and returns its path. QFile closes and
    // flushes on return, before the caller loads it. A failure is fatal because QVERIFY returns no
    // value and cannot be used in a function that must return one.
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
    void storesNewestLineAtTheFront()
    {
        LineStore store;
        const LoadResult first = loadReplayFile(fixture("abc.txt", "A\r\nB\r\nC\r\n"), store);
        QCOMPARE(first.added, 3);
        QCOMPARE(positions(store), (QList<QByteArray>{"C", "B", "A"}));

        // "E" has no line ending and still counts as a line.
        const LoadResult second = loadReplayFile(fixture("de.txt", "D\nE"), store);
        QCOMPARE(second.added, 2);
        QVERIFY(!second.truncated);
        QCOMPARE(positions(store), (QList<QByteArray>{"E", "D", "C", "B", "A"}));

        // 3 + 2 + 3 = 8 lines: the repeated file is added again in front, and the very first A has
        // moved back to position 7.
        loadReplayFile(fixture("abc.txt", "A\r\nB\r\nC\r\n"), store);
        QCOMPARE(store.count(), 8);
        QCOMPARE(store.at(0), QByteArray("C"));
        QCOMPARE(store.at(7), QByteArray("A"));
    }

    void keepsEveryByte()
    {
        LineStore store;
        QByteArray all;
        // CR and LF are left out because they end lines; the other 254 values, zero included, must
        // come back unchanged.
        for (int b = 0; b < 256; ++b) {
            if (b != '\r' && b != '\n')
                all.append(char(b));
        }
        // Two line ends in a row enclose an empty line, which is stored and not skipped.
        loadReplayFile(fixture("bytes.bin", all + "\n\n" + all), store);
        QCOMPARE(positions(store), (QList<QByteArray>{all, "", all}));
    }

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
        // The file exists without the leading space, so a loader that trimmed the path would open
        // it and the row would fail.
        QTest::newRow("path with spaces is not trimmed")
            << " " + fixture("padded.txt", "A\n") << "o arquivo não existe";
    }

    void openFailures()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        LineStore store;
        // One line already there shows that a failed opening does not clear or change the store.
        store.insertFront("kept");
        try {
            loadReplayFile(path, store);
            QFAIL("the load did not fail");
        } catch (const Error &error) {
            QCOMPARE(error.code(), ErrorCode::FileOpenFailed);
            QVERIFY2(error.text().contains(reason), qPrintable(error.text()));
            QVERIFY2(error.text().contains(path), qPrintable(error.text()));
        }
        QCOMPARE(positions(store), QList<QByteArray>{"kept"});
    }

    void unreadableFileFails()
    {
        // Permission bits do not stop root from reading, so the test would fail there for no fault
        // of the loader.
        if (geteuid() == 0)
            QSKIP("root reads every file, so no file is unreadable here");
        const QString path = fixture("secret.txt", "A\n");
        QFile::setPermissions(path, QFileDevice::WriteOwner);
        LineStore store;
        QVERIFY_THROWS_EXCEPTION(Error, loadReplayFile(path, store));
        QCOMPARE(store.count(), 0);
    }

    void readFailingPartWayKeepsWhatWasRead()
    {
        LineStore store;
        // Two whole lines and an unfinished third. The half line is dropped, since its end was
        // never read, while A and B stay in the store and are the 2 the message counts.
        FailingDevice device("A\nB\nhalf a li");
        try {
            // The name is used only in the message, and its "%1%2" must come out as written.
            readLinesInto(device, store, QStringLiteral("flaky %1%2.nmea"));
            QFAIL("the read did not fail");
        } catch (const Error &error) {
            QCOMPARE(error.code(), ErrorCode::FileReadFailed);
            QVERIFY2(error.text().contains("\"flaky %1%2.nmea\" falhou depois de 2 linhas"), qPrintable(error.text()));
        }
        QCOMPARE(positions(store), (QList<QByteArray>{"B", "A"}));
    }

    void leavesNoFileOpen()
    {
        // Counts the process's open descriptors through Linux's /proc. The one that listing the
        // folder takes is in both counts, so it cancels out.
        const auto openFiles = [] { return QDir(QStringLiteral("/proc/self/fd")).count(); };
        LineStore store;
        const QString path = fixture("closed.txt", "A\nB\n");
        const auto before = openFiles();
        loadReplayFile(path, store);
        // The two ways of failing, an absent file and a folder, must give back their descriptors
        // just like a successful load.
        QVERIFY_THROWS_EXCEPTION(Error, loadReplayFile(m_dir.filePath("absent"), store));
        QVERIFY_THROWS_EXCEPTION(Error, loadReplayFile(m_dir.path(), store));
        QCOMPARE(openFiles(), before);
    }

    void stopsAtTheCapacity()
    {
        QByteArray lines;
        for (int i = 1; i <= LineStore::kCapacity + 3; ++i)
            lines += "$GPTXT," + QByteArray::number(i) + "\r\n";
        const QString path = fixture("big.nmea", lines);

        LineStore store;
        const LoadResult first = loadReplayFile(path, store);
        QCOMPARE(first.added, LineStore::kCapacity);
        QVERIFY(first.truncated);
        QCOMPARE(store.count(), LineStore::kCapacity);
        QCOMPARE(store.at(store.count() - 1), QByteArray("$GPTXT,1"));
        QCOMPARE(store.at(0), QByteArray("$GPTXT,32767"));

        const LoadResult intoFull = loadReplayFile(fixture("one.nmea", "X\n"), store);
        QCOMPARE(intoFull.added, 0);
        QVERIFY(intoFull.truncated);

        // Nothing was left out of an empty file, so it does not count as cut even though the store
        // has no room.
        const LoadResult emptyIntoFull = loadReplayFile(fixture("none.nmea", ""), store);
        QVERIFY(!emptyIntoFull.truncated);
        QCOMPARE(store.count(), LineStore::kCapacity);
    }
};

QTEST_GUILESS_MAIN(TestReplayFile)
#include "tst_replayfile.moc"
