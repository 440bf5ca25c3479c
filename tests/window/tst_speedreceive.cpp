/*
 * Works the window against a test serial device to check that the speed buttons set both Label7
 * and the port's baud rate, and that received bytes reach the display unchanged. A test clicks
 * buttons or writes bytes to the device, then reads back the device, the port component and the
 * labels. Each run builds its own WindowRig, so no row inherits a file, a speed or a received text
 * from another.
 */
#include "serial/mscomm.h"
#include "support/controls.h"
#include "support/windowrig.h"
#include "window/byteslabel.h"
#include "window/module1.h"
#include "window/shape.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace quarvel;
using test::control;
using test::WindowRig;

class TestSpeedReceive : public QObject
{
    Q_OBJECT

private slots:
    // Each character of presses is one click, in order, and the last one decides: "49" clicks 4800
    // and then 9600, so 9600 is expected. The empty row clicks nothing and pins the starting
    // state, where the port runs at 9600 although Label7 has no text.
    void speedButtons_data()
    {
        QTest::addColumn<QString>("presses"); // 9 for "9600bps", 4 for "4800bps"
        QTest::addColumn<bool>("duringTransfer");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("baud");
        QTest::newRow("9600 twice") << "99" << false << "9600bps" << 9600;
        QTest::newRow("4800 then 9600") << "49" << false << "9600bps" << 9600;
        QTest::newRow("4800 before any load") << "4" << false << "4800bps" << 4800;
        QTest::newRow("4800 during a transfer") << "4" << true << "4800bps" << 4800;
        QTest::newRow("9600 then 4800 during a transfer") << "94" << true << "4800bps" << 4800;
        QTest::newRow("no press at all: 9600, caption empty") << "" << true << "" << 9600;
    }
    // Rows take one of two paths that meet at the baud rate check: the speed is changed on a port
    // already open, or it is chosen first and has to last until a later load and start.
    void speedButtons()
    {
        QFETCH(QString, presses);
        QFETCH(bool, duringTransfer);
        QFETCH(QString, caption);
        QFETCH(int, baud);

        WindowRig rig;
        if (duringTransfer) {
            rig.load("A\nB\n");
            QTest::mouseClick(control<QPushButton>(rig.form(), "Command2"), Qt::LeftButton);
            QVERIFY(control<QTimer>(rig.form(), "Timer1")->isActive());
        }
        for (const QChar press : presses)
            QTest::mouseClick(control<QPushButton>(rig.form(), press == u'9' ? "Command3" : "Command4"), Qt::LeftButton);
        QCOMPARE(control<QLabel>(rig.form(), "Label7")->text(), caption);
        QVERIFY(rig.desktop().boxes.isEmpty());

        if (!duringTransfer) {
            QVERIFY(!control<QPushButton>(rig.form(), "Command2")->isEnabled());
            rig.load("A\nB\n");
            QTest::mouseClick(control<QPushButton>(rig.form(), "Command2"), Qt::LeftButton);
        }
        QCOMPARE(rig.device().baudRate(), baud);
        QVERIFY(control<QTimer>(rig.form(), "Timer1")->isActive());
        QCOMPARE(control<QPushButton>(rig.form(), "Command2")->text(), QStringLiteral("PARAR"));
        QCOMPARE(control<QLabel>(rig.form(), "Label4")->text(), QStringLiteral("SERIAL TRANSFERINDO"));
        QCOMPARE(control<Shape>(rig.form(), "Shape1")->fillColour(), 222222);
        // Stopped so that the timer cannot add a tick of its own. The one tick below must then
        // send the first line, which shows that the clicks have not moved the replay.
        control<QTimer>(rig.form(), "Timer1")->stop();
        QCOMPARE(rig.tick(), QByteArray("A\r\n"));
    }

    // A speed chosen during a transfer is set on the port as it stands. Closing and
    // reopening it instead would drop the device's line for a moment and whatever bytes
    // were on their way.
    void aSpeedChangeKeepsTheOpenPortOpen_data()
    {
        QTest::addColumn<QString>("presses"); // 9 for "9600bps", 4 for "4800bps"
        QTest::addColumn<int>("baud");
        QTest::newRow("4800") << "4" << 4800;
        QTest::newRow("4800 and back to 9600") << "49" << 9600;
        QTest::newRow("9600, the speed it has") << "9" << 9600;
    }
    void aSpeedChangeKeepsTheOpenPortOpen()
    {
        QFETCH(QString, presses);
        QFETCH(int, baud);

        WindowRig rig;
        rig.load("A\nB\n");
        QVERIFY(rig.start());
        QCOMPARE(rig.tick(), QByteArray("A\r\n"));
        // The mark has to go on after the port is open and before the clicks. Opening a port sets
        // it up afresh, so a mark that is still there afterwards proves that no reopening took
        // place.
        rig.device().markSettings();
        for (const QChar press : presses)
            QTest::mouseClick(control<QPushButton>(rig.form(), press == u'9' ? "Command3" : "Command4"), Qt::LeftButton);

        QCOMPARE(rig.device().baudRate(), baud);
        QVERIFY2(rig.device().settingsMarked(), "the port was closed and opened again");
        QVERIFY(control<MSComm>(rig.form(), "MSComm1")->PortOpen());
        QCOMPARE(rig.tick(), QByteArray("B\r\n"));
        QVERIFY(rig.desktop().boxes.isEmpty());
    }

    void receivedText_data()
    {
        using Deliveries = QList<QByteArray>;
        QTest::addColumn<Deliveries>("deliveries");
        QTest::newRow("plain text") << Deliveries{"$RATTM,01,2.5,045.0,T*00"};
        QTest::newRow("CR LF inside, kept as they are") << Deliveries{"one\r\ntwo\r\n"};
        // The length is given because the data starts with NUL; without it the constructor would
        // stop there and yield an empty array.
        QTest::newRow("NUL and high bytes") << Deliveries{QByteArray("\x00\x80\xe7\xff", 4)};
        QTest::newRow("two in a row: only the second stays") << Deliveries{"first", "second"};
    }
    void receivedText()
    {
        QFETCH(QList<QByteArray>, deliveries);
        WindowRig rig;
        rig.load("A\n");
        QVERIFY(rig.start());
        for (const QByteArray &delivery : deliveries) {
            rig.device().write(delivery);
            // Waiting here before the next write keeps "first" and "second" from arriving as one
            // delivery. The caption is then compared without a wait, so it has to change together
            // with ReceivedText.
            QTRY_COMPARE(control<Module1>(rig.form(), "Module1")->ReceivedText, delivery);
            QCOMPARE(control<BytesLabel>(rig.form(), "Label1")->caption(), delivery);
        }
        QCOMPARE(control<BytesLabel>(rig.form(), "Label1")->geometry(), QRect(136, 56, 577, 33));

        // A stop, a load and a tick leave it on show.
        rig.tick();
        rig.load("B\n");
        QTest::mouseClick(control<QPushButton>(rig.form(), "Command2"), Qt::LeftButton);
        QCOMPARE(control<BytesLabel>(rig.form(), "Label1")->caption(), deliveries.last());
        QVERIFY(rig.desktop().boxes.isEmpty());
    }

    void anEmptyDeliveryEmptiesTheDisplay()
    {
        WindowRig rig;
        rig.load("A\n");
        QVERIFY(rig.start());
        rig.device().write("hello");
        QTRY_COMPARE(control<BytesLabel>(rig.form(), "Label1")->text(), QStringLiteral("hello"));
        // A receive notification whose data was already taken delivers nothing. The
        // receive notification is CommEvent 2, the number other programs' handlers test.
        QCOMPARE(control<MSComm>(rig.form(), "MSComm1")->CommEvent(), qint16(2));
        // Calls the handler by hand once "hello" has been taken, so it finds no data. ReceivedText
        // must be empty at once, while the label is given time to follow.
        rig.form().MSComm1_OnComm();
        QVERIFY(control<Module1>(rig.form(), "Module1")->ReceivedText.isEmpty());
        QTRY_VERIFY(control<BytesLabel>(rig.form(), "Label1")->text().isEmpty());
    }
};

QTEST_MAIN(TestSpeedReceive)
#include "tst_speedreceive.moc"
