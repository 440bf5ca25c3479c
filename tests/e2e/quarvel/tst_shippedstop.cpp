// A transfer of the shipped program stopped with PARAR and taken up again with TRANSFERIR.

#include "shippedtest.h"

#include "support/ptydevice.h"

#include <QFile>
#include <QTest>

using namespace quarvel::test;

class TestShippedStop : public ShippedTest
{
    Q_OBJECT

private slots:
    // PARAR: the program lets go of the port, so the bytes stop; TRANSFERIR: the replay
    // goes on where it stood. Closing the window during a transfer ends the program at
    // once, with no message.
    void pararAndTransferirGoOnWhereTheReplayStood()
    {
        PtyDevice device;
        QUARVEL_LAUNCH_ON(device);
        loadAndTransfer(threeLines());
        QTRY_VERIFY_WITH_TIMEOUT(countLines(device.received()) >= 1, kTimeoutMs);

        click(kTransferir);
        QTRY_VERIFY_WITH_TIMEOUT(!holdsPort(device), kTimeoutMs);
        device.readPending();
        const int sentBeforeStop = countLines(device.received());
        screenshot(QStringLiteral("stopped"));

        QFile fixture(threeLines());
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = fixture.readAll().split('\n');
        const QList<QByteArray> cycle{lines[0], lines[1], lines[2], lines[2]};
        device.clearReceived();
        click(kTransferir);
        QTRY_VERIFY_WITH_TIMEOUT(countLines(device.received()) >= 1, kTimeoutMs);
        QCOMPARE(device.received().left(device.received().indexOf('\n') + 1),
                 cycle.at(sentBeforeStop % 4) + '\n');

        closeWindow();
        QVERIFY(ends());
        QVERIFY2(exitedWith(0), m_program.readAllStandardError().constData());
    }
};

QTEST_GUILESS_MAIN(TestShippedStop)
#include "tst_shippedstop.moc"
