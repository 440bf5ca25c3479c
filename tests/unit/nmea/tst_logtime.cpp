// quarvel-replay's reading of a log by its own clock, without the program: the epochs
// and when each is due, the times and dates set to the moment a line leaves, and the sentence check.

#include "nmea/logclock.h"
#include "nmea/sentencecheck.h"
#include "nmea/timeshift.h"
#include "replay/linestore.h"
#include "support/epochs.h"
#include "support/nmea.h"
#include "support/storelines.h"

#include <QDateTime>
#include <QTest>

using namespace quarvel;
using namespace quarvel::test;

// Checks through Qt Test how a recorded log is timed, restamped and validated, one behaviour per
// test. Tests with a companion ending in _data run once for every row it adds, and fetch the row's
// columns by name. Timing tests put lines in a LineStore and read a LogClock from it, or feed an
// EpochReader line by line. Stamping tests hand one line and a moment to stampedLine, which
// answers with the new line or with nothing. The fault tests compare the exact Portuguese
// messages, so rewording one breaks them. The tests share no state: whatever store or reader a
// test needs it builds itself.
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
        // The last epoch is due at 200 ms, and the pass still ends a full second later, at 1200,
        // not one 100 ms step later.
        QTest::newRow("10 Hz") << QList<QByteArray>{rmc("120000.00"), gga("120000.00"), rmc("120000.10"),
                                                    gga("120000.10"), rmc("120000.20"), gga("120000.20")}
                               << "0+2@0 2+2@100 4+2@200" << 1200;
        // The two lines ahead of the first time join the first epoch, so it holds four lines and
        // no line is left without a due time.
        QTest::newRow("lines before the first time") << QList<QByteArray>{kGsv1, kGsv2, rmc("120000"), gga("120000"), rmc("120001")}
                                                     << "0+4@0 4+1@1000" << 2000;
        // Only the GPRMC time opens an epoch here. GLGGA at 120001 and BDGST at 120002 carry later
        // times, yet all ten lines stay in the one epoch at offset 0.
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
        // From 120006 back to 120001 the difference is negative. It counts as 1000 ms, so offsets
        // keep rising: 0, 1000, 2000, 3000.
        QTest::newRow("a step back plays as one second")
            << QList<QByteArray>{rmc("120005"), rmc("120006"), rmc("120001"), rmc("120002")}
            << "0+1@0 1+1@1000 2+1@2000 3+1@3000" << 4000;
        // Sixty seconds is the longest step kept as recorded; the next row, at 61 seconds, is cut
        // to one second. Together they pin the bound as inclusive.
        QTest::newRow("a minute ahead is kept") << QList<QByteArray>{rmc("120000"), rmc("120100")}
                                                << "0+1@0 1+1@60000" << 61000;
        QTest::newRow("a jump past a minute plays as one second")
            << QList<QByteArray>{rmc("120000"), rmc("120101"), rmc("120102")} << "0+1@0 1+1@1000 2+1@2000" << 3000;
        // 235959 to 000000 looks like a step back but is taken across midnight. The row alone
        // can't tell that from the one-second fallback; the 100 ms, 60 s and 40 s steps in the
        // following rows can.
        QTest::newRow("midnight is one second") << QList<QByteArray>{rmc("235958"), rmc("235959"), rmc("000000"), rmc("000001")}
                                                << "0+1@0 1+1@1000 2+1@2000 3+1@3000" << 4000;
        QTest::newRow("midnight at 10 Hz") << QList<QByteArray>{rmc("235959.90"), rmc("000000.00")} << "0+1@0 1+1@100" << 1100;
        QTest::newRow("a minute across midnight is kept") << QList<QByteArray>{rmc("235930"), rmc("000030")} << "0+1@0 1+1@60000"
                                                          << 61000;
        QTest::newRow("a gap across midnight") << QList<QByteArray>{rmc("235930"), rmc("000010")} << "0+1@0 1+1@40000" << 41000;
        // An empty time, five digits, minute 60 and a point with no decimals are each no time.
        // Those four lines ride with the epoch at 120000, giving five lines before 120001 opens
        // the next.
        QTest::newRow("no time in a fix without one")
            << QList<QByteArray>{rmc("120000"), nmea("GPRMC,,V,,,,,,,,,,N"), nmea("GPRMC,12000,A,,,,,,,,,,"),
                                 nmea("GPRMC,126000,A,,,,,,,,,,"), nmea("GPRMC,120001.,A,,,,,,,,,,"), rmc("120001")}
            << "0+5@0 5+1@1000" << 2000;
        // None of the times 120001 to 120004 counts, so the next epoch comes straight from 120005
        // and its offset is the whole five seconds.
        QTest::newRow("a time in other sentences is no epoch")
            << QList<QByteArray>{rmc("120000"), nmea("PGRMC,120001,A"), nmea("GPTXT,120002,01,01,01"),
                                 "!AIVDM,1,1,,A,120003,0*00", "$GPRMC,120004 no fields", rmc("120005")}
            << "0+5@0 5+1@5000" << 6000;
        // Reading the clock doesn't need a valid checksum, while stamping does: the same kind of
        // line is refused in leavesLinesAlone.
        QTest::newRow("a sentence without its checksum still tells the time")
            << QList<QByteArray>{rmc("120000"), QByteArray("$GPRMC,120001,A,,,,,,,,,,")} << "0+1@0 1+1@1000" << 2000;
        QTest::newRow("a broken checksum still tells the time")
            << QList<QByteArray>{rmc("120000"), QByteArray("$GPRMC,120001,A,,,,,,,,,,*00")} << "0+1@0 1+1@1000" << 2000;
        QTest::newRow("one epoch") << QList<QByteArray>{kGsv1, rmc("120000"), kGsv2} << "0+3@0" << 1000;
        // What is held while a log is read stays bounded: a long run without a new time goes
        // in pieces at the last time known, a message in parts in one of them.
        QTest::newRow("a run past 4.096 lines without a time")
            << QList<QByteArray>{rmc("120000")} + QList<QByteArray>(5000, kGsa) + QList<QByteArray>{rmc("120001")}
            << "0+4096@0 4096+905@0 5001+1@1000" << 2000;
        // The bound also holds before any time is known. The first 4096 lines go out at offset 0,
        // and the one left over joins the 120000 sentence as 4096+2@0.
        QTest::newRow("a run past 4.096 lines before the first time")
            << QList<QByteArray>(4097, kGsa) + QList<QByteArray>{rmc("120000"), rmc("120001")} << "0+4096@0 4096+2@0 4098+1@1000"
            << 2000;
        // Each long line is 60,000 bytes with its dollar sign. Seventeen make 1,020,000, still
        // under 1,048,576; the eighteenth crosses the bound and closes the piece, so with the RMC
        // it has 19 lines. The crossing line belongs to the piece it fills.
        QTest::newRow("a run past 1 MiB without a time")
            << QList<QByteArray>{rmc("120000")} + QList<QByteArray>(20, "$" + QByteArray(59'999, 'X'))
                   + QList<QByteArray>{rmc("120001")}
            << "0+19@0 19+2@0 21+1@1000" << 2000;
        // The RMC, the dollar sign and the filler add up to exactly 1,048,576 bytes, which already
        // closes the piece, so the GSA starts another. Line ends aren't part of the sum.
        QTest::newRow("a run of 1 MiB to the byte")
            << QList<QByteArray>{rmc("120000"), "$" + QByteArray(1024 * 1024 - rmc("120000").size() - 1, 'X'), kGsa, rmc("120001")}
            << "0+2@0 2+1@0 3+1@1000" << 2000;
        // At 1,048,575 bytes the piece is still open and takes the GSA too, whatever that line's
        // length. With the row above, this fixes the comparison to the byte.
        QTest::newRow("a run a byte short of 1 MiB waits for its next line")
            << QList<QByteArray>{rmc("120000"), "$" + QByteArray(1024 * 1024 - rmc("120000").size() - 2, 'X'), kGsa, rmc("120001")}
            << "0+3@0 3+1@1000" << 2000;
        // The byte count starts afresh with each epoch and includes the sentence that opened it,
        // here the RMC of 120001. If the earlier RMC were still counted, the piece would close
        // before the GSA.
        QTest::newRow("a run a byte short of 1 MiB after an epoch waits for its next line")
            << QList<QByteArray>{rmc("120000"), rmc("120001"), "$" + QByteArray(1024 * 1024 - rmc("120001").size() - 2, 'X'), kGsa,
                                 rmc("120002")}
            << "0+1@0 1+3@1000 4+1@2000" << 3000;
        // Part one is at index 4088 and part two at 4096, eight lines on. The 4096-line bound
        // falls between them, at index 4095, so the piece runs one line over to keep the message
        // together: 4097 lines.
        QTest::newRow("a message in parts at the bound stays whole to its span's last line")
            << QList<QByteArray>{rmc("120000")} + QList<QByteArray>(4087, kGsa) + QList<QByteArray>{kAisPart1}
                   + QList<QByteArray>(7, kGsa) + QList<QByteArray>{kAisPart2, rmc("120001")}
            << "0+4097@0 4097+1@1000" << 2000;
        // Here part one is itself the 4096th line. The piece must not close on it, or part two
        // would land in another piece.
        QTest::newRow("a message in parts at the bound stays whole")
            << QList<QByteArray>{rmc("120000")} + QList<QByteArray>(4094, kGsa) + QList<QByteArray>{kAisPart1, kAisPart2, rmc("120001")}
            << "0+4097@0 4097+1@1000" << 2000;
    }

    // Runs one row through the whole path from stored lines to clock, and checks both the grouping
    // and the pass length.
    void epochs()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QString, epochs);
        QFETCH(int, passLength);
        LineStore store;
        insertLines(store, lines);
        const std::optional<LogClock> clock = LogClock::of(store);
        // QVERIFY leaves the test when it fails, so the dereferences below are never reached with
        // an empty optional.
        QVERIFY(clock);
        QCOMPARE(epochsText(*clock), epochs);
        QCOMPARE(clock->passLength.count(), passLength);
    }

    // The log read pass after pass: each pass's epochs are the first's.
    void eachPassReadsAlike()
    {
        // One reader serves both passes. Time or offset carried over from the first would show in
        // the second, where 120000 follows 120001 and has to be offset 0 again.
        EpochReader reader(ClockSource{ClockSource::Kind::Sentence, "GPRMC"});
        const QList<QByteArray> lines = QList<QByteArray>{kGsv1} + fix("120000") + fix("120001");
        QStringList passes;
        for (int pass = 0; pass < 2; ++pass) {
            QStringList epochs;
            // take() and finish() both return an optional: a line that completes no epoch gives
            // nothing, and nothing is noted for it.
            const auto note = [&epochs](const std::optional<LogEpoch> &epoch) {
                if (epoch)
                    epochs << QStringLiteral("%1@%2").arg(epoch->lines.size()).arg(epoch->offset.count());
            };
            for (const QByteArray &line : lines)
                note(reader.take(line));
            // The last epoch has no later time to close it, so finish() has to hand it over.
            // Without this call 5@1000 would be missing, and the next pass would start in the
            // middle of an epoch.
            note(reader.finish());
            passes << epochs.join(u' ');
        }
        // The GSV line and the five sentences of 120000 make 6, those of 120001 make 5. In the
        // second pass the GSV line must again count with the epoch after it, not with the one
        // before.
        QCOMPARE(passes, QStringList(2, QStringLiteral("6@0 5@1000")));
    }

    // Three ways to have no clock: no lines, sentences of types that carry no time, and
    // time-bearing types whose time field is empty.
    void noClockWithoutATime_data()
    {
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::newRow("no line") << QList<QByteArray>();
        QTest::newRow("no time-bearing sentence") << QList<QByteArray>{kGsa, kGsv1, nmea("GPHDT,274.07,T")};
        QTest::newRow("time-bearing sentences without a time") << QList<QByteArray>{nmea("GPRMC,,V,,,,,,,,,,N"), nmea("GPGGA,,,,,,0,00,,,,,,,")};
    }

    // Without a time the result is an empty optional, not a clock with no epochs, so a caller has
    // to test it before use.
    void noClockWithoutATime()
    {
        QFETCH(QList<QByteArray>, lines);
        LineStore store;
        insertLines(store, lines);
        QVERIFY(!LogClock::of(store));
    }

    // Every time a line carries set to the moment it leaves, floored to the precision
    // it was written with: never later than that moment.
    void stampsTimesAndDates_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QDateTime>("wall");
        // QDateTime resolves milliseconds at best, so the microseconds past them travel in a
        // column of their own and are added in the test.
        QTest::addColumn<int>("microseconds");
        QTest::addColumn<QByteArray>("stamped");
        // At .999 rounding to nearest would show at once: no decimals would give 120001 instead of
        // 120000.
        const QDateTime noon(QDate(2026, 12, 31), QTime(12, 0, 0, 999), Qt::UTC);
        QTest::newRow("no decimals, floored") << gga("083519") << noon << 0 << gga("120000");
        QTest::newRow("one decimal, floored") << gga("083519.5") << noon << 0 << gga("120000.9");
        QTest::newRow("two decimals, floored") << gga("083519.50") << noon << 0 << gga("120000.99");
        QTest::newRow("three decimals") << gga("083519.500") << noon << 0 << gga("120000.999");
        // The moment is .999876, so four decimals floor to .9998 where rounding would give .9999.
        QTest::newRow("four decimals, floored") << gga("083519.5000") << noon << 876 << gga("120000.9998");
        QTest::newRow("six decimals keep the microseconds") << gga("083519.500000") << noon << 876 << gga("120000.999876");
        // The moment has no digit beyond the microsecond, so the seventh decimal is filled with 0
        // and the field keeps its written width.
        QTest::newRow("past the microsecond, zeros") << gga("083519.5000000") << noon << 876 << gga("120000.9998760");
        const QDateTime morning(QDate(2026, 12, 31), QTime(8, 30, 5, 250), Qt::UTC);
        QTest::newRow("RMC, time and date") << rmc("123519", "230394") << morning << 123 << rmc("083005", "311226");
        // 50 ms past midnight floors to .0 at one decimal, and the date moves on to 1 January with
        // it. Time and date must come from the same moment.
        QTest::newRow("RMC past midnight, the next day")
            << rmc("235959.9", "311226") << QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0, 50), Qt::UTC) << 0
            << rmc("000000.0", "010127");
        // 23:59:59.999999 is the last microsecond of the day. Rounding up would need the next
        // day's date as well; flooring keeps both on the 31st.
        QTest::newRow("RMC a moment before midnight stays on its day")
            << rmc("120000.00", "010126") << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999), Qt::UTC) << 999
            << rmc("235959.99", "311226");
        QTest::newRow("RMC across a leap day") << rmc("120000", "280224")
                                               << QDateTime(QDate(2028, 2, 29), QTime(1, 2, 3), Qt::UTC) << 0
                                               << rmc("010203", "290228");
        // Two-digit years before 80 are this century's: 2000 was a leap year, 1900 was not.
        QTest::newRow("RMC of 29 February 2000") << rmc("120000", "290200") << morning << 0 << rmc("083005", "311226");
        // An empty date field stays empty: the time is set, but no date is invented for a receiver
        // that gave none.
        QTest::newRow("RMC without a date") << nmea("GPRMC,123519,V,,,,,,,,,,N") << morning << 0
                                            << nmea("GPRMC,083005,V,,,,,,,,,,N");
        // The filled variation fields right after the empty date must not be taken for it or
        // shifted.
        QTest::newRow("RMC without a date, its variation written")
            << nmea("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,,003.1,W") << morning << 0
            << nmea("GPRMC,083005,A,4807.038,N,01131.000,E,022.4,084.4,,003.1,W");
        QTest::newRow("GLL, time after the position") << nmea("GPGLL,4916.45,N,12311.12,W,225444,A,A") << morning << 0
                                                      << nmea("GPGLL,4916.45,N,12311.12,W,083005,A,A");
        QTest::newRow("ZDA, time and date") << nmea("GPZDA,235959.00,31,12,1999,-03,00") << morning << 0
                                            << nmea("GPZDA,083005.25,31,12,2026,-03,00");
        QTest::newRow("ZDA of another day") << nmea("GPZDA,120000.00,05,06,2025,-03,00") << morning << 0
                                            << nmea("GPZDA,083005.25,31,12,2026,-03,00");
        // All three date fields empty is accepted and leaves them empty. A date only partly filled
        // is refused, as the ZDA rows of leavesLinesAlone_data show.
        QTest::newRow("ZDA with a date left empty") << nmea("GPZDA,120000.00,,,,,") << morning << 0
                                                    << nmea("GPZDA,083005.25,,,,,");
        QTest::newRow("ZDA without a date, its zone written") << nmea("GPZDA,120000.00,,,,-03,00") << morning << 0
                                                              << nmea("GPZDA,083005.25,,,,-03,00");
        QTest::newRow("GNS") << nmea("GNGNS,014035.00,4332.69262,S,17235.48549,E,RR,13,0.9,25.63,11.24,,") << morning << 0
                             << nmea("GNGNS,083005.25,4332.69262,S,17235.48549,E,RR,13,0.9,25.63,11.24,,");
        QTest::newRow("GBS") << nmea("GPGBS,120000,0.9,0.8,2.1,,,,") << morning << 0
                             << nmea("GPGBS,083005,0.9,0.8,2.1,,,,");
        QTest::newRow("GST") << nmea("GPGST,120000.00,1.2,0.7,0.5,45.0,0.6,0.6,1.1") << morning << 0
                             << nmea("GPGST,083005.25,1.2,0.7,0.5,45.0,0.6,0.6,1.1");
        QTest::newRow("GRS") << nmea("GPGRS,120000,1,0.1,-0.2,0.1,,,,,,,,,") << morning << 0
                             << nmea("GPGRS,083005,1,0.1,-0.2,0.1,,,,,,,,,");
        // The h in the body makes the sum 0D, so the check has a letter to compare. Changing
        // 120000 to 083005 then turns the sum into 00.
        QTest::newRow("a lower-case checksum is good") << QByteArray("$GPGGA,120000,,,,,0,00,,,,,,,h*0d") << morning << 0
                                                       << nmea("GPGGA,083005,,,,,0,00,,,,,,,h");
        // 221226 stays as it is because it sits in field 8; the date is field 9, which is empty in
        // this line.
        QTest::newRow("another talker") << nmea("GNRMC,120000,A,,,,,,221226,,,A") << morning << 0
                                        << nmea("GNRMC,083005,A,,,,,,221226,,,A");
        // 2026-12-31 08:30:05.250 UTC is 1798705805 s, 1798705805250 ms.
        QTest::newRow("tag block c: in seconds, and its sentence")
            << "\\s:r3669,c:1700000000*42\\" + gga("120000") << morning << 0
            << "\\s:r3669,c:1798705805*4C\\" + gga("083005");
        // The number of digits tells the unit: ten are seconds, thirteen milliseconds, and the
        // unit found is the unit written. Eleven digits are neither and are left alone.
        QTest::newRow("tag block c: in milliseconds")
            << "\\c:1700000000123,s:r1*49\\" + kGsv1 << morning << 0 << "\\c:1798705805250,s:r1*40\\" + kGsv1;
        QTest::newRow("tag block without a checksum stays without")
            << "\\c:1700000000\\" + kGsv1 << morning << 0 << "\\c:1798705805\\" + kGsv1;
        // The block and the sentence are judged apart: a bad checksum on one doesn't keep the
        // other from being set.
        QTest::newRow("tag block with a wrong checksum left, its sentence set")
            << "\\c:1700000000*00\\" + gga("120000") << morning << 0 << "\\c:1700000000*00\\" + gga("083005");
        QTest::newRow("Unix prefix with decimals") << "1700000000.123456 " + gga("120000") << morning << 123
                                                   << "1798705805.250123 " + gga("083005");
        // Nine digits are accepted, but the new value needs ten, so the line grows by one. The tab
        // after it is kept.
        QTest::newRow("Unix prefix of nine digits, a tab") << "999999999\t" + kGsv1 << morning << 0
                                                           << "1798705805\t" + kGsv1;
        // Each field is floored to its own precision: .250999 becomes .250 in the prefix and .25
        // in the sentence.
        QTest::newRow("ISO prefix in UTC") << "2023-11-14T22:13:20.123Z " + gga("221320.12") << morning << 999
                                           << "2026-12-31T08:30:05.250Z " + gga("083005.25");
        // The prefix keeps its own zone, so 08:30:05 UTC is written as 09:30:05 with +01:00. The
        // decimal comma stays a comma.
        QTest::newRow("ISO prefix in its own zone, a comma, six decimals")
            << "2023-11-14T23:13:20,123456+01:00 " + kGsv1 << morning << 7
            << "2026-12-31T09:30:05,250007+01:00 " + kGsv1;
        // 01:00 UTC on 1 January less three hours is 22:00 on 31 December, so the offset has to be
        // applied before the date is taken.
        QTest::newRow("ISO prefix west of Greenwich, the day before")
            << "2023-11-14T19:13:20-0300 " + kGsv1 << QDateTime(QDate(2027, 1, 1), QTime(1, 0, 0), Qt::UTC) << 0
            << "2026-12-31T22:00:00-0300 " + kGsv1;
        QTest::newRow("ISO prefix in a zone of half hours") << "2023-11-14T18:43:20-03:30 " + kGsv1 << morning << 0
                                                            << "2026-12-31T05:00:05-03:30 " + kGsv1;
        // A prefix that names no zone gets UTC, not the local time of the machine running the
        // tests.
        QTest::newRow("ISO prefix without a zone") << "2023-11-14T22:13:20 " + kGsv1 << morning << 0
                                                   << "2026-12-31T08:30:05 " + kGsv1;
        // The line still counts as stamped when its prefix alone was set, though the sentence
        // behind it is left as it was.
        QTest::newRow("a prefix before a maker's sentence, which stays")
            << "1700000000 " + nmea("PGRMC,123519,A") << morning << 0 << "1798705805 " + nmea("PGRMC,123519,A");
        QTest::newRow("prefix, tag block and sentence")
            << "2023-11-14T22:13:20Z \\s:r3669,c:1700000000*42\\" + rmc("221320", "141123") << morning << 0
            << "2026-12-31T08:30:05Z \\s:r3669,c:1798705805*4C\\" + rmc("083005", "311226");
    }

    void stampsTimesAndDates()
    {
        QFETCH(QByteArray, line);
        QFETCH(QDateTime, wall);
        QFETCH(int, microseconds);
        QFETCH(QByteArray, stamped);
        // Milliseconds are scaled to microseconds before the rest is added: .250 s with 123 gives
        // .250123.
        const std::chrono::microseconds at(wall.toMSecsSinceEpoch() * 1000 + microseconds);
        QCOMPARE(stampedLine(line, at), std::optional<QByteArray>(stamped));
    }

    // Whatever the precision, the time written is the wall time's or just before it, by
    // less than the field's last decimal.
    void neverLaterThanTheWallTime_data()
    {
        QTest::addColumn<QTime>("wall");
        QTest::addColumn<int>("microseconds");
        QTest::newRow("on the second") << QTime(12, 0, 0) << 0;
        QTest::newRow("half a millisecond past") << QTime(12, 0, 0, 999) << 500;
        // Below six decimals, rounding up would carry into the next day, so this row also guards
        // the date checked in the test.
        QTest::newRow("the last microsecond of the day") << QTime(23, 59, 59, 999) << 999;
        QTest::newRow("half a second") << QTime(0, 0, 0, 500) << 0;
    }

    void neverLaterThanTheWallTime()
    {
        QFETCH(QTime, wall);
        QFETCH(int, microseconds);
        // The day's start and the time within the day are kept apart, since the time field read
        // back below knows nothing of the date.
        const qint64 dayUs = qint64(QDateTime(QDate(2026, 12, 31), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch()) * 1000;
        const qint64 wallUs = qint64(wall.msecsSinceStartOfDay()) * 1000 + microseconds;
        // Six decimals is as far as a microsecond moment can fill, so the loop covers every
        // precision with digits of its own.
        for (int decimals = 0; decimals <= 6; ++decimals) {
            const QByteArray field = "120000" + (decimals ? '.' + QByteArray(decimals, '0') : QByteArray());
            const std::optional<QByteArray> stamped = stampedLine(rmc(field, "010126"), std::chrono::microseconds(dayUs + wallUs));
            QVERIFY(stamped);
            const QList<QByteArray> fields = stamped->split(',');
            // The line went in dated 010126, so this also proves the date was replaced, and that
            // no precision tipped it into 1 January.
            QCOMPARE(fields[9], QByteArray("311226"));
            const QByteArray &text = fields[1];
            // Turns hhmmss back into microseconds: 235959 is (23 * 60 + 59) * 60 + 59 = 86,399
            // seconds.
            qint64 writtenUs = ((text.first(2).toLongLong() * 60 + text.sliced(2, 2).toLongLong()) * 60
                                + text.sliced(4, 2).toLongLong()) * 1'000'000;
            // Position 7 is just past the point. Without decimals the field has six characters,
            // and slicing at 7 would be out of range. Padding on the right makes the digits
            // microseconds: 99 becomes 990000.
            if (decimals)
                writtenUs += text.sliced(7).leftJustified(6, '0').toLongLong();
            // The worth of the field's last decimal in microseconds: 1,000,000 without decimals,
            // 10,000 with two, 1 with six.
            qint64 step = 1'000'000;
            for (int i = 0; i < decimals; ++i)
                step /= 10;
            // Both sides matter: never later, and not needlessly early. For 12:00:00.9995 at two
            // decimals .99 is written, 9,500 microseconds early, which is under the step of
            // 10,000.
            QVERIFY2(writtenUs <= wallUs && wallUs - writtenUs < step, text.constData());
        }
    }

    void leavesLinesAlone_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("wrong checksum") << QByteArray("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*00");
        QTest::newRow("no checksum") << QByteArray("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
        QTest::newRow("a checksum of one digit") << QByteArray("$GPGGA,120000,,,,,0,00,,,,,,,*6");
        QTest::newRow("no time") << nmea("GPRMC,,V,,,,,,,,,,N");
        QTest::newRow("a time out of range") << nmea("GPGGA,246000,,,,,0,00,,,,,,,");
        QTest::newRow("a time of hour 24") << gga("240000");
        QTest::newRow("a time of letters") << nmea("GPGGA,12h00m,,,,,0,00,,,,,,,");
        // Six characters long, and a number parser would read -2 as the hour, so the field has to
        // be checked digit by digit.
        QTest::newRow("a time with a sign") << nmea("GPGGA,-20000,,,,,0,00,,,,,,,");
        QTest::newRow("timeless sentence") << kGsv1;
        // The length is given because the bytes contain a NUL, at which a plain C string would
        // end.
        QTest::newRow("not a sentence") << QByteArray("B\0\xff", 3);
        QTest::newRow("empty") << QByteArray();
        // A Unix time and a sentence further into the line don't count: a prefix or sentence is
        // recognised by where it stands, not searched for.
        QTest::newRow("a comment") << QByteArray("# 1700000000 $GPGGA,120000*79");
        QTest::newRow("AIS") << QByteArray("!AIVDM,1,1,,B,177KQJ5000G?tO`K>RA1wUbN0TKH,0*5C");
        // The block has no time to set and neither has the GSV sentence behind it, so nothing in
        // the line changes.
        QTest::newRow("a tag block without c:") << "\\s:r3669*31\\" + kGsv1;
        QTest::newRow("a tag block with a c: of 11 digits") << "\\c:17000000000\\" + kGsv1;
        // A time set beside a date that is no date would make a fix of no day.
        QTest::newRow("RMC of 29 February 1999") << rmc("123519", "290299");
        QTest::newRow("RMC of a 32nd day") << rmc("123519", "320122");
        QTest::newRow("RMC of month 13") << rmc("123519", "011326");
        QTest::newRow("RMC of day 00") << rmc("123519", "000126");
        QTest::newRow("RMC with a date of letters") << rmc("123519", "dd1226");
        QTest::newRow("RMC with a date of five digits") << rmc("123519", "22126");
        QTest::newRow("RMC with a year of letters") << rmc("123519", "2212yy");
        QTest::newRow("ZDA with a year of letters") << nmea("GPZDA,120000.00,22,12,20x6,00,00");
        QTest::newRow("ZDA of 31 April") << nmea("GPZDA,120000.00,31,04,2026,00,00");
        QTest::newRow("ZDA without its year") << nmea("GPZDA,120000.00,22,12,,00,00");
        QTest::newRow("ZDA with its day alone") << nmea("GPZDA,120000.00,22,,,00,00");
        QTest::newRow("ZDA with its month alone") << nmea("GPZDA,120000.00,,12,,00,00");
        QTest::newRow("ZDA with a day of one digit") << nmea("GPZDA,120000.00,1,12,2026,00,00");
        QTest::newRow("ZDA with a month of one digit") << nmea("GPZDA,120000.00,22,1,2026,00,00");
        // Second 60 is refused, so a leap second recorded in a log stays as it was written.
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
        // In both these lines the third to fifth characters after the dollar sign spell GLL, and
        // splitting at commas puts 225444 in field 5, where a GLL has its time. Only refusing a
        // comma inside the address keeps them out.
        QTest::newRow("a talker of a comma") << nmea(",GGLL,4916.45,N,12311.12,225444,A");
    }

    void leavesLinesAlone()
    {
        QFETCH(QByteArray, line);
        const QDateTime wall(QDate(2026, 12, 31), QTime(8, 30, 5, 250), Qt::UTC);
        // Nothing to set is reported as an empty optional, not as an unchanged copy, so a caller
        // has to fall back on its own line.
        QCOMPARE(stampedLine(line, std::chrono::milliseconds(wall.toMSecsSinceEpoch())), std::nullopt);
    }

    void sentenceFaults_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("faults");
        QTest::newRow("good") << rmc("123519") << "";
        QTest::newRow("AIS is good") << QByteArray("!AIVDM,1,1,,B,177KQJ5000G?tO`K>RA1wUbN0TKH,0*5C") << "";
        QTest::newRow("lower-case checksum") << QByteArray("$GPGGA,120000,,,,,0,00,,,,,,,h*0d") << "";
        // The six characters of GPTXT and its comma, 70 of filler, the dollar sign and the three
        // of the checksum make 80; CR and LF bring it to 82.
        QTest::newRow("82 with its CR LF") << nmea("GPTXT," + QByteArray(80 - 10, 'x')) << "";
        QTest::newRow("83 with its CR LF: the length is a warning") << nmea("GPTXT," + QByteArray(81 - 10, 'x')) << "";
        QTest::newRow("a lower-case a in the checksum") << QByteArray("$GPTXT,01,01,01,4*7a") << "";
        QTest::newRow("a lower-case f in the checksum") << QByteArray("$GPTXT,01,01,01,1*7f") << "";
        // Space and tilde are the two ends of printable ASCII, 0x20 and 0x7E, so both bounds are
        // inclusive.
        QTest::newRow("a space and a tilde are printable") << nmea("GPTXT,01,01,01,a b~") << "";
        // An empty line reports just that, without the missing start and missing checksum that
        // would also apply.
        QTest::newRow("empty") << QByteArray() << "linha vazia";
        QTest::newRow("no start") << QByteArray("GPGGA,120000") << "não começa com “$” nem com “!”; sem a soma de verificação “*hh” no fim";
        // The first character is left out of the sum whatever it is. With its G the text would
        // give 79, as written; without it the sum is 3E.
        QTest::newRow("no start, a checksum") << QByteArray("GPGGA,120000*79")
                                              << "não começa com “$” nem com “!”; soma de verificação *79, mas a dos caracteres é *3E";
        QTest::newRow("wrong checksum") << QByteArray("$GPGGA,120000,,,,,0,00,,,,,,,*56")
                                        << "soma de verificação *56, mas a dos caracteres é *65";
        QTest::newRow("no checksum") << QByteArray("$GPGGA,120000,,,,,0,00,,,,,,,") << "sem a soma de verificação “*hh” no fim";
        QTest::newRow("a body of one character") << QByteArray("$A*41") << "";
        // Nothing stands before the asterisk, and the sum of nothing is 00, so the checksum agrees
        // and the missing start is the one fault.
        QTest::newRow("a checksum alone") << QByteArray("*00") << "não começa com “$” nem com “!”";
        QTest::newRow("a checksum alone, not that of nothing") << QByteArray("*03")
                                                               << "não começa com “$” nem com “!”; soma de verificação *03, mas "
                                                                  "a dos caracteres é *00";
        QTest::newRow("checksum of one digit") << QByteArray("$GPGGA,120000,,,,,0,00,,,,,,,*6")
                                               << "sem a soma de verificação “*hh” no fim";
        // Two characters that aren't both hex digits count as no checksum at all, not as a wrong
        // one.
        QTest::newRow("checksum not hex") << QByteArray("$GPGGA,120000,,,,,0,00,,,,,,,*6G")
                                          << "sem a soma de verificação “*hh” no fim";
        // Columns count from 1, the dollar sign being the first. The tab is part of the sum, so
        // *69 holds and the byte is the single fault.
        QTest::newRow("a tab") << QByteArray("$GPTXT,a\tb*69") << "byte 0x09, fora do ASCII imprimível, na coluna 9";
        // Columns 9 and 10 both hold bytes outside ASCII, but the first alone is named, which
        // keeps it to one message a line.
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
        // The qualified name is needed: inside the class, sentenceFaults alone means this test
        // slot, which hides the function under test.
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
        // Four and four good lines, then 22 shared between bad and good: 30 lines in every row,
        // which the expected totals rely on.
        lines += QList<QByteArray>(4, kGsv1) + QList<QByteArray>(badLines, QByteArray())
            + QList<QByteArray>(22 - badLines, kGsv2);
        insertLines(store, lines);
        const CheckReport report = checkLines(store, {{QStringLiteral("a.nmea"), 4}, {QStringLiteral("b.nmea"), 26}});
        QCOMPARE(report.errorLines, badLines);
        // Up to 20 faults, then a summary: 0 bad lines give 1 message, 20 give 21, and 21 give 22
        // because of the extra note.
        QCOMPARE(report.messages.size(), std::min(badLines, 20) + (badLines > 20 ? 2 : 1));
        QCOMPARE(report.messages.mid(report.messages.size() - ending.size()), ending);
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestLogTime)
#include "tst_logtime.moc"
