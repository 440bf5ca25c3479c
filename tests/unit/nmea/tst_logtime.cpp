// quarvel-replay's reading of a log by its own clock, without the program: the epochs
// and when each is due, the times and dates moved to the present, and the sentence check.

#include "nmea/logclock.h"
#include "nmea/sentencecheck.h"
#include "nmea/timeshift.h"
#include "replay/linestore.h"
#include "support/nmea.h"

#include <QDateTime>
#include <QTest>

using namespace quarvel;
using namespace quarvel;
using quarvel::test::fix;
using quarvel::test::gga;
using quarvel::test::kGsa;
using quarvel::test::kGsv1;
using quarvel::test::kGsv2;
using quarvel::test::nmea;
using quarvel::test::rmc;

namespace {

void fill(LineStore &store, const QList<QByteArray> &lines)
{
    for (const QByteArray &line : lines)
        QVERIFY(store.insertFront(line));
}

// The epochs as a row spells them: "first+count@offset", one after the other.
QString describe(const LogClock &clock)
{
    QStringList parts;
    for (const Epoch &epoch : clock.epochs)
        parts << QStringLiteral("%1+%2@%3").arg(epoch.firstLine).arg(epoch.lineCount).arg(epoch.offset.count());
    return parts.join(u' ');
}

} // namespace

class TestLogTime : public QObject
{
    Q_OBJECT

private slots:
    void epochs_data()
    {
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QString>("epochs");
        QTest::addColumn<int>("passLength");
        QTest::newRow("1 Hz, 5 sentences an epoch") << fix("120000") + fix("120001") + fix("120002")
                                                   << "0+5@0 5+5@1000 10+5@2000" << 3000;
        QTest::newRow("10 Hz") << QList<QByteArray>{rmc("120000.00"), gga("120000.00"), rmc("120000.10"),
                                                    gga("120000.10"), rmc("120000.20"), gga("120000.20")}
                               << "0+2@0 2+2@100 4+2@200" << 1200;
        QTest::newRow("lines before the first time") << QList<QByteArray>{kGsv1, kGsv2, rmc("120000"), gga("120000"), rmc("120001")}
                                                     << "0+4@0 4+1@1000" << 2000;
        QTest::newRow("one clock: other talkers' and types' times ride with its epoch")
            << QList<QByteArray>{rmc("120000"), gga("120000.000"),
                                 nmea("GPGLL,4916.45,N,12311.12,W,120000.00,A,A"), nmea("GPZDA,120000,22,12,2026,00,00"),
                                 nmea("GNGNS,120000,4807.038,N,01131.000,E,AN,08,0.9,545.4,46.9,,"),
                                 nmea("GPGBS,120000,0.9,0.8,2.1,,,,"), nmea("GPGST,120000,1.2,0.7,0.5,45.0,0.6,0.6,1.1"),
                                 nmea("GPGRS,120000,1,0.1,-0.2,0.1,,,,,,,,,"), nmea("GLGGA,120001,,,,,0,00,,,,,,,"),
                                 nmea("BDGST,120002,1.2,0.7,0.5,45.0,0.6,0.6,1.1")}
            << "0+10@0" << 1000;
        QTest::newRow("repeated times, apart") << QList<QByteArray>{rmc("120000"), kGsa, gga("120000"), kGsa, rmc("120001")}
                                               << "0+4@0 4+1@1000" << 2000;
        QTest::newRow("a step back plays as one second")
            << QList<QByteArray>{rmc("120005"), rmc("120006"), rmc("120001"), rmc("120002")}
            << "0+1@0 1+1@1000 2+1@2000 3+1@3000" << 4000;
        QTest::newRow("a minute ahead is kept") << QList<QByteArray>{rmc("120000"), rmc("120100")}
                                                << "0+1@0 1+1@60000" << 61000;
        QTest::newRow("a jump past a minute plays as one second")
            << QList<QByteArray>{rmc("120000"), rmc("120101"), rmc("120102")} << "0+1@0 1+1@1000 2+1@2000" << 3000;
        QTest::newRow("midnight is one second") << QList<QByteArray>{rmc("235958"), rmc("235959"), rmc("000000"), rmc("000001")}
                                                << "0+1@0 1+1@1000 2+1@2000 3+1@3000" << 4000;
        QTest::newRow("midnight at 10 Hz") << QList<QByteArray>{rmc("235959.90"), rmc("000000.00")} << "0+1@0 1+1@100" << 1100;
        QTest::newRow("a gap across midnight") << QList<QByteArray>{rmc("235930"), rmc("000010")} << "0+1@0 1+1@40000" << 41000;
        QTest::newRow("no time in a fix without one")
            << QList<QByteArray>{rmc("120000"), nmea("GPRMC,,V,,,,,,,,,,N"), nmea("GPRMC,12000,A,,,,,,,,,,"),
                                 nmea("GPRMC,126000,A,,,,,,,,,,"), nmea("GPRMC,120001.,A,,,,,,,,,,"), rmc("120001")}
            << "0+5@0 5+1@1000" << 2000;
        QTest::newRow("a time in other sentences is no epoch")
            << QList<QByteArray>{rmc("120000"), nmea("PGRMC,120001,A"), nmea("GPTXT,120002,01,01,01"),
                                 "!AIVDM,1,1,,A,120003,0*00", "$GPRMC,120004 no fields", rmc("120005")}
            << "0+5@0 5+1@5000" << 6000;
        QTest::newRow("a broken checksum still tells the time")
            << QList<QByteArray>{rmc("120000"), QByteArray("$GPRMC,120001,A,,,,,,,,,,*00")} << "0+1@0 1+1@1000" << 2000;
        QTest::newRow("one epoch") << QList<QByteArray>{kGsv1, rmc("120000"), kGsv2} << "0+3@0" << 1000;
    }

    void epochs()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QString, epochs);
        QFETCH(int, passLength);
        LineStore store;
        fill(store, lines);
        const std::optional<LogClock> clock = LogClock::of(store);
        QVERIFY(clock);
        QCOMPARE(describe(*clock), epochs);
        QCOMPARE(clock->passLength.count(), passLength);
    }

    void noClockWithoutATime_data()
    {
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::newRow("no line") << QList<QByteArray>();
        QTest::newRow("no time-bearing sentence") << QList<QByteArray>{kGsa, kGsv1, nmea("GPHDT,274.07,T")};
        QTest::newRow("time-bearing sentences without a time") << QList<QByteArray>{nmea("GPRMC,,V,,,,,,,,,,N"), nmea("GPGGA,,,,,,0,00,,,,,,,")};
    }

    void noClockWithoutATime()
    {
        QFETCH(QList<QByteArray>, lines);
        LineStore store;
        fill(store, lines);
        QVERIFY(!LogClock::of(store));
    }

    void shiftsTimesAndDates_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<QByteArray>("shifted");
        QTest::newRow("RMC, a day and an hour on") << rmc("123519", "230394") << qint64((24 + 1) * 3600'000)
                                                   << rmc("133519", "240394");
        QTest::newRow("RMC across a year's end") << rmc("235959", "311299") << qint64(1000) << rmc("000000", "010100");
        QTest::newRow("RMC across a leap day") << rmc("120000", "280224") << qint64(24 * 3600'000) << rmc("120000", "290224");
        QTest::newRow("RMC back a day") << rmc("000001", "010126") << qint64(-2000) << rmc("235959", "311225");
        // 80 is 1980, twenty years before the leap day of 2000; 2080 would reach 2100, which has none.
        QTest::newRow("RMC of 1980, twenty years on") << rmc("120000", "010380") << qint64(7305) * 24 * 3600'000
                                                      << rmc("120000", "010300");
        QTest::newRow("RMC without a date") << nmea("GPRMC,123519,V,,,,,,,,,,N") << qint64(1000)
                                            << nmea("GPRMC,123520,V,,,,,,,,,,N");
        QTest::newRow("GGA keeps its decimals") << gga("123519.50") << qint64(1250) << gga("123520.75");
        QTest::newRow("GGA with three decimals") << gga("123519.001") << qint64(-2) << gga("123518.999");
        QTest::newRow("GGA without decimals, rounded") << gga("123519") << qint64(1500) << gga("123521");
        QTest::newRow("GGA past midnight") << gga("235959.9") << qint64(200) << gga("000000.1");
        QTest::newRow("GLL, time after the position") << nmea("GPGLL,4916.45,N,12311.12,W,225444,A,A") << qint64(60'000)
                                                      << nmea("GPGLL,4916.45,N,12311.12,W,225544,A,A");
        QTest::newRow("ZDA, time and date") << nmea("GPZDA,235959.00,31,12,2025,-03,00") << qint64(2000)
                                            << nmea("GPZDA,000001.00,01,01,2026,-03,00");
        QTest::newRow("GNS") << nmea("GNGNS,014035.00,4332.69262,S,17235.48549,E,RR,13,0.9,25.63,11.24,,*70")
                             << qint64(1000) << nmea("GNGNS,014036.00,4332.69262,S,17235.48549,E,RR,13,0.9,25.63,11.24,,*70");
        QTest::newRow("a lower-case checksum is good") << QByteArray("$GPGGA,120000,,,,,0,00,,,,,,,h*0d") << qint64(1000)
                                                       << nmea("GPGGA,120001,,,,,0,00,,,,,,,h");
        QTest::newRow("another talker") << nmea("GNRMC,120000,A,,,,,,221226,,,A") << qint64(1000)
                                        << nmea("GNRMC,120001,A,,,,,,221226,,,A");
        // Past the millisecond, the digits are carried as they were: whole milliseconds
        // of offset do not change them.
        QTest::newRow("GGA with six decimals") << gga("123519.123456") << qint64(1000) << gga("123520.123456");
        QTest::newRow("GGA with six decimals, past midnight") << gga("235959.999999") << qint64(1) << gga("000000.000999");
        QTest::newRow("RMC with six decimals, across a day")
            << rmc("235959.500001", "311226") << qint64(500) << rmc("000000.000001", "010127");
        QTest::newRow("GGA with four decimals, by a millisecond") << gga("120000.0005") << qint64(-1) << gga("115959.9995");
        QTest::newRow("ZDA moved before the year 1 is left as it is")
            << nmea("GPZDA,000001.00,01,01,0001,00,00") << qint64(-2000) << nmea("GPZDA,000001.00,01,01,0001,00,00");
        QTest::newRow("ZDA with a date left empty") << nmea("GPZDA,120000.00,,,,,") << qint64(1000)
                                                    << nmea("GPZDA,120001.00,,,,,");
    }

    void shiftsTimesAndDates()
    {
        QFETCH(QByteArray, line);
        QFETCH(qint64, offset);
        QFETCH(QByteArray, shifted);
        QCOMPARE(shiftedLine(line, std::chrono::milliseconds(offset)), shifted);
    }

    void leavesLinesAlone_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("wrong checksum") << QByteArray("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*00");
        QTest::newRow("no checksum") << QByteArray("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
        QTest::newRow("a checksum of one digit") << QByteArray("$GPGGA,120000,,,,,0,00,,,,,,,*6");
        QTest::newRow("no time") << nmea("GPRMC,,V,,,,,,,,,,N");
        QTest::newRow("a time out of range") << nmea("GPGGA,246000,,,,,0,00,,,,,,,");
        QTest::newRow("a time of letters") << nmea("GPGGA,12h00m,,,,,0,00,,,,,,,");
        QTest::newRow("a time with a sign") << nmea("GPGGA,-20000,,,,,0,00,,,,,,,");
        QTest::newRow("timeless sentence") << kGsv1;
        QTest::newRow("GBS is paced by, not moved") << nmea("GPGBS,120000,0.9,0.8,2.1,,,,");
        QTest::newRow("GST") << nmea("GPGST,120000,1.2,0.7,0.5,45.0,0.6,0.6,1.1");
        QTest::newRow("not a sentence") << QByteArray("B\0\xff", 3);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("AIS") << QByteArray("!AIVDM,1,1,,B,177KQJ5000G?tO`K>RA1wUbN0TKH,0*5C");
        // A time moved beside a date that is no date would make a fix of no day.
        QTest::newRow("RMC of 29 February 1999") << rmc("123519", "290299");
        QTest::newRow("RMC of a 32nd day") << rmc("123519", "320122");
        QTest::newRow("RMC of month 13") << rmc("123519", "011326");
        QTest::newRow("RMC of day 00") << rmc("123519", "000126");
        QTest::newRow("RMC with a date of letters") << rmc("123519", "dd1226");
        QTest::newRow("RMC with a date of five digits") << rmc("123519", "22126");
        QTest::newRow("RMC with a year of letters") << rmc("123519", "2212yy");
        QTest::newRow("ZDA moved past the year 9999") << nmea("GPZDA,230000.00,31,12,9999,00,00");
        QTest::newRow("ZDA with a year of letters") << nmea("GPZDA,120000.00,22,12,20x6,00,00");
        QTest::newRow("ZDA of 31 April") << nmea("GPZDA,120000.00,31,04,2026,00,00");
        QTest::newRow("ZDA without its year") << nmea("GPZDA,120000.00,22,12,,00,00");
        QTest::newRow("RMC with a time of seconds past 59") << rmc("123560", "221226");
        QTest::newRow("RMC with a time cut short") << rmc("12351", "221226");
        QTest::newRow("GGA with a decimal point and nothing after") << gga("123519.");
        // A maker's own sentence: its letters after the "P" are no type, whatever they spell.
        QTest::newRow("Garmin PGRMC") << nmea("PGRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
        QTest::newRow("Garmin PGRME") << nmea("PGRME,15.0,M,45.0,M,25.0,M");
        QTest::newRow("a maker's GGA") << nmea("PXGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
        QTest::newRow("a maker's ZDA") << nmea("PQZDA,120000,22,12,2026,00,00");
        // A talker of one character and a comma: the type is a field, not the address's end.
        QTest::newRow("a talker cut short") << nmea("G,GLL,4916.45,N,12311.12,225444,A");
    }

    void leavesLinesAlone()
    {
        QFETCH(QByteArray, line);
        QCOMPARE(shiftedLine(line, std::chrono::hours(5)), line);
    }

    void offsetToThePresent_data()
    {
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<qint64>("offset");
        const QDateTime now(QDate(2026, 12, 22), QTime(11, 48, 16, 400), Qt::UTC);
        // 11:48:16.4 less 23:59:58 of the same day: 12:11:41.6 back.
        QTest::newRow("first epoch dated") << fix("235958") << now << qint64(-(12 * 3600 + 11 * 60 + 42));
        QTest::newRow("rounded to the nearest second") << QList<QByteArray>{rmc("114815", "221226")} << now << qint64(1);
        QTest::newRow("a date later in the log, taken back by its clock")
            << QList<QByteArray>{gga("120000"), kGsa, gga("120001"), rmc("120001", "221226")}
            << QDateTime(QDate(2026, 12, 22), QTime(12, 0, 0), Qt::UTC) << qint64(0);
        QTest::newRow("a date of years ago") << QList<QByteArray>{rmc("120000", "010199")}
                                             << QDateTime(QDate(2026, 12, 22), QTime(12, 0, 0), Qt::UTC)
                                             << qint64(QDate(1999, 1, 1).daysTo(QDate(2026, 12, 22)) * 86400);
        QTest::newRow("ZDA dates") << QList<QByteArray>{nmea("GPZDA,120000,01,06,2020,00,00")}
                                   << QDateTime(QDate(2020, 6, 2), QTime(12, 0, 10), Qt::UTC) << qint64(86410);
        QTest::newRow("a maker's date is not the log's")
            << QList<QByteArray>{nmea("PGRMC,120000,A,,,,,,,010199,,"), rmc("120000", "221226")}
            << QDateTime(QDate(2026, 12, 22), QTime(12, 0, 0), Qt::UTC) << qint64(0);
        QTest::newRow("no date: by time of day") << QList<QByteArray>{gga("230000")}
                                                 << QDateTime(QDate(2026, 12, 22), QTime(1, 0, 0), Qt::UTC) << qint64(7200);
    }

    void offsetToThePresent()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QDateTime, now);
        QFETCH(qint64, offset);
        LineStore store;
        fill(store, lines);
        const std::optional<LogClock> clock = LogClock::of(store);
        QVERIFY(clock);
        QCOMPARE(std::chrono::duration_cast<std::chrono::seconds>(offsetToNow(store, *clock, now)).count(), offset);
    }

    void sentenceFaults_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("faults");
        QTest::newRow("good") << rmc("123519") << "";
        QTest::newRow("AIS is good") << QByteArray("!AIVDM,1,1,,B,177KQJ5000G?tO`K>RA1wUbN0TKH,0*5C") << "";
        QTest::newRow("lower-case checksum") << QByteArray("$GPGGA,120000,,,,,0,00,,,,,,,h*0d") << "";
        QTest::newRow("82 with its CR LF") << nmea("GPTXT," + QByteArray(80 - 10, 'x')) << "";
        QTest::newRow("83 with its CR LF: the length is a warning") << nmea("GPTXT," + QByteArray(81 - 10, 'x')) << "";
        QTest::newRow("empty") << QByteArray() << "linha vazia";
        QTest::newRow("no start") << QByteArray("GPGGA,120000") << "não começa com “$” nem com “!”; sem a soma de verificação “*hh” no fim";
        QTest::newRow("no start, a checksum") << QByteArray("GPGGA,120000*79")
                                              << "não começa com “$” nem com “!”; soma de verificação *79, mas a dos caracteres é *3E";
        QTest::newRow("wrong checksum") << QByteArray("$GPGGA,120000,,,,,0,00,,,,,,,*56")
                                        << "soma de verificação *56, mas a dos caracteres é *65";
        QTest::newRow("no checksum") << QByteArray("$GPGGA,120000,,,,,0,00,,,,,,,") << "sem a soma de verificação “*hh” no fim";
        QTest::newRow("checksum of one digit") << QByteArray("$GPGGA,120000,,,,,0,00,,,,,,,*6")
                                               << "sem a soma de verificação “*hh” no fim";
        QTest::newRow("checksum not hex") << QByteArray("$GPGGA,120000,,,,,0,00,,,,,,,*6G")
                                          << "sem a soma de verificação “*hh” no fim";
        QTest::newRow("a tab") << QByteArray("$GPTXT,a\tb*69") << "byte 0x09, fora do ASCII imprimível, na coluna 9";
        QTest::newRow("a Latin-1 letter") << QByteArray("$GPTXT,A\xe7\xe3o*3B")
                                          << "byte 0xE7, fora do ASCII imprimível, na coluna 9; "
                                             "soma de verificação *3B, mas a dos caracteres é *49";
        QTest::newRow("a NUL") << QByteArray("$GP\0TXT*00", 10) << "byte 0x00, fora do ASCII imprimível, na coluna 4; "
                                                                   "soma de verificação *00, mas a dos caracteres é *4F";
    }

    void sentenceFaults()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, faults);
        QCOMPARE(quarvel::sentenceFaults(line).join(QStringLiteral("; ")), faults);
    }

    void checkReportsByFileAndLine_data()
    {
        QTest::addColumn<int>("badLines");
        QTest::addColumn<QStringList>("ending");
        QTest::newRow("none") << 0 << QStringList{"As 30 linhas são sentenças NMEA 0183 válidas."};
        QTest::newRow("one") << 1 << QStringList{"Linha 5 de “b.nmea”: linha vazia.", "Linhas com erro: 1 de 30."};
        QTest::newRow("twenty, all listed") << 20 << QStringList{"Linha 24 de “b.nmea”: linha vazia.", "Linhas com erro: 20 de 30."};
        QTest::newRow("twenty-one, twenty listed")
            << 21 << QStringList{"Linha 24 de “b.nmea”: linha vazia.", "Linhas com erro: 21 de 30.",
                                 "Só as 20 primeiras mensagens estão listadas."};
    }

    void checkReportsByFileAndLine()
    {
        QFETCH(int, badLines);
        QFETCH(QStringList, ending);
        // a.nmea's 4 good lines, then b.nmea's bad ones from its line 5, then good ones.
        LineStore store;
        QList<QByteArray> lines(4, kGsa);
        lines += QList<QByteArray>(4, kGsv1) + QList<QByteArray>(badLines, QByteArray())
            + QList<QByteArray>(22 - badLines, kGsv2);
        fill(store, lines);
        const CheckReport report = checkLines(store, {{QStringLiteral("a.nmea"), 4}, {QStringLiteral("b.nmea"), 26}});
        QCOMPARE(report.errorLines, badLines);
        QCOMPARE(report.messages.size(), std::min(badLines, 20) + (badLines > 20 ? 2 : 1));
        QCOMPARE(report.messages.mid(report.messages.size() - ending.size()), ending);
    }
};

QTEST_GUILESS_MAIN(TestLogTime)
#include "tst_logtime.moc"
