// The window itself as the shipped program shows it on a real X server: its size and
// look, what the device answers, and a box that holds nothing.

#include "shippedtest.h"

#include "support/ptydevice.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quarvel::test;

class TestShippedWindow : public ShippedTest
{
    Q_OBJECT

private slots:
    void opensAndClosesWithoutAWord()
    {
        QVERIFY2(launch(nullptr), "the window did not appear");
        const QString geometry = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), m_window});
        QVERIFY2(geometry.contains(QStringLiteral("Width: 721")) && geometry.contains(QStringLiteral("Height: 253")),
                 qPrintable(geometry));
        const QImage shot = screenshot(QStringLiteral("open"));
        QCOMPARE(shot.size(), QSize(721, 253));
        QCOMPARE(shot.pixelColor(700, 240), QColor(Qt::white));
        QCOMPARE(shot.pixelColor(kIndicator), QColor(Qt::white)); // the indicator is hidden

        closeWindow();
        QVERIFY(ends());
        QVERIFY2(exitedWith(0), m_program.readAllStandardError().constData());
    }

    // The window takes no option of Qt's from its command line: a style sheet named
    // there restyles nothing.
    void qtsOptionsAreNotTaken()
    {
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString sheet = scratch.filePath(QStringLiteral("red.qss"));
        QFile file(sheet);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("QWidget { background-color: red; }\n");
        file.close();

        QVERIFY2(launch(nullptr, QStringLiteral(QUARVEL_BINARY), {QStringLiteral("-stylesheet"), sheet}),
                 qPrintable(m_program.readAllStandardError()));
        const QImage shot = screenshot(QStringLiteral("stylesheet"));
        QCOMPARE(shot.pixelColor(700, 240), QColor(Qt::white));
        closeWindow();
        QVERIFY(ends());
        QVERIFY2(exitedWith(0), m_program.readAllStandardError().constData());
    }

    // Nor an option of a single word: -widgetcount would have Qt count the widgets left
    // at the end on standard error.
    void qtsOneWordOptionsAreNotTaken()
    {
        QVERIFY2(launch(nullptr, QStringLiteral(QUARVEL_BINARY), {QStringLiteral("-widgetcount")}),
                 qPrintable(m_program.readAllStandardError()));
        closeWindow();
        QVERIFY(ends());
        const QByteArray said = m_program.readAllStandardError();
        QVERIFY2(exitedWith(0), said.constData());
        QVERIFY2(!said.contains("Widgets left"), said.constData());
    }

    // The desktop knows the window as quarvel's by its class, whatever the program's file
    // is called: a copy under another name still matches its launcher and its icon.
    void theWindowsClassIsQuarvelUnderAnyFileName()
    {
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString copy = scratch.filePath(QStringLiteral("gps-sim"));
        QVERIFY(QFile::copy(QStringLiteral(QUARVEL_BINARY), copy));
        QVERIFY2(launch(nullptr, copy), qPrintable(m_program.readAllStandardError()));
        const QString wmClass = run(QStringLiteral("xprop"), {QStringLiteral("-id"), m_window, QStringLiteral("WM_CLASS")});
        QVERIFY2(wmClass.contains(QStringLiteral("\"gps-sim\", \"quarvel\"")), qPrintable(wmClass));
        closeWindow();
        QVERIFY(ends());
        QVERIFY2(exitedWith(0), m_program.readAllStandardError().constData());
    }

    // The device answers during a transfer, and the window shows it beside "Mensagem do
    // radar:", in the shipped program's own painting.
    void theDeviceAnswerShowsInTheWindow()
    {
        PtyDevice device;
        QUARVEL_LAUNCH_ON(device);
        loadAndTransfer(); // the default path: the sample shipped beside the program
        QTRY_VERIFY_WITH_TIMEOUT(showsTransfer(), kTimeoutMs);
        QVERIFY(holdsPort(device));

        const auto inked = [](const QImage &shot) {
            for (int y = kLabel1.top(); y <= kLabel1.bottom(); ++y)
                for (int x = kLabel1.left(); x <= kLabel1.right(); ++x)
                    if (qGray(shot.pixel(x, y)) < 128)
                        return true;
            return false;
        };
        QVERIFY(!inked(screenshot(QStringLiteral("before-reply"))));
        device.write("$RATTM,01,2.5,045.0,T,8.0,045.0,T,,,N,TGT01,T,,120001.00,A*00");
        QTRY_VERIFY_WITH_TIMEOUT(inked(screenshot(QStringLiteral("reply"))), kTimeoutMs);
    }

    // A box holds nothing: with one open, the speed buttons and PARAR act, and closing
    // the window ends the program at once.
    void theWindowAnswersWhileABoxIsOpen()
    {
        PtyDevice device;
        QUARVEL_LAUNCH_ON(device);
        loadAndTransfer(threeLines());
        QTRY_VERIFY_WITH_TIMEOUT(showsTransfer(), kTimeoutMs);
        QVERIFY(holdsPort(device));

        typeInto(kText1, QStringLiteral("/no/such/file.nmea"));
        click(kCarregar);
        const QString box = waitForWindow(QStringLiteral("^quarvel$"));
        QVERIFY2(!box.isEmpty(), "no message about the missing file");
        putAside(box);

        click(kBps4800);
        QTRY_COMPARE_WITH_TIMEOUT(device.baudRate(), 4800, kTimeoutMs);
        click(kTransferir);
        QTRY_VERIFY_WITH_TIMEOUT(!holdsPort(device), kTimeoutMs);
        QCOMPARE(windows(QStringLiteral("^quarvel$")), QStringList{box});

        closeWindow();
        QVERIFY(ends());
        QVERIFY2(exitedWith(0), m_program.readAllStandardError().constData());
    }
};

QTEST_GUILESS_MAIN(TestShippedWindow)
#include "tst_shippedwindow.moc"
