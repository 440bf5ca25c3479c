// The window with the devices a rig meets in the field: one that stops reading or reads
// slowly, one whose cable is pulled, one another program holds.

#include "serial/mscomm.h"
#include "support/controls.h"
#include "support/eventloop.h"
#include "support/windowrig.h"
#include "support/wirelines.h"
#include "window/byteslabel.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

    void aPulledCableWithATickInTheGapGivesOneBox()
    {
        WindowRig rig;
        rig.load("A\nB\nC\n");
        QVERIFY(rig.start());
        QCOMPARE(rig.tick(), QByteArray("A\r\n"));

        rig.device().closeMaster();
        // The first tick finds the line gone; the component closes the port and its
        // report waits for the event loop. The second tick lands in between.
        tick(rig.form());
        tick(rig.form());
        QTRY_COMPARE(rig.desktop().boxes.size(), 1);
        test::runEventLoopPasses();
        QCOMPARE(rig.desktop().boxes.size(), 1);
        const QString text = rig.desktop().boxes.first().text;
        QVERIFY2(text.startsWith(QStringLiteral("Erro 207: a comunicação com a porta 1 (")), qPrintable(text));

        QVERIFY(!control<QTimer>(rig.form(), "Timer1")->isActive());
        QVERIFY(!control<MSComm>(rig.form(), "MSComm1")->PortOpen());
        QCOMPARE(control<QPushButton>(rig.form(), "Command2")->text(), QStringLiteral("TRANSFERIR"));
        QCOMPARE(control<QLabel>(rig.form(), "Label4")->text(), QStringLiteral("SERIAL PARADA"));
        // Both ticks counted as shown.
        QCOMPARE(control<BytesLabel>(rig.form(), "Label3")->caption(), QByteArray("C"));
        QVERIFY(rig.desktop().endings.isEmpty());
    }

    void aPortAnotherProgramLocksFailsTheStart()
    {
        WindowRig rig;
        rig.load("A\n");
        const int holder = ::open(QFile::encodeName(rig.device().slavePath()).constData(),
                                  O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(holder >= 0);
        QVERIFY(::flock(holder, LOCK_EX) == 0);

        QTest::mouseClick(control<QPushButton>(rig.form(), "Command2"), Qt::LeftButton);
        ::close(holder);

        QCOMPARE(rig.desktop().boxes.size(), 1);
        QCOMPARE(rig.desktop().boxes.first().text, QString::fromUtf8("Não foi possível abrir a porta serial."));
        QCOMPARE(rig.desktop().boxes.first().detail,
                 test::failedStartDetail(
                     QStringLiteral("A porta 1 (%1/ttyUSB0) está em uso por outro programa.").arg(rig.dir().devPath())));
        QCOMPARE(rig.desktop().endings, QList<int>{1});
        QVERIFY(!control<MSComm>(rig.form(), "MSComm1")->PortOpen());
        QCOMPARE(rig.device().received(), QByteArray());
    }
};

QTEST_MAIN(TestFieldDevice)
#include "tst_fielddevice.moc"
