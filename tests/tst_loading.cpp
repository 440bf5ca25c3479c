/*
 * Drives the window as a user would: a file is written, its path goes into Text1, Command1 is
 * clicked, and the outcome is read from the list's store, Module1's LineCursor, the enabled state
 * of Command2 and the recorded message boxes. Successive loads in one window add to the same
 * store, and LineCursor follows the total count. A failed or cut load shows up as a message box,
 * not as an exception. Each test builds its own WindowRig, so nothing carries over between tests.
 */
#include "replay/linestore.h"
#include "support/controls.h"
#include "support/windowrig.h"
#include "window/byteslabel.h"
#include "window/linelist.h"
#include "window/module1.h"
#include "window/shape.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace quarvel;
using test::control;
using test::WindowRig;

namespace {

// XORs the bytes between "$" and "*" and writes the sum as two uppercase hex digits. For "AB" the
// sum is 0x41 ^ 0x42 = 3, which number() writes as "3" and the padding turns into "03"; without
// the padding a sum under 0x10 would not match the two digits in the file.
QByteArray nmeaChecksum(QByteArrayView body)
{
    quint8 sum = 0;
    for (char c : body)
        sum ^= quint8(c);
    return QByteArray::number(sum, 16).rightJustified(2, '0').toUpper();
}

} // namespace

class TestLoading : public QObject
{
    Q_OBJECT

private slots:
    void aLoadArmsTheReplay_data()
    {
        QTest::addColumn<QList<QByteArray>>("files");
        QTest::addColumn<int>("cursor");
        // The last line ending closes line C and does not open a fourth, empty one.
        QTest::newRow("A, B, C") << QList<QByteArray>{"A\r\nB\r\nC\r\n"} << 3;
        QTest::newRow("an empty file still enables TRANSFERIR") << QList<QByteArray>{""} << 0;
        // 3 lines and then 2 more give 5: the cursor is the store's count, not the size of the
        // last file.
        QTest::newRow("the whole count after a second load") << QList<QByteArray>{"A\nB\nC\n", "D\nE\n"} << 5;
        // Equal lines are not merged, so loading one file twice gives 3 + 3 = 6.
        QTest::newRow("the same file twice") << QList<QByteArray>{"A\nB\nC\n", "A\nB\nC\n"} << 6;
    }
    void aLoadArmsTheReplay()
    {
        QFETCH(QList<QByteArray>, files);
        QFETCH(int, cursor);
        WindowRig rig;
        for (const QByteArray &file : files)
            rig.load(file);
        QCOMPARE(control<LineList>(rig.form(), "List1")->store().count(), cursor);
        // LineCursor is cast so that both sides of QCOMPARE are int.
        QCOMPARE(int(control<Module1>(rig.form(), "Module1")->LineCursor), cursor);
        QVERIFY(control<QPushButton>(rig.form(), "Command2")->isEnabled());
        // A load touches nothing of the replay's display.
        QVERIFY(control<BytesLabel>(rig.form(), "Label3")->text().isEmpty());
        QVERIFY(!control<Shape>(rig.form(), "Shape1")->isVisible());
        QVERIFY(rig.desktop().boxes.isEmpty());
    }

    // A failed load must leave earlier lines and the cursor alone, and must not enable Command2 in
    // a window that has loaded nothing.
    void aFileThatCannotBeOpenedChangesNothing()
    {
        WindowRig rig;
        rig.load("A\nB\n");
        control<QLineEdit>(rig.form(), "Text1")->setText(rig.dir().devPath() + "/absent.nmea");
        QTest::mouseClick(control<QPushButton>(rig.form(), "Command1"), Qt::LeftButton);

        QCOMPARE(control<LineList>(rig.form(), "List1")->store().count(), 2);
        QCOMPARE(control<Module1>(rig.form(), "Module1")->LineCursor, qint16(2));
        QCOMPARE(rig.desktop().boxes.size(), 1);
        QVERIFY(rig.desktop().boxes.first().text.contains("absent.nmea"));
        QVERIFY(rig.desktop().boxes.first().text.contains(QString::fromUtf8("não existe")));

        // Here the path is an existing folder, a different failure from the absent file above. An
        // empty file enables Command2, a failed load does not.
        WindowRig fresh;
        control<QLineEdit>(fresh.form(), "Text1")->setText(fresh.dir().devPath());
        QTest::mouseClick(control<QPushButton>(fresh.form(), "Command1"), Qt::LeftButton);
        QVERIFY(!control<QPushButton>(fresh.form(), "Command2")->isEnabled());
        QCOMPARE(fresh.desktop().boxes.size(), 1);
    }

    void aFileOverTheCapacityIsCutAndSaysSo()
    {
        QByteArray lines;
        // Three lines past the capacity of 32767, 32770 in all, so the load has to cut.
        for (int i = 0; i < LineStore::kCapacity + 3; ++i)
            lines += "$GPTXT,01,01,01,line " + QByteArray::number(i) + "\r\n";
        WindowRig rig;
        // A path is shown as it is, even one that looks like a placeholder.
        const QString path = rig.dir().devPath() + QStringLiteral("/big %2%3.nmea");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(lines);
        file.close();
        control<QLineEdit>(rig.form(), "Text1")->setText(path);
        QTest::mouseClick(control<QPushButton>(rig.form(), "Command1"), Qt::LeftButton);
        QCOMPARE(control<LineList>(rig.form(), "List1")->store().count(), LineStore::kCapacity);
        // 32767 is also the largest qint16, so a full store is the most the cursor can hold.
        QCOMPARE(control<Module1>(rig.form(), "Module1")->LineCursor, qint16(LineStore::kCapacity));
        QVERIFY(control<QPushButton>(rig.form(), "Command2")->isEnabled());
        QCOMPARE(rig.desktop().boxes.size(), 1);
        // The path goes in through one arg() call, so its own "%2%3" stays as text; a further
        // arg() call on the result would replace the "%2".
        QVERIFY2(rig.desktop().boxes.first().text.contains(
                     QStringLiteral("\"%1\" passa do limite de 32767 linhas na memória: foram carregadas 32767 linhas")
                         .arg(path)),
                 qPrintable(rig.desktop().boxes.first().text));
        QCOMPARE(rig.desktop().boxes.first().title, QStringLiteral("quarvel"));

        // With the store already full, the load adds nothing and brings a second box with its own
        // wording, different from that of a file cut part way.
        rig.load("X\n");
        QCOMPARE(control<LineList>(rig.form(), "List1")->store().count(), LineStore::kCapacity);
        QCOMPARE(rig.desktop().boxes.size(), 2);
        QVERIFY(rig.desktop().boxes.last().text.contains(QString::fromUtf8("já está cheia")));
    }

    // A new user's first "Carregar Arquivo" loads the sample that ships with the program.
    void theDefaultPathLoadsTheShippedSample()
    {
        // Text1 is left untouched, so the click loads whatever path the window starts with.
        WindowRig rig;
        QTest::mouseClick(control<QPushButton>(rig.form(), "Command1"), Qt::LeftButton);
        QVERIFY(rig.desktop().boxes.isEmpty());
        QCOMPARE(control<LineList>(rig.form(), "List1")->store().count(), 60);

        QStringList kinds;
        // Position 0 holds the newest line, so counting down visits the sample in file order.
        for (int p = control<LineList>(rig.form(), "List1")->store().count() - 1; p >= 0; --p) {
            const QByteArray line = control<LineList>(rig.form(), "List1")->store().at(p);
            // The "*" stands third from the end, before two checksum digits. In "$GPGGA*56", 9
            // bytes long, at(6) is "*", sliced(1, 5) is "GPGGA", whose XOR is 0x56, and mid(3, 3)
            // is "GGA".
            QVERIFY2(line.startsWith('$') && line.at(line.size() - 3) == '*', line.constData());
            QCOMPARE(line.right(2), nmeaChecksum(QByteArrayView(line).sliced(1, line.size() - 4)));
            kinds.append(QString::fromLatin1(line.mid(3, 3)));
        }
        for (const char *kind : {"GGA", "RMC", "VTG", "ZDA", "HDT"})
            QVERIFY2(kinds.contains(QLatin1String(kind)), kind);
    }
};

// The window's widgets need the application object that QTEST_MAIN creates. The moc file is
// included below because the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TestLoading)
#include "tst_loading.moc"
