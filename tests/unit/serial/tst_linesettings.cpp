/*
 * Checks how a line setting such as 9600,n,8,1 becomes a LineSettings value and is written back,
 * and which texts are refused with an Error. Each _data function fills a table, and Qt Test runs
 * the function it is named after once per row. Parsing is tried with two sets of speeds: the
 * default one, 4800 and 9600, and Speeds::Replay, which adds four faster ones. The refusal tests
 * compare the whole message, so a change of its wording has to be made here too.
 */
#include "common/error.h"
#include "serial/linesettings.h"

#include <QTest>

using namespace quarvel;

class TestLineSettings : public QObject
{
    Q_OBJECT

private slots:
    void parsesTheTwoSpeeds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("baud");
        QTest::addColumn<qint64>("bytesPerSecond");
        // With 8N1 a byte takes ten bits on the line (start, eight of data, stop), so 9600 bit/s
        // carry 960 bytes a second.
        QTest::newRow("9600 8N1") << "9600,n,8,1" << 9600 << qint64(960);
        QTest::newRow("4800 8N1") << "4800,n,8,1" << 4800 << qint64(480);
    }
    void parsesTheTwoSpeeds()
    {
        QFETCH(QString, text);
        QFETCH(int, baud);
        QFETCH(qint64, bytesPerSecond);

        const LineSettings settings = LineSettings::parse(text);
        QCOMPARE(settings.baudRate, baud);
        QCOMPARE(settings.bytesPerSecond(), bytesPerSecond);
        QCOMPARE(settings.toString(), text);
    }

    // quarvel-replay's speeds; the window keeps its two.
    void replaySpeeds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("window");
        QTest::newRow("4800") << "4800,n,8,1" << true;
        QTest::newRow("9600") << "9600,n,8,1" << true;
        // From this row on the replay set takes the speed, but the default set must throw.
        QTest::newRow("19200") << "19200,n,8,1" << false;
        QTest::newRow("38400") << "38400,n,8,1" << false;
        QTest::newRow("57600") << "57600,n,8,1" << false;
        QTest::newRow("115200") << "115200,n,8,1" << false;
    }
    void replaySpeeds()
    {
        QFETCH(QString, text);
        QFETCH(bool, window);
        QCOMPARE(LineSettings::parse(text, LineSettings::Speeds::Replay).toString(), text);
        bool windowTakesIt = true;
        try {
            LineSettings::parse(text);
        } catch (const Error &) {
            windowTakesIt = false;
        }
        QCOMPARE(windowTakesIt, window);
    }

    void refusesOtherReplaySpeeds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("1200") << "1200,n,8,1";
        QTest::newRow("230400") << "230400,n,8,1";
        // The speed is a good one here, so the parity alone must get the text refused.
        QTest::newRow("38400 even parity") << "38400,e,8,1";
    }
    void refusesOtherReplaySpeeds()
    {
        QFETCH(QString, text);
        try {
            LineSettings::parse(text, LineSettings::Speeds::Replay);
            // QFAIL throws no Error, so the handler below cannot mistake it for a refusal.
            QFAIL("accepted");
        } catch (const Error &error) {
            QCOMPARE(error.code(), ErrorCode::SettingsInvalid);
            QCOMPARE(error.text(), QStringLiteral("configuração de linha inválida “%1”: use 4800, 9600, 19200, 38400, "
                                                  "57600 ou 115200, com n,8,1.")
                                       .arg(text));
        }
    }

    void startsAt9600()
    {
        QCOMPARE(LineSettings().toString(), QStringLiteral("9600,n,8,1"));
    }

    void refuses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("three fields") << "9600,n,8";
        QTest::newRow("five fields") << "9600,n,8,1,x";
        QTest::newRow("spaces") << "9600, n, 8, 1";
        QTest::newRow("another speed") << "19200,n,8,1";
        // Qt's number conversion takes a plus sign and leading zeros, so comparing the converted
        // number alone would let this row and the next through as 9600.
        QTest::newRow("signed speed") << "+9600,n,8,1";
        QTest::newRow("speed with leading zero") << "09600,n,8,1";
        QTest::newRow("even parity") << "9600,e,8,1";
        QTest::newRow("seven data bits") << "9600,n,7,1";
        QTest::newRow("two stop bits") << "4800,n,8,2";
        // Split at the commas this has a fifth, empty field, which a parser that skips empty parts
        // would miss.
        QTest::newRow("trailing comma") << "9600,n,8,1,";
    }
    void refuses()
    {
        QFETCH(QString, text);
        try {
            LineSettings::parse(text);
            QFAIL("accepted");
        } catch (const Error &error) {
            QCOMPARE(error.code(), ErrorCode::SettingsInvalid);
            QCOMPARE(error.text(), QStringLiteral("configuração de linha inválida “%1”: use 9600,n,8,1 ou 4800,n,8,1.").arg(text));
        }
    }
};

QTEST_GUILESS_MAIN(TestLineSettings)
#include "tst_linesettings.moc"
