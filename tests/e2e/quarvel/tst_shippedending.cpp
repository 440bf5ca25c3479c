// How the shipped program ends other than by its window's close button: after a port
// that would not open, and on a stop signal.

#include "shippedtest.h"

#include "support/ptydevice.h"

#include <QTest>

#include <csignal>

using namespace quarvel::test;

class TestShippedEnding : public ShippedTest
{
    Q_OBJECT

private slots:
    void aFailedStartEndsTheProgram_data()
    {
        QTest::addColumn<QString>("port");
        QTest::newRow("letters") << "abc";
        QTest::newRow("no such port") << "9";
    }
    void aFailedStartEndsTheProgram()
    {
        QFETCH(QString, port);
        PtyDevice device;
        QUARVEL_LAUNCH_ON(device);
        click(kCarregar);
        typeInto(kText2, port);
        click(kTransferir);

        const QString box = waitForWindow(QStringLiteral("^quarvel$"));
        QVERIFY2(!box.isEmpty(), "no message box");
        screenshot(QStringLiteral("failed-start-%1").arg(QTest::currentDataTag()), box);
        QCOMPARE(m_program.state(), QProcess::Running);
        pressReturnIn(box);
        QVERIFY(ends());
        QVERIFY2(exitedWith(1), m_program.readAllStandardError().constData());
        QVERIFY(device.received().isEmpty());
    }

    // A stop signal (kill, Ctrl-C in the terminal, a logout) ends the program as closing
    // the window does: the port is let go of, exclusive mode off, its lock file removed.
    void aStopSignalEndsTheProgramAsClosingDoes_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void aStopSignalEndsTheProgramAsClosingDoes()
    {
        QFETCH(int, signal);
        PtyDevice device;
        QUARVEL_LAUNCH_ON(device);
        loadAndTransfer(threeLines());
        QTRY_VERIFY_WITH_TIMEOUT(showsTransfer(), kTimeoutMs);
        QVERIFY(keepNamespace());
        QVERIFY(holdsPort(device));
        QVERIFY(exclusive(device));
        QVERIFY(lockFileThere());

        QCOMPARE(::kill(pid_t(m_program.processId()), signal), 0);
        QVERIFY(ends());
        QVERIFY2(exitedWith(0), m_program.readAllStandardError().constData());
        QVERIFY(!exclusive(device));
        QVERIFY(!lockFileThere());
    }
};

QTEST_GUILESS_MAIN(TestShippedEnding)
#include "tst_shippedending.moc"
