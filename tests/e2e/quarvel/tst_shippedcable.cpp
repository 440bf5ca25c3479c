// The shipped program's device gone in the middle of a transfer, as a pulled cable takes
// it, and a new one plugged in where it was.

#include "shippedtest.h"

#include "support/ptydevice.h"

#include <QTest>

#include <memory>

using namespace quarvel::test;

class TestShippedCable : public ShippedTest
{
    Q_OBJECT

private slots:
    void aPulledCableStopsTheTransfer()
    {
        auto device = std::make_unique<PtyDevice>();
        QUARVEL_LAUNCH_ON(*device);
        loadAndTransfer(threeLines());
        QTRY_VERIFY_WITH_TIMEOUT(countLines(device->received()) >= 1, kTimeoutMs);

        device->closeMaster();
        const QString box = waitForWindow(QStringLiteral("^quarvel$"));
        QVERIFY2(!box.isEmpty(), "no message about the lost device");
        screenshot(QStringLiteral("cable-pulled"), box);
        // The program has let go of the dead port, so nothing more can fail on it.
        QTRY_VERIFY_WITH_TIMEOUT(!holdsPort(*device), kTimeoutMs);
        QCOMPARE(m_program.state(), QProcess::Running);
        QCOMPARE(windows(QStringLiteral("^quarvel$")), QStringList{box});
        pressReturnIn(box);
        QTRY_VERIFY_WITH_TIMEOUT(windows(QStringLiteral("^quarvel$")).isEmpty(), kTimeoutMs);

        // A new device at the same place, and TRANSFERIR works again.
        PtyDevice replugged;
        QVERIFY(PrivateDev::replug(m_program.processId(), replugged.slavePath()));
        click(kTransferir);
        QTRY_VERIFY2_WITH_TIMEOUT(holdsPort(replugged), "TRANSFERIR did not open the new device", kTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(countLines(replugged.received()) >= 1, kTimeoutMs);
        QCOMPARE(m_program.state(), QProcess::Running);
        // Ticks and a click have been handled since the cable was pulled: a second
        // message about it would be up by now.
        QVERIFY(windows(QStringLiteral("^quarvel$")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestShippedCable)
#include "tst_shippedcable.moc"
