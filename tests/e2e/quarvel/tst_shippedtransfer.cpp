// The lines of a file on their way to the device from the shipped program: at the speed
// chosen, in the file's order, the last one once more at the end of the file, with the
// indicator blinking.

#include "shippedtest.h"

#include "support/ptydevice.h"

#include <QFile>
#include <QTest>

using namespace quarvel::test;

class TestShippedTransfer : public ShippedTest
{
    Q_OBJECT

private slots:
    void theRoadOfOneLine()
    {
        PtyDevice device;
        QUARVEL_LAUNCH_ON(device);
        click(kBps4800);
        loadAndTransfer(threeLines());

        // The indicator blinks with the lines: a dark square after a bright one. Which colour
        // goes with which tick is the window tests' business; here it is the shipped
        // program's own painting on a real X server.
        QTRY_VERIFY_WITH_TIMEOUT(countLines(device.received()) >= 1, kTimeoutMs);
        QVERIFY(holdsPort(device));
        QList<QColor> indicator;
        const auto blinked = [&] {
            const QImage shot = screenshot(QStringLiteral("transfer-%1").arg(indicator.size() + 1));
            indicator.append(shot.pixelColor(kIndicator));
            const qsizetype bright = indicator.indexOf(kBright);
            return bright >= 0 && indicator.indexOf(kDark, bright) > bright;
        };
        QTRY_VERIFY_WITH_TIMEOUT(blinked(), kTimeoutMs);
        for (const QColor &colour : std::as_const(indicator))
            QVERIFY2(colour == kBright || colour == kDark, qPrintable(colour.name()));

        QTRY_VERIFY_WITH_TIMEOUT(countLines(device.received()) >= 5, kTimeoutMs);
        QCOMPARE(device.baudRate(), 4800);
        QFile fixture(threeLines());
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = fixture.readAll().split('\n');
        const QByteArray expected = lines[0] + '\n' + lines[1] + '\n' + lines[2] + '\n' + lines[2] + '\n' + lines[0] + '\n';
        QCOMPARE(device.received().left(expected.size()), expected);
    }
};

QTEST_GUILESS_MAIN(TestShippedTransfer)
#include "tst_shippedtransfer.moc"
