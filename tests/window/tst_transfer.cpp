/*
 * Checks how a loaded file is replayed over the serial port, from the start button through the
 * timer ticks to the bytes that the device receives, and what happens when a start or a speed
 * change fails. The tests load a file, start the transfer and then tick by hand, comparing the
 * wire, Label3 and the indicator after a tick. The replay position belongs to the window and not
 * to the port, so it outlives a stop, a new start and a change of port; a load sends it back to
 * the first line.
 */
#include "replay/replaytick.h"
#include "serial/mscomm.h"
#include "support/controls.h"
#include "support/windowrig.h"
#include "window/byteslabel.h"
#include "window/colours.h"
#include "window/shape.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

using namespace quarvel;
using test::control;
using test::PtyDevice;
using test::WindowRig;

namespace {

// Short names keep the colour lists in the rows readable. In those rows a bare B or D is a colour,
// while a quoted "B" is a line of the file.
constexpr int D = kIndicatorDark;
constexpr int B = kIndicatorBright;

} // namespace

class TestTransfer : public QObject
{
    Q_OBJECT

private slots:
    void replaysTheCycle_data()
    {
        using Lines = QList<QByteArray>;
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Lines>("shown"); // Label3 after each tick; the wire gets it + CR LF
        QTest::addColumn<QList<int>>("colours");

        // Three lines make a cycle of four ticks: A, B and C are showing ticks, and the fourth,
        // the wrap tick, sends C again. Only showing ticks flip the colour. From dark, A gives
        // bright, B dark and C bright, the wrap keeps bright, and the next A gives dark, so the
        // second cycle runs in the opposite colours.
        QTest::newRow("A, B, C: the last line twice, then again from the first")
            << QByteArray("A\r\nB\r\nC\r\n") << Lines{"A", "B", "C", "C", "A", "B", "C", "C", "A"}
            << QList<int>{B, D, B, B, D, B, D, D, B};
        QTest::newRow("one line: showing and wrap ticks alternate")
            << QByteArray("X\n") << Lines{"X", "X", "X", "X"} << QList<int>{B, B, D, D};
        // With no lines there is nothing to show, so a tick sends only the line ending and the
        // indicator stays as the start left it.
        QTest::newRow("empty file: CR LF alone, the colour stays")
            << QByteArray() << Lines{"", "", ""} << QList<int>{D, D, D};
        QTest::newRow("an empty stored line is a showing tick")
            << QByteArray("A\n\nB\n") << Lines{"A", "", "B", "B", "A"} << QList<int>{B, D, B, B, D};
        // Both lengths are explicit because a NUL comes first: 6 bytes with the line feed in the
        // file, 5 without it on show.
        QTest::newRow("NUL and high bytes go out as they are")
            << QByteArray("\x00\x80\xe7\xff$\n", 6) << Lines{QByteArray("\x00\x80\xe7\xff$", 5)}
            << QList<int>{B};
    }
    void replaysTheCycle()
    {
        QFETCH(QByteArray, file);
        QFETCH(QList<QByteArray>, shown);
        QFETCH(QList<int>, colours);

        WindowRig rig;
        rig.load(file);
        QVERIFY(rig.start());
        // The start itself does not flip the indicator, so the colours expected below count from
        // dark.
        QCOMPARE(control<Shape>(rig.form(), "Shape1")->fillColour(), D);
        QVERIFY(control<Shape>(rig.form(), "Shape1")->isVisible());

        for (qsizetype k = 0; k < shown.size(); ++k) {
            QCOMPARE(rig.tick(), shown.at(k) + "\r\n");
            QCOMPARE(control<BytesLabel>(rig.form(), "Label3")->caption(), shown.at(k));
            QCOMPARE(control<Shape>(rig.form(), "Shape1")->fillColour(), colours.at(k));
        }
        QVERIFY(rig.desktop().boxes.isEmpty());
    }

    // What the screen shows of the indicator follows each showing tick, not only what the
    // indicator says its colour is.
    void theIndicatorOnTheScreenFollowsTheTicks()
    {
        WindowRig rig;
        rig.load("A\nB\n");
        QVERIFY(rig.start());
        // The centre is in the coordinates of the shape's parent and is used as a pixel position
        // in the grabbed window, so the lookup relies on the two matching.
        const QPoint middle = control<Shape>(rig.form(), "Shape1")->geometry().center();
        // Takes a new grab on each call, which lets QTRY_COMPARE repeat it until the repaint has
        // reached the screen.
        const auto onScreen = [&] {
            return rig.form().screen()->grabWindow(rig.form().winId()).toImage().pixelColor(middle);
        };
        QTRY_COMPARE(onScreen(), fromBgr(D));
        rig.tick();
        QTRY_COMPARE(onScreen(), fromBgr(B));
        rig.tick();
        QTRY_COMPARE(onScreen(), fromBgr(D));
    }

    void anIndicatorInAnotherColourTurnsDark()
    {
        WindowRig rig;
        rig.load("A\n");
        QVERIFY(rig.start());
        // A first tick from dark would give bright. Starting from a colour that is neither of the
        // two shows that the tick turns bright only from dark and does not simply alternate.
        control<Shape>(rig.form(), "Shape1")->setFillColour(0x123456);
        rig.tick();
        QCOMPARE(control<Shape>(rig.form(), "Shape1")->fillColour(), D);
    }

    void startShowsTheRunningState()
    {
        WindowRig rig;
        rig.load("A\n");
        // Clicks the button itself and leaves the timer running, because the last check waits for
        // a tick that no test code triggers.
        QTest::mouseClick(control<QPushButton>(rig.form(), "Command2"), Qt::LeftButton);
        QVERIFY(control<MSComm>(rig.form(), "MSComm1")->PortOpen());
        QVERIFY(control<QTimer>(rig.form(), "Timer1")->isActive());
        QCOMPARE(control<QPushButton>(rig.form(), "Command2")->text(), QStringLiteral("PARAR"));
        QVERIFY(control<QLabel>(rig.form(), "Label4")->isVisible());
        QCOMPARE(control<QLabel>(rig.form(), "Label4")->text(), QStringLiteral("SERIAL TRANSFERINDO"));
        QVERIFY(control<Shape>(rig.form(), "Shape1")->isVisible());

        // The timer itself ticks (once a second, as the design state says; its pace is
        // measured in bench/, not here).
        QTRY_COMPARE_WITH_TIMEOUT(rig.device().received(), QByteArray("A\r\n"), 30000);
    }

    void stopAndStartGoOnWhereTheReplayStood()
    {
        WindowRig rig;
        rig.load("A\nB\nC\n");
        QVERIFY(rig.start());
        QCOMPARE(rig.tick(), QByteArray("A\r\n"));
        QCOMPARE(rig.tick(), QByteArray("B\r\n"));

        QTest::mouseClick(control<QPushButton>(rig.form(), "Command2"), Qt::LeftButton);
        QVERIFY(!control<QTimer>(rig.form(), "Timer1")->isActive());
        QVERIFY(!control<MSComm>(rig.form(), "MSComm1")->PortOpen());
        QCOMPARE(control<QPushButton>(rig.form(), "Command2")->text(), QStringLiteral("TRANSFERIR"));
        QCOMPARE(control<QLabel>(rig.form(), "Label4")->text(), QStringLiteral("SERIAL PARADA"));
        QVERIFY(control<QLabel>(rig.form(), "Label4")->isVisible());
        QVERIFY(control<Shape>(rig.form(), "Shape1")->isVisible());
        // Two showing ticks have taken the indicator to bright and back to dark, so dark is also
        // the colour it had before the stop.
        QCOMPARE(control<Shape>(rig.form(), "Shape1")->fillColour(), D);
        QTRY_COMPARE(control<BytesLabel>(rig.form(), "Label3")->text(), QStringLiteral("B"));

        QVERIFY(rig.start());
        QCOMPARE(control<QPushButton>(rig.form(), "Command2")->text(), QStringLiteral("PARAR"));
        QCOMPARE(control<QLabel>(rig.form(), "Label4")->text(), QStringLiteral("SERIAL TRANSFERINDO"));
        QCOMPARE(control<Shape>(rig.form(), "Shape1")->fillColour(), D);
        // C comes next because A and B went out before the stop. The second C is the wrap tick,
        // and A then opens a new cycle.
        QCOMPARE(rig.tick(), QByteArray("C\r\n"));
        QCOMPARE(control<Shape>(rig.form(), "Shape1")->fillColour(), B);
        QCOMPARE(rig.tick(), QByteArray("C\r\n"));
        QCOMPARE(rig.tick(), QByteArray("A\r\n"));
    }

    void aLoadDuringATransferRestartsTheCycle()
    {
        WindowRig rig;
        rig.load("A\nB\nC\n");
        QVERIFY(rig.start());
        // The timer has to be running before the load, or the check after it could not tell
        // whether the load leaves it running. It is stopped again before the seven ticks are
        // counted.
        control<QTimer>(rig.form(), "Timer1")->start();
        QCOMPARE(rig.tick(), QByteArray("A\r\n"));
        QCOMPARE(rig.tick(), QByteArray("B\r\n"));

        rig.load("D\nE\n");
        QVERIFY(control<QTimer>(rig.form(), "Timer1")->isActive());
        QVERIFY(control<MSComm>(rig.form(), "MSComm1")->PortOpen());
        control<QTimer>(rig.form(), "Timer1")->stop();

        QList<QByteArray> sent;
        for (int k = 0; k < 7; ++k)
            sent.append(rig.tick());
        // The load adds its lines to those already stored and moves the replay to the first. With
        // A, B, C, D and E stored, five ticks show them, the sixth repeats E as the wrap, and the
        // seventh is A again. Had the position been kept, the first tick would have sent C.
        QCOMPARE(sent, (QList<QByteArray>{"A\r\n", "B\r\n", "C\r\n", "D\r\n", "E\r\n", "E\r\n", "A\r\n"}));
    }

    void theNextStartOpensTheNewlyTypedPort()
    {
        WindowRig rig;
        PtyDevice second;
        rig.dir().link(QStringLiteral("ttyUSB1"), second.slavePath());
        rig.load("A\nB\nC\n");
        QVERIFY(rig.start());
        QCOMPARE(rig.tick(), QByteArray("A\r\n"));

        control<QLineEdit>(rig.form(), "Text2")->setText(QStringLiteral("2"));
        // Typing a new number does not touch the open port: B still arrives at the first device.
        // The number counts only at the next start.
        QCOMPARE(rig.tick(), QByteArray("B\r\n"));

        QTest::mouseClick(control<QPushButton>(rig.form(), "Command2"), Qt::LeftButton);
        QVERIFY(rig.start());
        // The tick handler is called directly because the bytes are to be read from the second
        // device. C shows that the replay carries on across the change of port.
        rig.form().Timer1_Timer();
        QCOMPARE(rig.takeReceived(second), QByteArray("C\r\n"));
        QVERIFY(rig.device().received().isEmpty());
    }

    void aFailedStartShowsOneMessageAndEndsTheProgram_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("why"); // <dev>: the folder of the devices
        const QString noNumber = QString::fromUtf8("“%1” não é um número de porta.");
        // <dev> stays in the text as a mark, since the folder belongs to a rig that does not exist
        // yet when the rows are built. The test puts the real path in.
        const QString noPort = QString::fromUtf8("A porta %1 não existe; as portas encontradas são 1 = <dev>/ttyUSB0.");
        QTest::newRow("empty") << "" << false << QString::fromUtf8("Nenhum número de porta foi informado.");
        QTest::newRow("letters") << "abc" << false << noNumber.arg("abc");
        QTest::newRow("port name") << "COM1" << false << noNumber.arg("COM1");
        QTest::newRow("fraction") << "1.5" << false << noNumber.arg("1.5");
        QTest::newRow("exponent") << "1e2" << false << noNumber.arg("1e2");
        QTest::newRow("hexadecimal") << "0x10" << false << noNumber.arg("0x10");
        const QString outOfRange = QString::fromUtf8("O número de porta %1 está fora do intervalo de -32.768 a 32.767.");
        QTest::newRow("above 32767") << "32768" << false << outOfRange.arg("32768");
        QTest::newRow("below -32768") << "-32769" << false << outOfRange.arg("-32769");
        QTest::newRow("far above") << "99999" << false << outOfRange.arg("99999");
        // These three lie within the 16-bit range, so they pass as numbers and fail only when the
        // port is looked up. The rows above fail before any lookup.
        QTest::newRow("zero") << "0" << false << noPort.arg("0");
        QTest::newRow("negative") << "-1" << false << noPort.arg("-1");
        QTest::newRow("no such port") << "9" << false << noPort.arg("9");
        QTest::newRow("held by another program")
            << "1" << true << QString::fromUtf8("A porta 1 (<dev>/ttyUSB0) está em uso por outro programa.");
    }
    void aFailedStartShowsOneMessageAndEndsTheProgram()
    {
        QFETCH(QString, port);
        QFETCH(bool, busy);
        QFETCH(QString, why);

        WindowRig rig;
        // Uses the same ports as the window, so opening port 1 here, before the click, makes it
        // busy. Being declared after the rig, it is destroyed first, while the rig's folder still
        // exists.
        MSComm other(rig.dir().ports());
        if (busy) {
            other.setCommPort(1);
            other.setPortOpen(true);
        }
        rig.load("A\n");
        control<QLineEdit>(rig.form(), "Text2")->setText(port);
        QTest::mouseClick(control<QPushButton>(rig.form(), "Command2"), Qt::LeftButton);

        QCOMPARE(rig.desktop().boxes.size(), 1);
        const test::FakeDesktop::Box &box = rig.desktop().boxes.first();
        QCOMPARE(box.text, QString::fromUtf8("Não foi possível abrir a porta serial."));
        QCOMPARE(box.title, QStringLiteral("quarvel"));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
        // Under it, why, and what OK does.
        QCOMPARE(box.detail, test::failedStartDetail(why.replace(QStringLiteral("<dev>"), rig.dir().devPath())));
        // The fake desktop records the ending instead of carrying it out, which is why the test
        // can go on and look at the window afterwards. Exactly one ending, with the value 1, is
        // expected.
        QCOMPARE(rig.desktop().endings, QList<int>{1});
        QVERIFY(!control<MSComm>(rig.form(), "MSComm1")->PortOpen());
        QVERIFY(!control<QTimer>(rig.form(), "Timer1")->isActive());

        // The program is ending: no further event is handled.
        QTest::mouseClick(control<QPushButton>(rig.form(), "Command3"), Qt::LeftButton);
        // This click would normally put "9600bps" in Label7, so an empty label shows that it was
        // ignored.
        QVERIFY(control<QLabel>(rig.form(), "Label7")->text().isEmpty());
        QCOMPARE(rig.desktop().boxes.size(), 1);
    }

    // A port that refuses the speed (here one whose device has just gone, before the
    // component has heard of it) keeps the speed it had, and so does Label7.
    void aSpeedThePortRefusesIsNotShown()
    {
        WindowRig rig;
        rig.load("A\n");
        QVERIFY(rig.start());
        QTest::mouseClick(control<QPushButton>(rig.form(), "Command3"), Qt::LeftButton);
        QCOMPARE(control<QLabel>(rig.form(), "Label7")->text(), QStringLiteral("9600bps"));

        rig.device().closeMaster();
        // click() runs the handler at once, without a turn of the event loop after the device
        // closes, so the refusal comes from setting the speed and not from an earlier notice of
        // the loss.
        control<QPushButton>(rig.form(), "Command4")->click();
        QCOMPARE(rig.desktop().boxes.size(), 1);
        QVERIFY2(rig.desktop().boxes.first().text.startsWith(QStringLiteral("Erro 206: ")),
                 qPrintable(rig.desktop().boxes.first().text));
        QCOMPARE(control<QLabel>(rig.form(), "Label7")->text(), QStringLiteral("9600bps"));
        // The port component must agree with the label: both still give 9600, so the refused 4800
        // is left in neither.
        QCOMPARE(control<MSComm>(rig.form(), "MSComm1")->Settings(), QStringLiteral("9600,n,8,1"));
    }
};

QTEST_MAIN(TestTransfer)
#include "tst_transfer.moc"
