/*
 * Checks that LineSettings::parse reads a text of speed, parity, data bits and stop bits, and
 * throws an Error for texts outside that form. Qt Test runs each test once for every row of the
 * matching _data function. An accepted row goes through parse, then toString, then parse again.
 */
#include "error.h"
#include "serial/linesettings.h"

#include <QTest>

using namespace quarvel;

class TestLineSettings : public QObject
{
    Q_OBJECT

private slots:
    void parses_data()
    {
        // Column names and types must match the QFETCH lines in parses(). The enum values travel
        // as int, so both sides cast them.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("dataBits");
        QTest::addColumn<int>("stopBits");
        QTest::addColumn<QString>("printed");

        QTest::newRow("9600 8N1") << "9600,n,8,1" << 9600 << int(QSerialPort::NoParity) << 8
                                  << int(QSerialPort::OneStop) << "9600,n,8,1";
        QTest::newRow("4800 8N1") << "4800,n,8,1" << 4800 << int(QSerialPort::NoParity) << 8
                                  << int(QSerialPort::OneStop) << "4800,n,8,1";
        // The printed form may differ from the input: E is accepted and comes back as e.
        QTest::newRow("upper-case parity") << "19200,E,7,2" << 19200 << int(QSerialPort::EvenParity) << 7
                                           << int(QSerialPort::TwoStop) << "19200,e,7,2";
        QTest::newRow("odd, 1.5 stop bits") << "110,o,5,1.5" << 110 << int(QSerialPort::OddParity) << 5
                                            << int(QSerialPort::OneAndHalfStop) << "110,o,5,1.5";
        QTest::newRow("mark") << "256000,m,6,1" << 256000 << int(QSerialPort::MarkParity) << 6
                              << int(QSerialPort::OneStop) << "256000,m,6,1";
        QTest::newRow("space") << "38400,s,8,1" << 38400 << int(QSerialPort::SpaceParity) << 8
                               << int(QSerialPort::OneStop) << "38400,s,8,1";
    }
    void parses()
    {
        QFETCH(QString, text);
        QFETCH(int, baud);
        QFETCH(int, parity);
        QFETCH(int, dataBits);
        QFETCH(int, stopBits);
        QFETCH(QString, printed);

        const LineSettings settings = LineSettings::parse(text);
        QCOMPARE(settings.baudRate, baud);
        QCOMPARE(int(settings.parity), parity);
        QCOMPARE(int(settings.dataBits), dataBits);
        QCOMPARE(int(settings.stopBits), stopBits);
        QCOMPARE(settings.toString(), printed);
        // What toString gives must parse to equal settings: "19200,E,7,2" is read again as
        // "19200,e,7,2".
        QCOMPARE(LineSettings::parse(settings.toString()), settings);
    }

    void refuses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("three fields") << "9600,n,8";
        QTest::newRow("five fields") << "9600,n,8,1,x";
        QTest::newRow("spaces") << "9600, n, 8, 1";
        QTest::newRow("unknown speed") << "9601,n,8,1";
        // A plain number conversion would take "+9600" and "09600" as 9600; these rows hold parse
        // to the exact spelling.
        QTest::newRow("signed speed") << "+9600,n,8,1";
        QTest::newRow("speed with leading zero") << "09600,n,8,1";
        QTest::newRow("unknown parity") << "9600,x,8,1";
        QTest::newRow("parity word") << "9600,none,8,1";
        QTest::newRow("four data bits") << "9600,n,4,1";
        QTest::newRow("nine data bits") << "9600,n,9,1";
        QTest::newRow("zero stop bits") << "9600,n,8,0";
        // A decimal comma makes five fields, 9600, n, 8, 1 and 5; one and a half stop bits are
        // accepted as 1.5.
        QTest::newRow("stop bits 1,5") << "9600,n,8,1,5";
        QTest::newRow("trailing comma") << "9600,n,8,1,";
    }
    void refuses()
    {
        QFETCH(QString, text);
        try {
            LineSettings::parse(text);
            // Reached only when parse returns without throwing.
            QFAIL("accepted");
        } catch (const Error &error) {
            QCOMPARE(error.code(), ErrorCode::SettingsInvalid);
        }
    }
};

QTEST_GUILESS_MAIN(TestLineSettings)
#include "tst_linesettings.moc"
