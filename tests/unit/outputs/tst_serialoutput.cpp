// quarvel-replay's serial output in this process, on a pseudo-terminal as its device: the
// lines out and the answers back, the end that waits for the device, and a device pulled
// and plugged back, named by a link the test points at one terminal, then another.

#include "outputs/serialoutput.h"
#include "support/privatedev.h"
#include "support/ptydevice.h"
#include "support/restuse.h"
#include "support/timeout.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using quarvel::SerialOutput;
using quarvel::SerialTarget;
using quarvel::test::kTimeoutMs;
using quarvel::test::PrivateDev;
using quarvel::test::PtyDevice;
using quarvel::test::useOverBeats;

class TestSerialOutput : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void linesGoOutAndAnswersComeBack()
    {
        PtyDevice device;
        SerialOutput output(SerialTarget{0, device.slavePath()}, 38400);
        QCOMPARE(output.state(), QStringLiteral("serial %1 a 38400 bit/s").arg(device.slavePath()));
        QCOMPARE(device.baudRate(), 38400);
        QList<QByteArray> received;
        connect(&output, &SerialOutput::received, this, [&received](const QByteArray &bytes) { received << bytes; });
        int handedOn = 0;
        connect(&output, &SerialOutput::handedOn, this, [&handedOn] { ++handedOn; });

        output.send("$A,1\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(device.received(), QByteArray("$A,1\r\n"), kTimeoutMs);
        device.write("$PQRV,\xff ok\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(received.join(), QByteArray("$PQRV,\xff ok\r\n"), kTimeoutMs);

        // The end, with lines still waiting for a device that has stopped reading: said
        // once they have all gone, and only then.
        device.setReading(false);
        QByteArray sent = "$A,1\r\n";
        for (int k = 0; output.drained() && k < 1000; ++k) {
            const QByteArray line = "$B," + QByteArray::number(k) + ',' + QByteArray(1000, 'b') + "\r\n";
            output.send(line);
            sent += line;
            QCoreApplication::processEvents();
        }
        QVERIFY(!output.drained());
        output.finish();
        QCOMPARE(handedOn, 0);
        device.setReading(true);
        QTRY_COMPARE_WITH_TIMEOUT(handedOn, 1, kTimeoutMs);
        QVERIFY(output.drained());
        QCOMPARE(device.received(), sent);
    }

    // Pulled, the device is looked for every second, quietly; why it is not back yet is told once,
    // and told again after it has come back and gone once more. Back, it gets the lines.
    void aPulledDeviceIsToldOnceAndComesBack()
    {
        const QString link = m_dir.filePath(QStringLiteral("ttyTest"));
        auto device = std::make_unique<PtyDevice>();
        QVERIFY(QFile::link(device->slavePath(), link));
        SerialOutput output(SerialTarget{0, link}, 4800);
        QStringList notices;
        connect(&output, &SerialOutput::notice, this, [&notices](const QString &text) { notices << text; });
        const QString away = QStringLiteral("nova tentativa a cada segundo");
        const QString back = QStringLiteral("A porta serial %1 voltou; as linhas seguem para ela.").arg(link);
        const auto toldWhy = [&] { return notices.filter(QStringLiteral("não pôde ser aberta")); };

        for (int pull = 1; pull <= 2; ++pull) {
            device->closeMaster();
            QTRY_COMPARE_WITH_TIMEOUT(notices.filter(away).size(), pull, kTimeoutMs);
            QCOMPARE(output.state(), QStringLiteral("serial %1 a 4800 bit/s (ausente)").arg(link));
            output.send("$LOST\r\n");
            QTRY_COMPARE_WITH_TIMEOUT(toldWhy().size(), pull, kTimeoutMs);
            // Looked for once a second, not at every turn of the loop.
            QVERIFY(useOverBeats().quiet());

            device = std::make_unique<PtyDevice>();
            QVERIFY(QFile::remove(link));
            QVERIFY(QFile::link(device->slavePath(), link));
            QTRY_COMPARE_WITH_TIMEOUT(notices.count(back), pull, kTimeoutMs);
            QCOMPARE(output.state(), QStringLiteral("serial %1 a 4800 bit/s").arg(link));
            output.send("$BACK\r\n");
            QTRY_COMPARE_WITH_TIMEOUT(device->received(), QByteArray("$BACK\r\n"), kTimeoutMs);
        }
        // Back, it is no longer looked for: a second "back" would come within a second or so.
        QVERIFY(!QTest::qWaitFor([&] { return notices.count(back) > 2; }, 1500));
        QCOMPARE(toldWhy().size(), 2);
    }
};

int main(int argc, char **argv)
{
    // The port's lock files go to a /run/lock of this test's own.
    PrivateDev::isolateLockDirs();
    QCoreApplication app(argc, argv);
    TestSerialOutput test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_serialoutput.moc"
