/*
 * Checks the serial component MSComm against a pseudo-terminal that is linked into a test device
 * folder as ttyUSB0, so the far end of the line can be read, written and hung up by the test. The
 * component is driven through its setters, port number first and then opening, and it answers
 * through the OnComm signal, whose kind is read from CommEvent. Misuse and failed openings arrive
 * as a thrown Error, while a device lost during use arrives as an event. Received bytes and lost
 * devices need the event loop to run, hence the QTRY macros.
 */
#include "error.h"
#include "serial/mscomm.h"
#include "support/devicedir.h"
#include "support/eventloop.h"
#include "support/ptydevice.h"

#include <QSignalSpy>
#include <QTest>

using namespace quarvel;
using test::DeviceDir;
using test::PtyDevice;

class TestMSComm : public QObject
{
    Q_OBJECT

    // A port component whose number 1 is the test's pseudo-terminal.
    struct Rig
    {
        PtyDevice device;
        DeviceDir dir;
        // Must stay below device and dir: members are built in order of declaration, and ports()
        // uses both. Destruction runs the other way, so the component goes before the terminal it
        // has open.
        MSComm comm{ports()};

        PortDirectory ports()
        {
            // The link is made before the folder is handed over, which is what gives port number 1
            // a device.
            dir.link(QStringLiteral("ttyUSB0"), device.slavePath());
            return dir.ports();
        }
        void open()
        {
            comm.setCommPort(1);
            comm.setPortOpen(true);
        }
    };

private slots:
    // The defaults are checked twice: as text while closed, and as the terminal's real speed once
    // open.
    void startsClosedAt9600()
    {
        Rig rig;
        QVERIFY(!rig.comm.PortOpen());
        QCOMPARE(rig.comm.Settings(), QStringLiteral("9600,n,8,1"));
        rig.open();
        QVERIFY(rig.comm.PortOpen());
        QCOMPARE(rig.device.baudRate(), 9600);
        rig.comm.setPortOpen(false);
        QVERIFY(!rig.comm.PortOpen());
    }

    void sendsEveryByteAsItIs()
    {
        Rig rig;
        rig.open();
        QByteArray all;
        // Covers the control bytes too, such as CR, LF, Ctrl-C and XON/XOFF, which a terminal line
        // not in raw mode would translate, act on or swallow.
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        // Three writes, of 256, 0 and 2 bytes: the empty one must send nothing, so 258 bytes
        // arrive, in the order written.
        rig.comm.setOutput(all);
        rig.comm.setOutput(QByteArray());
        rig.comm.setOutput("\r\n");
        QTRY_COMPARE(rig.device.received().size(), all.size() + 2);
        QCOMPARE(rig.device.received(), all + "\r\n");
    }

    void outputOnAClosedPortFails()
    {
        Rig rig;
        try {
            rig.comm.setOutput("X\r\n");
            // Reached only if nothing was thrown; QFAIL records the failure and returns.
            QFAIL("sent on a closed port");
        } catch (const Error &error) {
            QCOMPARE(error.code(), ErrorCode::PortNotOpen);
        }
    }

    // The handler reads CommEvent while the signal is being delivered and drains Input each time,
    // since the bytes may come in several pieces.
    void receivedBytesComeThroughCode2()
    {
        Rig rig;
        QByteArray got;
        QList<qint16> events;
        connect(&rig.comm, &MSComm::OnComm, this, [&] {
            events.append(rig.comm.CommEvent());
            if (rig.comm.CommEvent() == MSComm::kEvReceive)
                got += rig.comm.Input();
        });
        rig.open();
        // The length is given because the text holds a zero byte, where a constructor reading a C
        // string would stop after 7 bytes.
        const QByteArray sent("$RATTM,\x00\xff\x80\r\nok\r", 14);
        rig.device.write(sent);
        QTRY_COMPARE(got, sent);
        QVERIFY(!events.isEmpty());
        QVERIFY(std::all_of(events.begin(), events.end(), [](qint16 e) { return e == MSComm::kEvReceive; }));
        // Reading takes the bytes away, so once everything has been collected Input is empty.
        QCOMPARE(rig.comm.Input(), QByteArray());
    }

    void settingsReachTheLine_data()
    {
        QTest::addColumn<bool>("openFirst");
        QTest::newRow("port open: applied at once") << true;
        QTest::newRow("port closed: used at the next opening") << false;
    }
    void settingsReachTheLine()
    {
        QFETCH(bool, openFirst);
        Rig rig;
        if (openFirst)
            rig.open();
        rig.comm.setSettings(QStringLiteral("4800,n,8,1"));
        if (!openFirst)
            rig.open();
        QCOMPARE(rig.device.baudRate(), 4800);
        QCOMPARE(rig.comm.Settings(), QStringLiteral("4800,n,8,1"));

        // With openFirst false the port is open by now too. It is closed and given 4800 and then
        // 9600, and the reopening must use the last value set while closed.
        rig.comm.setSettings(QStringLiteral("9600,n,8,1"));
        if (!openFirst) {
            rig.comm.setPortOpen(false);
            rig.comm.setSettings(QStringLiteral("4800,n,8,1"));
            rig.comm.setSettings(QStringLiteral("9600,n,8,1"));
            rig.open();
        }
        QCOMPARE(rig.device.baudRate(), 9600);
    }

    // The settings text is refused as a whole, both while closed (stop bits missing) and while
    // open. The old speed of 4800 stays in force, and a refusal does not close an open port.
    void badSettingsChangeNothing()
    {
        Rig rig;
        rig.comm.setSettings(QStringLiteral("4800,n,8,1"));
        QVERIFY_THROWS_EXCEPTION(Error, rig.comm.setSettings(QStringLiteral("4800,n,8")));
        QCOMPARE(rig.comm.Settings(), QStringLiteral("4800,n,8,1"));
        rig.open();
        QVERIFY_THROWS_EXCEPTION(Error, rig.comm.setSettings(QStringLiteral("fast")));
        QCOMPARE(rig.device.baudRate(), 4800);
        QVERIFY(rig.comm.PortOpen());
    }

    void openingFailures_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("code");
        // The folder holds a single device, so 2 is already past the end.
        QTest::newRow("number past the list") << 2 << int(ErrorCode::PortNotFound);
        QTest::newRow("zero") << 0 << int(ErrorCode::PortNotFound);
        QTest::newRow("negative") << -1 << int(ErrorCode::PortNotFound);
    }
    void openingFailures()
    {
        QFETCH(int, number);
        QFETCH(int, code);
        Rig rig;
        // Choosing a number with no device behind it does not throw; the error comes from the
        // opening.
        rig.comm.setCommPort(qint16(number));
        try {
            rig.comm.setPortOpen(true);
            QFAIL("opened");
        } catch (const Error &error) {
            QCOMPARE(int(error.code()), code);
        }
        QVERIFY(!rig.comm.PortOpen());
    }

    void aVanishedDeviceNodeFailsToOpen()
    {
        Rig rig;
        // The name is still listed but now points at nothing, so the number is found and the
        // opening itself fails: PortOpenFailed, not PortNotFound.
        rig.dir.link(QStringLiteral("ttyUSB0"), rig.dir.devPath() + QStringLiteral("/gone"));
        rig.comm.setCommPort(1);
        try {
            rig.comm.setPortOpen(true);
            QFAIL("opened");
        } catch (const Error &error) {
            QCOMPARE(error.code(), ErrorCode::PortOpenFailed);
        }
        QVERIFY(!rig.comm.PortOpen());
    }

    void aBusyPortFailsToOpen()
    {
        Rig rig;
        // A second component on the same folder; the Rig has already made the link, so number 1 is
        // the same terminal.
        MSComm other(rig.dir.ports());
        other.setCommPort(1);
        other.setPortOpen(true);

        rig.comm.setCommPort(1);
        try {
            rig.comm.setPortOpen(true);
            QFAIL("opened a port another program holds");
        } catch (const Error &error) {
            QCOMPARE(error.code(), ErrorCode::PortOpenFailed);
            QVERIFY2(error.text().contains(QStringLiteral("em uso")), qPrintable(error.text()));
        }
        QVERIFY(!rig.comm.PortOpen());

        // Once the other holder lets go, the same component opens without being set up again: the
        // refused attempt left nothing behind.
        other.setPortOpen(false);
        rig.comm.setPortOpen(true);
        QVERIFY(rig.comm.PortOpen());
    }

    void aPulledCableIsReportedOnceAndClosesThePort()
    {
        Rig rig;
        QList<qint16> events;
        connect(&rig.comm, &MSComm::OnComm, this, [&] { events.append(rig.comm.CommEvent()); });
        rig.open();
        // Closing the master end hangs up the terminal, which stands for the cable being pulled.
        rig.device.closeMaster();

        QTRY_VERIFY(events.contains(MSComm::kEvDeviceFailed));
        QVERIFY(!rig.comm.PortOpen());
        // A storm of errors, if the port were left open, would show here.
        test::runEventLoopPasses();
        QCOMPARE(events.count(MSComm::kEvDeviceFailed), 1);
        QVERIFY(!rig.comm.failureText().isEmpty());
        QVERIFY(rig.comm.failureText().contains(QStringLiteral("ttyUSB0")));

        // The device plugged back in at the same place opens again.
        PtyDevice replugged;
        rig.dir.link(QStringLiteral("ttyUSB0"), replugged.slavePath());
        // No setCommPort here: the number chosen before the failure is kept, and the name now
        // leads to the new terminal.
        rig.comm.setPortOpen(true);
        rig.comm.setOutput("again\r\n");
        QTRY_COMPARE(replugged.received(), QByteArray("again\r\n"));
    }

    // Unlike the pulled cable above, something is written after the hang-up. setOutput must not
    // throw here, and the loss must still give a single event, whichever side notices it first.
    void aWriteToAVanishedDeviceIsReportedOnce()
    {
        Rig rig;
        QList<qint16> events;
        connect(&rig.comm, &MSComm::OnComm, this, [&] { events.append(rig.comm.CommEvent()); });
        rig.open();
        rig.device.closeMaster();
        rig.comm.setOutput("lost\r\n");
        QTRY_VERIFY(events.contains(MSComm::kEvDeviceFailed));
        test::runEventLoopPasses();
        QCOMPARE(events.count(MSComm::kEvDeviceFailed), 1);
        QVERIFY(!rig.comm.PortOpen());
    }
};

// No window is involved, so a core application, with its event loop, is enough.
QTEST_GUILESS_MAIN(TestMSComm)
#include "tst_mscomm.moc"
