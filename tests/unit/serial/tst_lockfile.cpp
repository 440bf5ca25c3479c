// Who a lock file says holds a port, in each form serial programs write it, and what
// names nobody: the bytes only, as another user may plant them.

#include "serial/portlock.h"

#include <QObject>
#include <QTest>

using quarvel::LockOwner;
using quarvel::parseLockFile;

// Gives parseLockFile() raw bytes, with no file or running process involved. The pid decides
// whether there is an owner at all: a good pid with an unusable name still gives one, with an
// empty program, while a bad pid gives none.
class TestLockFile : public QObject
{
    Q_OBJECT

private slots:
    void aLockFileNamesItsHolder_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("pid");
        QTest::addColumn<QString>("program");
        QTest::newRow("UUCP's ten places") << QByteArray("      4242\n") << qint64(4242) << QString();
        QTest::newRow("a tab before the pid") << QByteArray("\t4242\n") << qint64(4242) << QString();
        QTest::newRow("minicom's names on the pid's line")
            << QByteArray("      4242 minicom root\n") << qint64(4242) << QStringLiteral("minicom");
        QTest::newRow("a tab before minicom's name") << QByteArray("4242\tminicom root\n") << qint64(4242)
                                                     << QStringLiteral("minicom");
        QTest::newRow("a name that ends the file") << QByteArray("4242 minicom") << qint64(4242)
                                                   << QStringLiteral("minicom");
        QTest::newRow("Qt's lines: pid, name, host")
            << QByteArray("4242\nquarvel\nnavio\n") << qint64(4242) << QStringLiteral("quarvel");
        // The CR must not stay at the end of the name.
        QTest::newRow("Qt's lines ending in CR LF")
            << QByteArray("4242\r\nquarvel\r\nnavio\r\n") << qint64(4242) << QStringLiteral("quarvel");
        QTest::newRow("a name of 32 characters") << QByteArray("4242 " + QByteArray(32, 'n') + "\n") << qint64(4242)
                                                 << QString(32, u'n');
        // One character past the limit of 32 drops the whole name; it is not cut short, and the
        // pid still counts.
        QTest::newRow("a name too long to be one") << QByteArray("4242 " + QByteArray(33, 'n') + "\n") << qint64(4242)
                                                   << QString();
        QTest::newRow("a name with a control character")
            << QByteArray("4242 mini\x1b[2Jcom\n") << qint64(4242) << QString();
        QTest::newRow("a name past ASCII") << QByteArray("4242 mini\xe7om\n") << qint64(4242) << QString();
        // The blank promises a name but none follows, so the next line is tried.
        QTest::newRow("no name on the line, Qt's on the next")
            << QByteArray("4242 \nquarvel\n") << qint64(4242) << QStringLiteral("quarvel");
        QTest::newRow("every digit in the pid") << QByteArray("1234567890\n") << qint64(1234567890) << QString();
        QTest::newRow("the largest pid") << QByteArray("2147483647\n") << qint64(2147483647) << QString();
        // A name counts only when a blank parts it from the pid, so neither abc nor root is taken.
        QTest::newRow("letters straight after the pid are no name")
            << QByteArray("4242abc root\n") << qint64(4242) << QString();
        // The literal is split because a hex escape takes in every hex digit after it, and the c
        // of com is one.
        QTest::newRow("a name with DEL") << QByteArray("4242 mini\x7f" "com\n") << qint64(4242) << QString();
        QTest::newRow("four digits, no NUL: text") << QByteArray("4242") << qint64(4242) << QString();
        // Low byte first: 0x92 + 0x10 × 256 = 146 + 4096 = 4242. The length is given because the
        // bytes contain NULs.
        QTest::newRow("old UUCP's binary pid") << QByteArray("\x92\x10\x00\x00", 4) << qint64(4242) << QString();
        QTest::newRow("old UUCP's binary pid 1") << QByteArray("\x01\x00\x00\x00", 4) << qint64(1) << QString();
        // The NULs mark these four bytes as binary, so the pid is 0x3231, from '1' (0x31) and '2'
        // (0x32), and not 12.
        QTest::newRow("a binary pid whose bytes read as digits")
            << QByteArray("12\x00\x00", 4) << qint64(0x3231) << QString();
    }
    void aLockFileNamesItsHolder()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, pid);
        QFETCH(QString, program);
        const std::optional<LockOwner> owner = parseLockFile(bytes);
        // Leaves the test when there is no owner, before the lines below read through it.
        QVERIFY(owner.has_value());
        QCOMPARE(owner->pid, pid);
        QCOMPARE(owner->program, program);
    }

    void aLockFileThatNamesNoProcess_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("blanks only") << QByteArray("   \t\n");
        QTest::newRow("a name, no pid") << QByteArray("minicom\n");
        QTest::newRow("pid 0") << QByteArray("0000000000\n");
        // This is 2^31, which would turn negative if it were forced into a signed 32-bit pid.
        QTest::newRow("one past the largest pid") << QByteArray("2147483648\n");
        // Its first ten digits are the largest pid, so a parser that stopped after ten would
        // accept it.
        QTest::newRow("the largest pid and a digit more") << QByteArray("21474836470\n");
        QTest::newRow("a number far past any pid") << QByteArray("99999999999999999999999\n");
        QTest::newRow("a binary pid 0") << QByteArray("\x00\x00\x00\x00", 4);
        // The last byte is the highest, and its 0x80 sets the sign bit.
        QTest::newRow("a negative binary pid") << QByteArray("\x00\x00\x00\x80", 4);
        // The blanks fill bytes 0 to 255, so the pid starts just past the 256 bytes the parser may
        // look at.
        QTest::newRow("a pid only past the bytes read") << QByteArray(256, ' ') + "4242\n";
    }
    void aLockFileThatNamesNoProcess()
    {
        QFETCH(QByteArray, bytes);
        const std::optional<LockOwner> owner = parseLockFile(bytes);
        // The pid is put in the failure message only when there is an owner, as reading an empty
        // optional is undefined.
        QVERIFY2(!owner, owner ? qPrintable(QString::number(owner->pid)) : "");
    }
};

QTEST_GUILESS_MAIN(TestLockFile)
#include "tst_lockfile.moc"
