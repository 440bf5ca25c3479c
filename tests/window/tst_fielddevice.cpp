// The window with the devices a rig meets in the field: one that stops reading or reads
// slowly, one whose cable is pulled. A port another program holds is the port
// component's matter (tst_mscomm) and a failed start's (tst_transfer).

#include "serial/mscomm.h"
#include "support/controls.h"
#include "support/eventloop.h"
#include "support/windowrig.h"
#include "support/wirelines.h"
#include "window/byteslabel.h"
#include "window/module1.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace quarvel;
using test::control;
using test::isSubsequence;
using test::numberedLines;
using test::receivedLines;
using test::WindowRig;

namespace {

// A tick as the timer delivers it, through the window's own event routing.
void tick(Form1 &form)
{
    QMetaObject::invokeMethod(control<QTimer>(form, "Timer1"), "timeout");
}

} // namespace

class TestFieldDevice : public QObject
{
    Q_OBJECT

private slots:
    void aStalledDeviceIsToldOnceAndTheTransferGoesOn()
    {
        WindowRig rig;
        const QList<QByteArray> lines = numberedLines(200, 1024);
        rig.load(lines.join('\n') + '\n');
        QVERIFY(rig.start());
        auto *comm = control<MSComm>(rig.form(), "MSComm1");
        rig.device().setReading(false);

        // Far more than the pseudo-terminal holds: lines must be skipped.
        QList<QByteArray> sent;
        for (int k = 0; k < 200; ++k) {
            tick(rig.form());
            sent.append(lines.at(k));
            QCoreApplication::processEvents();
        }

        // Every tick counted as shown, sent or skipped.
        QCOMPARE(control<BytesLabel>(rig.form(), "Label3")->caption(), lines.last());
        QCOMPARE(rig.desktop().boxes.size(), 1);
        const test::FakeDesktop::Box &notice = rig.desktop().boxes.first();
        QCOMPARE(notice.icon, QMessageBox::Information);
        QCOMPARE(notice.title, QStringLiteral("quarvel"));
        QCOMPARE(notice.text, comm->transmitFullText());
        QVERIFY2(notice.text.startsWith(QStringLiteral("O dispositivo na porta 1 (")), qPrintable(notice.text));
        QVERIFY(comm->PortOpen());
        QCOMPARE(control<QPushButton>(rig.form(), "Command2")->text(), QStringLiteral("PARAR"));
        QCOMPARE(control<QLabel>(rig.form(), "Label4")->text(), QStringLiteral("SERIAL TRANSFERINDO"));
        QVERIFY(rig.desktop().endings.isEmpty());

        // Reading again, the device gets what waited, then the current line: the wrap
        // tick re-sends the last line, and the cycle starts over.
        rig.device().setReading(true);
        QTRY_COMPARE_WITH_TIMEOUT(comm->OutBufferCount(), 0, 60000);
        tick(rig.form());
        tick(rig.form());
        sent << lines.last() << lines.first();
        QTRY_VERIFY_WITH_TIMEOUT(rig.device().received().endsWith(lines.first() + "\r\n"), 60000);
        const QList<QByteArray> got = receivedLines(rig.device().received());
        QVERIFY2(isSubsequence(got, sent), "a line arrived torn, glued, or out of the cycle's order");
        QVERIFY(got.size() < sent.size());
        QCOMPARE(rig.desktop().boxes.size(), 1);
    }

    void aPulledCableStopsTheTransferWithOneBox_data()
    {
        QTest::addColumn<int>("ticksInTheGap"); // between the failure and its report
        QTest::addColumn<bool>("timerRunning");
        QTest::addColumn<QByteArray>("answer"); // what the device sent before
        QTest::addColumn<QByteArray>("shown"); // Label3 at the end
        QTest::addColumn<qint16>("cursor");
        QTest::addColumn<QByteArray>("next"); // the first line to the device plugged back in
        QTest::newRow("pulled between ticks, the timer running, an answer on show")
            << 0 << true << QByteArray("last words") << QByteArray("A") << qint16(2) << QByteArray("B\r\n");
        QTest::newRow("pulled, two ticks before the report comes")
            << 2 << false << QByteArray() << QByteArray("C") << qint16(0) << QByteArray("C\r\n");
    }
    void aPulledCableStopsTheTransferWithOneBox()
    {
        QFETCH(int, ticksInTheGap);
        QFETCH(bool, timerRunning);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, shown);
        QFETCH(qint16, cursor);
        QFETCH(QByteArray, next);

        WindowRig rig;
        rig.load("A\nB\nC\n");
        QVERIFY(rig.start());
        QCOMPARE(rig.tick(), QByteArray("A\r\n"));
        if (!answer.isEmpty()) {
            rig.device().write(answer);
            QTRY_COMPARE(control<Module1>(rig.form(), "Module1")->ReceivedText, answer);
        }
        if (timerRunning)
            control<QTimer>(rig.form(), "Timer1")->start();

        rig.device().closeMaster();
        // The first tick finds the line gone; the component closes the port and its
        // report waits for the event loop. Later ticks land in between.
        for (int k = 0; k < ticksInTheGap; ++k)
            tick(rig.form());
        QTRY_COMPARE(rig.desktop().boxes.size(), 1);
        test::runEventLoopPasses();
        QCOMPARE(rig.desktop().boxes.size(), 1);
        const QString text = rig.desktop().boxes.first().text;
        QVERIFY2(text.startsWith(QStringLiteral("Erro 207: a comunicação com a porta 1 (%1/ttyUSB0) falhou: ")
                                     .arg(rig.dir().devPath())),
                 qPrintable(text));
        QVERIFY(rig.desktop().endings.isEmpty());

        QVERIFY(!control<QTimer>(rig.form(), "Timer1")->isActive());
        QVERIFY(!control<MSComm>(rig.form(), "MSComm1")->PortOpen());
        QCOMPARE(control<QPushButton>(rig.form(), "Command2")->text(), QStringLiteral("TRANSFERIR"));
        QCOMPARE(control<QLabel>(rig.form(), "Label4")->text(), QStringLiteral("SERIAL PARADA"));
        // Every tick counted as shown; what the device said last stays on show.
        QCOMPARE(control<BytesLabel>(rig.form(), "Label3")->caption(), shown);
        QCOMPARE(control<Module1>(rig.form(), "Module1")->LineCursor, cursor);
        QCOMPARE(control<Module1>(rig.form(), "Module1")->ReceivedText, answer);
        QCOMPARE(control<BytesLabel>(rig.form(), "Label1")->text(), QString::fromLatin1(answer));

        // Plugged back in: the replay goes on where it stood.
        test::PtyDevice replugged;
        rig.dir().link(QStringLiteral("ttyUSB0"), replugged.slavePath());
        QVERIFY(rig.start());
        rig.form().Timer1_Timer();
        QCOMPARE(rig.takeReceived(replugged), next);
    }
};

QTEST_MAIN(TestFieldDevice)
#include "tst_fielddevice.moc"
