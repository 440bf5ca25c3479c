// The logs users keep, read without the program: NMEA 4.10 tag blocks, a logger's time
// before each sentence and "#" comments; the clock each line carries, the one clock a
// log is paced by, and what the check says of them.

#include "app/replay/options.h"
#include "nmea/lineclock.h"
#include "nmea/logclock.h"
#include "nmea/sentencecheck.h"
#include "replay/linestore.h"
#include "support/epochs.h"
#include "support/nmea.h"
#include "support/storelines.h"
#include "support/replayprocess.h"
#include "support/udpreceiver.h"

#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

using namespace quarvel;
using namespace quarvel::test;

namespace {

// A tag block with its checksum worked out here: "c:1" becomes "\c:1*hh\".
QByteArray tag(const QByteArray &fields)
{
    // The checksum is the XOR of what stands between the first character and the "*", so the "$"
    // that nmea() puts in front takes no part in it. Dropping it with mid(1) and closing the text
    // between two backslashes keeps the two digits right: "c:1700000000,s:r2" becomes
    // "\c:1700000000,s:r2*7A\".
    return '\\' + nmea(fields).mid(1) + '\\';
}

// An encapsulated sentence with its checksum worked out here: "AIVDM,..." becomes "!AIVDM,...*hh".
QByteArray ais(const QByteArray &fields)
{
    // The start character is outside the checksum, so putting "!" in place of "$" leaves the
    // digits that nmea() worked out valid.
    return '!' + nmea(fields).mid(1);
}

// Carries no time of its own, so a clock found in a line built on it can come only from the tag
// block, prefix or trailer around it. Its checksum is right as written; the row that swaps it for
// *00 expects to be told *07.
const QByteArray kAis = "!AIVDM,1,1,,A,36=nR7OP0>69WMN3Gt:mu?w02000,0*07";

// The date is the same for all of them, so two ZDA lines differ by their time of day alone.
QByteArray zda(const QByteArray &time)
{
    return nmea("GPZDA," + time + ",23,12,2007,00,00");
}

// The clocks of a line as a row spells them.
QString describe(const LineClocks &clocks)
{
    // Every clock found is listed, in the fixed order tag, prefix, suffix, sentence, including
    // those that lose; the "by" at the end names the winner. A row therefore checks both what was
    // read from the line and which clock was chosen, and a line without any clock gives an empty
    // string.
    QStringList parts;
    if (clocks.tagMs)
        parts << QStringLiteral("tag %1").arg(*clocks.tagMs);
    if (clocks.prefixMs)
        parts << QStringLiteral("prefix %1").arg(*clocks.prefixMs);
    if (clocks.suffixMs)
        parts << QStringLiteral("suffix %1").arg(*clocks.suffixMs);
    // A sentence has a time of day but no date, hence milliseconds since midnight: 221320 is 22 ×
    // 3600 + 13 × 60 + 20 = 80000 s, told as "GPRMC 80000000". The other three clocks are
    // milliseconds since 1970.
    if (clocks.sentence)
        parts << QStringLiteral("%1 %2").arg(QString::fromLatin1(clocks.sentence->address.toByteArray())).arg(clocks.sentence->msOfDay);
    // The choice is made by firstClockOf() and not worked out again here. The rows below pin its
    // order: the tag wins over the prefix, the prefix over the suffix, and the suffix over the
    // sentence's own time.
    const std::optional<ClockSource> first = firstClockOf(clocks);
    if (first)
        parts << QStringLiteral("by %1").arg(first->kind == ClockSource::Kind::Tag        ? QStringLiteral("tag")
                                                 : first->kind == ClockSource::Kind::Prefix ? QStringLiteral("prefix")
                                                 : first->kind == ClockSource::Kind::Suffix ? QStringLiteral("suffix")
                                                                                            : QString::fromLatin1(first->address));
    return parts.join(QStringLiteral(", "));
}

// The lines of a fixture as they go on the wire, stripped of what a logger added.
QList<QByteArray> wireLinesOf(const QString &path, bool strip)
{
    // A fixture that cannot be opened gives an empty list, with no failure told from here.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines;
    // The file's final newline leaves an empty piece at the end of the split, which the test for
    // empty lines below drops. The split is at the LF alone, so the fixtures must not end their
    // lines in CR LF: unstripped, the CR would stay and be expected twice.
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.isEmpty() || (strip && line.startsWith('#')))
            continue;
        // Comments are left out under strip alone; otherwise they are expected on the wire like
        // any other line. The sentence comes from readLogLine(), the program's own reader, so this
        // list shows that the program sends what the reader finds, while the clock and findings
        // tests check the reader itself. The CR LF is added back as the split took the line's end.
        lines << (strip ? readLogLine(line).sentence.toByteArray() : line) + "\r\n";
    }
    return lines;
}

} // namespace

// Goes from the smallest piece to the whole: the clocks of one line, the epochs of a log, the
// findings of the check, the command line, and last the real program sending over UDP. Qt Test
// runs a slot once for each row of the slot with the same name and "_data" after it, so the two
// must be renamed together, and the column names must match the QFETCH names.
class TestLogFormats : public QObject
{
    Q_OBJECT

private slots:
    // Most rows spell one moment in different ways: 1700000000 is 2023-11-14T22:13:20 UTC, and the
    // RMC's 221320 is the same time of day. A row with another number uses it to show which of
    // several clocks was taken, or how a fraction or a zone is worked out.
    void clocksOfALine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("clocks");
        const QByteArray gprmc = rmc("221320");
        // The number of digits tells the unit: ten are seconds and are multiplied by 1000, while
        // the thirteen of the next row are milliseconds already and stay as they are.
        QTest::newRow("tag c: in seconds") << tag("s:r003669,c:1700000000") + kAis << "tag 1700000000000, by tag";
        QTest::newRow("tag c: in milliseconds") << tag("c:1599239526500,s:sdr") + kAis << "tag 1599239526500, by tag";
        QTest::newRow("tag and sentence: the tag wins") << tag("c:1700000000") + gprmc
                                                        << "tag 1700000000000, GPRMC 80000000, by tag";
        QTest::newRow("Unix prefix") << "1700000000 " + gprmc << "prefix 1700000000000, GPRMC 80000000, by prefix";
        // The decimals are a fraction of a second, not a count: .123456 gives 123 ms, and the .5
        // of the next row gives 500 ms, not 5.
        QTest::newRow("Unix prefix with decimals") << "1700000000.123456 " + gprmc
                                                   << "prefix 1700000000123, GPRMC 80000000, by prefix";
        QTest::newRow("Unix prefix, a tab") << "1700000000.5\t" + kGsa << "prefix 1700000000500, by prefix";
        QTest::newRow("ISO prefix, Z") << "2023-11-14T22:13:20Z " + kGsa << "prefix 1700000000000, by prefix";
        QTest::newRow("ISO prefix, fraction and Z") << "2014-08-01T00:00:00.316000Z " + kGsa << "prefix 1406851200316, by prefix";
        QTest::newRow("ISO prefix without a zone is UTC") << "2023-11-14T22:13:20.1 " + kGsa << "prefix 1700000000100, by prefix";
        // The zone is taken away from the local time: 19:13:20 less −3 h is 22:13:20 UTC, the same
        // moment as the row with Z.
        QTest::newRow("ISO prefix, -03:00") << "2023-11-14T19:13:20-03:00 " + kGsa << "prefix 1700000000000, by prefix";
        QTest::newRow("ISO prefix, +00:00") << "2023-11-14T22:13:20+00:00 " + kGsa << "prefix 1700000000000, by prefix";
        // The largest zone accepted, as 24:00 is refused among the malformed lines. It is 86340 s,
        // and 1700000000 − 86340 = 1699913660, so the moment falls on the day before.
        QTest::newRow("ISO prefix, +23:59") << "2023-11-14T22:13:20+23:59 " + kGsa << "prefix 1699913660000, by prefix";
        // The start character is enough for the prefix to count; what follows it need not be a
        // valid sentence. Without "$" or "!" there is no prefix, as the row with "hello" shows
        // further down.
        QTest::newRow("a prefix before a lone $") << QByteArray("1700000000 $") << "prefix 1700000000000, by prefix";
        // The zone may go without its colon: 23:43:20 less 1 h 30 min is 22:13:20, and .250 adds
        // 250 ms.
        QTest::newRow("ISO prefix, +0130, a tab") << "2023-11-14T23:43:20.250+0130\t" + kGsa << "prefix 1700000000250, by prefix";
        QTest::newRow("prefix, then tag: the tag wins") << "1600000000 " + tag("c:1700000000") + kAis
                                                        << "tag 1700000000000, prefix 1600000000000, by tag";
        QTest::newRow("a tag block with two c:: the first wins") << tag("c:1700000000,c:1600000000") + kAis
                                                               << "tag 1700000000000, by tag";
        QTest::newRow("a tag block that starts with a comma") << tag(",c:1700000000") + kAis << "tag 1700000000000, by tag";
        QTest::newRow("two tag blocks: the first c: wins") << tag("c:1700000000") + tag("c:1600000000") + kAis
                                                         << "tag 1700000000000, by tag";
        QTest::newRow("sentence alone") << gprmc << "GPRMC 80000000, by GPRMC";
        // The field before the last, 1325394060, is a Unix time too. Only the last one counts, so
        // the expected value is 1325394001.25 s, or 1325394001250 ms.
        QTest::newRow("a hub's trailer: its last field")
            << QByteArray("!AIVDM,1,1,,A,403Ovl@000Htt<tSF0l4Q@100`Pq,0*28,d-109,S2105,t050056.00,r003669946,1325394060,"
                          "1325394001.25")
            << "suffix 1325394001250, by suffix";
        // The sentence ends in "**hh", since its text has a "*" of its own. A reader that took the
        // first "*" for the checksum's would find no two digits after it and miss the trailer.
        QTest::newRow("a hub's trailer after a sentence whose text ends in a \"*\"")
            << nmea("GPTXT,01,01,01,*") + ",1700000000" << "suffix 1700000000000, by suffix";
        // Nine digits is the shortest trailer taken; the malformed rows refuse eight and eleven.
        // 999999999 is a moment in 2001, the last one before Unix times grew to ten digits.
        QTest::newRow("a hub's trailer of nine digits") << kGsa + ",999999999" << "suffix 999999999000, by suffix";
        QTest::newRow("a hub's trailer after an RMC: the trailer wins") << gprmc + ",1700000000"
                                                                       << "suffix 1700000000000, GPRMC 80000000, by suffix";
        // Three clocks at once, all of them kept and listed; the prefix is the one that leads.
        QTest::newRow("prefix, then a hub's trailer: the prefix wins") << "1600000000 " + gprmc + ",1700000000"
                                                                      << "prefix 1600000000000, suffix 1700000000000, "
                                                                         "GPRMC 80000000, by prefix";
    }

    void clocksOfALine()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, clocks);
        QCOMPARE(describe(lineClocks(line)), clocks);
    }

    // A clock written wrong is no time: the line goes with the line before it.
    void noClockInAMalformedLine_data()
    {
        // The expected value is an empty string for every row, so a line must give no clock of any
        // kind, not merely lack the one written wrong. This is why most rows are built on kAis or
        // kGsa, which have no time of their own to get in the way.
        QTest::addColumn<QByteArray>("line");
        const QByteArray gprmc = rmc("221320");
        QTest::newRow("tag c: of 11 digits is no time") << tag("c:17000000000") + kAis;
        QTest::newRow("tag c: with a letter is no time") << tag("c:170000000x") + kAis;
        QTest::newRow("tag without c:") << tag("g:2-2-1278") + kAis;
        QTest::newRow("unclosed tag block") << "\\c:1700000000*00" + kAis;
        QTest::newRow("no time") << kGsa;
        // An RMC is used here and in the two prefix rows below, because its own time would show if
        // it were read. It must not be: a line that starts with "#", or with a prefix not followed
        // by exactly one separator, is not taken to hold a sentence at all.
        QTest::newRow("a comment has none") << "# 1700000000 " + gprmc;
        QTest::newRow("prefix without a space") << "1700000000" + gprmc;
        QTest::newRow("prefix, two spaces") << "1700000000  " + gprmc;
        QTest::newRow("prefix before no sentence") << QByteArray("1700000000 hello");
        QTest::newRow("prefix of 8 digits") << "17000000 " + kGsa;
        QTest::newRow("trailer of 8 digits") << kGsa + ",17000000";
        QTest::newRow("trailer of 11 digits") << kGsa + ",17000000000";
        QTest::newRow("trailer with a letter") << kGsa + ",170000000x";
        QTest::newRow("trailer, decimals with a letter") << kGsa + ",1700000000.5x";
        // The right checksum would be *2F. What follows a checksum counts as a trailer only when
        // the checksum itself is right, so this well-formed Unix time is ignored.
        QTest::newRow("trailer after a wrong checksum") << QByteArray("$GPGSA,A*00,1700000000");
        QTest::newRow("trailer, a point without decimals") << kGsa + ",1700000000.";
        QTest::newRow("prefix, a point without decimals") << "1700000000. " + kGsa;
        // Each field here is within its own range, so the day has to be checked against its month
        // and not just against 31.
        QTest::newRow("ISO prefix, 30 February") << "2023-02-30T22:13:20Z " + kGsa;
        QTest::newRow("ISO prefix, 24 hours") << "2023-11-14T24:13:20Z " + kGsa;
        QTest::newRow("ISO prefix, a zone of one digit") << "2023-11-14T22:13:20+3 " + kGsa;
        QTest::newRow("prefix of 11 digits") << "17000000000 " + kGsa;
        QTest::newRow("prefix, a letter for the space") << "1700000000x" + kGsa;
        QTest::newRow("ISO prefix, a slash for the first dash") << "2023/11-14T22:13:20Z " + kGsa;
        QTest::newRow("ISO prefix, a point for the last colon") << "2023-11-14T22:13.20Z " + kGsa;
        // The second character of the year is a capital letter O, not a zero.
        QTest::newRow("ISO prefix, a letter in the year") << "2O23-11-14T22:13:20Z " + kGsa;
        QTest::newRow("ISO prefix, a letter in the hour") << "2023-11-14Tx2:13:20Z " + kGsa;
        QTest::newRow("ISO prefix, minute 60") << "2023-11-14T22:60:20Z " + kGsa;
        // A leap second's 60 is refused too: the seconds go from 0 to 59.
        QTest::newRow("ISO prefix, second 60") << "2023-11-14T22:13:60Z " + kGsa;
        QTest::newRow("ISO prefix, a point without decimals") << "2023-11-14T22:13:20.Z " + kGsa;
        QTest::newRow("ISO prefix, a zone of 24 hours") << "2023-11-14T22:13:20+24:00 " + kGsa;
        QTest::newRow("ISO prefix, a zone of 60 minutes") << "2023-11-14T22:13:20+01:60 " + kGsa;
        // A line that ends within its logger's time has no sentence after it.
        QTest::newRow("a Unix time alone") << QByteArray("1700000000");
        // The line stops where the reader would go on to look for a separator. This row and its
        // neighbours cut the line at different points within the prefix, so that a read past the
        // end of the bytes would have a chance to show.
        QTest::newRow("a Unix time with decimals alone") << QByteArray("1700000000.5");
        QTest::newRow("a Unix time and its space alone") << QByteArray("1700000000 ");
        QTest::newRow("an ISO date alone") << QByteArray("2023-11-14");
        QTest::newRow("an ISO time alone") << QByteArray("2023-11-14T22:13:20");
        QTest::newRow("an ISO time and its zone's hours alone") << QByteArray("2023-11-14T22:13:20+01");
        QTest::newRow("an address alone") << QByteArray("$GPRMC");
        QTest::newRow("ISO prefix, a space for the T") << "2023-11-14 22:13:20Z " + kGsa;
    }

    void noClockInAMalformedLine()
    {
        QFETCH(QByteArray, line);
        QCOMPARE(describe(lineClocks(line)), QString());
    }

    // The epochs follow one clock; the times of the others ride with them.
    void oneClockALog_data()
    {
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QString>("clock");
        QTest::addColumn<QString>("epochs");
        // As a receiver whose ZDA runs 2 s ahead of its GGA and RMC writes them.
        const QList<QByteArray> zdaAhead{gga("193221.00"), kGsa, rmc("193221.00"), zda("193223.00"),
                                         gga("193222.00"), kGsa, rmc("193222.00"), zda("193224.00"),
                                         gga("193223.00"), kGsa, rmc("193223.00"), zda("193225.00")};
        // The first line with a time is a GGA, so GGA is the clock for the whole log. The ZDA's 2
        // s lead is ignored; were it read as time passing, each group of four lines would be
        // split.
        QTest::newRow("ZDA ahead: by the first, GGA") << zdaAhead << "" << "0+4@0 4+4@1000 8+4@2000";
        // The same lines by another clock: the ZDAs are at 3, 7 and 11, and an epoch opens at each
        // one after the first. The lines before the first ZDA have no earlier epoch to join, so
        // they go with it, which makes 0+7.
        QTest::newRow("ZDA ahead: by the ZDA") << zdaAhead << "GPZDA" << "0+7@0 7+4@1000 11+1@2000";
        // A clock is the talker and the type together. IIRMC is an RMC as well, but 2 s behind,
        // and its lines ride with the GPRMC before them instead of looking like steps back.
        QTest::newRow("two talkers' RMC 2 s apart") << QList<QByteArray>{rmc("120000"), nmea("IIRMC,115958,A,,,,,,,,,,"), rmc("120001"),
                                                                         nmea("IIRMC,115959,A,,,,,,,,,,"), rmc("120002")}
                                                    << "" << "0+2@0 2+2@1000 4+1@2000";
        const QList<QByteArray> tagged{tag("c:1700000000") + kAis, tag("c:1700000002") + kAis, tag("c:1699999999") + kAis,
                                       kAis, tag("c:1700000100") + kAis};
        // The steps are +2 s, −3 s and, past the line without a tag, +101 s. The first plays as it
        // is, and the other two as 1 s each, giving 2000, 3000 and 4000. The untagged line at
        // index 3 stays with the line before it, hence 2+2.
        QTest::newRow("tag: a step back and a jump play as one second") << tagged << "" << "0+1@0 1+1@2000 2+2@3000 4+1@4000";
        // The prefix leads over the RMC. From 23:59:59 to 00:00:00.500 the next day is a plain 1.5
        // s, as the date is known; going back again is a step back, which plays as 1 s, at 2500.
        QTest::newRow("a date and time knows no midnight")
            << QList<QByteArray>{"2023-11-14T23:59:59Z " + rmc("235959"), "2023-11-15T00:00:00.500Z " + rmc("000000"),
                                 "2023-11-14T23:59:59Z " + rmc("235959")}
            << "" << "0+1@0 1+1@1500 2+1@2500";
        // The step is −86370 s. Taken as times of day it would be a midnight passed and 30 s
        // forward; with a date it is only a step back, and plays as 1 s.
        QTest::newRow("a date and time a day less a moment back is no midnight")
            << QList<QByteArray>{"2023-11-15T00:00:00Z " + kGsa, "2023-11-14T00:00:30Z " + kGsa} << "" << "0+1@0 1+1@1000";
        // Both tags hold the same value, so the second between the epochs can have come only from
        // the prefixes.
        QTest::newRow("prefix named over the tag") << QList<QByteArray>{"1700000000 " + tag("c:1") + kAis,
                                                                        "1700000001 " + tag("c:1") + kAis}
                                                   << "prefix" << "0+1@0 1+1@1000";
        // The two clocks disagree on purpose: the RMCs are 5 s apart and the trailers 2 s, so
        // @2000 shows which one was followed.
        QTest::newRow("a hub's trailer named over the sentence") << QList<QByteArray>{rmc("120000") + ",1700000000",
                                                                                      rmc("120005") + ",1700000002"}
                                                                 << "suffix" << "0+1@0 1+1@2000";
        // The line between the parts is 30 s later and would open an epoch of its own. It is held
        // in the first one, because a message's parts must not be split in time and the order of
        // the lines is kept.
        QTest::newRow("a group goes whole, what is between too")
            << QList<QByteArray>{tag("g:1-2-7,c:1700000000") + kAisPart1, tag("c:1700000030") + kAis,
                                 tag("g:2-2-7,c:1700000000") + kAisPart2, tag("c:1700000001") + kAis}
            << "" << "0+3@0 3+1@1000";
        // The second line is a last part, but of the message with sequence id 6. If any last part
        // ended the hold, the line at 1700000040 would open an epoch in the middle of message 5.
        QTest::newRow("a message in three parts holds to its own last part")
            << QList<QByteArray>{tag("c:1700000000") + ais("AIVDM,3,1,5,A,5,0"), tag("c:1700000030") + ais("AIVDM,2,2,6,A,5,0"),
                                 tag("c:1700000000") + ais("AIVDM,3,2,5,A,5,0"), tag("c:1700000040") + kAis,
                                 tag("c:1700000000") + ais("AIVDM,3,3,5,A,5,0"), tag("c:1700000001") + kAis}
            << "" << "0+5@0 5+1@1000";
        // No second part ever comes. The line at 1700000030 is at index 8, the eighth after the
        // first part, so it is still held in spite of its time; the one at index 9 is past the
        // span and opens the next epoch.
        QTest::newRow("a message's span is the 8 lines after its first part")
            << QList<QByteArray>{tag("c:1700000000") + kAisPart1} + QList<QByteArray>(7, kGsa)
                   + QList<QByteArray>{tag("c:1700000030") + kAis, tag("c:1700000001") + kAis}
            << "" << "0+9@0 9+1@1000";
        // The second part is 1 s later by its tag, yet goes with the first. The line after them is
        // placed at 2000, its true distance from the start of the message.
        QTest::newRow("AIS parts without a tag's g:")
            << QList<QByteArray>{tag("c:1700000000") + kAisPart1, tag("c:1700000001") + kAisPart2, tag("c:1700000002") + kAis}
            << "" << "0+2@0 2+1@2000";
        QTest::newRow("a tag's g: holds any sentences together")
            << QList<QByteArray>{tag("g:1-2-7,c:1700000000") + nmea("GPTXT,01,01,01,one"), tag("c:1700000030") + kAis,
                                 tag("g:2-2-7,c:1700000000") + nmea("GPTXT,01,01,01,two"), tag("c:1700000001") + kAis}
            << "" << "0+3@0 3+1@1000";
        // Part 1 of 1 is complete by itself, so the next line is free to open an epoch.
        QTest::newRow("a tag's g: of one part holds nothing")
            << QList<QByteArray>{tag("g:1-1-7,c:1700000000") + kGsa, tag("c:1700000001") + kGsa} << "" << "0+1@0 1+1@1000";
        // The ten GSA lines have no clock and would ride along in any case. The line that matters
        // is the tagged one at index 11: a group never completed must not swallow the rest of the
        // log.
        QTest::newRow("a group cut short holds no more than its span")
            << QList<QByteArray>{tag("c:1700000000") + kAisPart1} + QList<QByteArray>(10, kGsa)
                   + QList<QByteArray>{tag("c:1700000001") + kAis}
            << "" << "0+11@0 11+1@1000";
    }

    void oneClockALog()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QString, clock);
        QFETCH(QString, epochs);
        LineStore store;
        insertLines(store, lines);
        // Left empty when the row names no clock, which leaves the choice to LogClock::of(). The
        // address matters for a sentence's clock alone, so the other kinds leave it empty.
        std::optional<ClockSource> named;
        if (clock == QLatin1StringView("prefix"))
            named = ClockSource{ClockSource::Kind::Prefix, {}};
        else if (clock == QLatin1StringView("suffix"))
            named = ClockSource{ClockSource::Kind::Suffix, {}};
        else if (!clock.isEmpty())
            named = ClockSource{ClockSource::Kind::Sentence, clock.toLatin1()};
        const std::optional<LogClock> logClock = LogClock::of(store, named);
        // The result is empty when the log lacks the clock asked for, so this has to pass before
        // the dereference in the next line.
        QVERIFY(logClock);
        QCOMPARE(epochsText(*logClock), epochs);
    }

    // A clock that was named is not replaced by another: the log has usable times in its RMC and
    // GGA, and the result is still empty. The caller can then tell the user, as the last test of
    // this class checks on the program itself.
    void aClockNamedThatTheLogHasNot()
    {
        LineStore store;
        insertLines(store, {rmc("120000"), gga("120000")});
        QVERIFY(!LogClock::of(store, ClockSource{ClockSource::Kind::Sentence, "GPZDA"}));
        QVERIFY(!LogClock::of(store, ClockSource{ClockSource::Kind::Tag, {}}));
    }

    void findingsOfALine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("errors");
        QTest::addColumn<QString>("warnings");
        // One character over the limit: 14 up to the payload, 62 of payload, 3 for ",0*" and 2
        // digits make 81, and the CR LF makes 83. The digits are borrowed from nmea(), as the "!"
        // does not change them.
        const QByteArray longAis = "!AIVDM,1,1,,A," + QByteArray(62, '0') + ",0*"
            + nmea("AIVDM,1,1,,A," + QByteArray(62, '0') + ",0").right(2);
        QTest::newRow("tag block, both checksums good") << tag("s:r003669,c:1700000000") + kAis << "" << "";
        QTest::newRow("tag block, its checksum wrong") << "\\s:66,c:1661782474*00\\" + kAis
                                                       << "soma de verificação do bloco de etiquetas *00, mas a dos "
                                                          "caracteres é *36"
                                                       << "";
        QTest::newRow("tag block without a checksum") << "\\s:66,c:1661782474\\" + kAis
                                                      << "bloco de etiquetas sem a soma de verificação “*hh” no fim" << "";
        // The letters of a hexadecimal checksum are tried at both ends of their range, in both
        // cases: these blocks add up to 7A and 7F. The rows with G and g further down are the
        // first letters past it and must not be read as digits.
        QTest::newRow("tag block, its checksum's A") << tag("c:1700000000,s:r2") + kAis << "" << "";
        QTest::newRow("tag block, its checksum's F") << tag("c:1700000000,s:r7") + kAis << "" << "";
        QTest::newRow("tag block, its checksum's a") << "\\c:1700000000,s:r2*7a\\" + kAis << "" << "";
        QTest::newRow("tag block, its checksum's f") << "\\c:1700000000,s:r7*7f\\" + kAis << "" << "";
        QTest::newRow("an empty tag block") << "\\\\" + kAis << "bloco de etiquetas sem a soma de verificação “*hh” no fim" << "";
        // The XOR of no characters is 0, so *00 is the right checksum for a block with nothing in
        // it. The empty block in the row above has no checksum at all, and is an error.
        QTest::newRow("tag block, a checksum alone") << "\\*00\\" + kAis << "" << "";
        QTest::newRow("tag block, a G after its *") << "\\s:66*G4\\" + kAis
                                                    << "bloco de etiquetas sem a soma de verificação “*hh” no fim" << "";
        QTest::newRow("tag block, a G last") << "\\s:66*4G\\" + kAis
                                             << "bloco de etiquetas sem a soma de verificação “*hh” no fim" << "";
        QTest::newRow("tag block, a g last") << "\\s:66*4g\\" + kAis
                                             << "bloco de etiquetas sem a soma de verificação “*hh” no fim" << "";
        QTest::newRow("tag block never closed") << "\\s:66*00" + kAis << "bloco de etiquetas sem a “\\” que o fecha" << "";
        QTest::newRow("tag block, nothing after it") << tag("c:1700000000")
                                                     << "nenhuma sentença depois da hora do registrador ou do bloco de "
                                                        "etiquetas"
                                                     << "";
        QTest::newRow("the sentence's checksum wrong after a tag block")
            << tag("c:1700000000") + "!AIVDM,1,1,,A,36=nR7OP0>69WMN3Gt:mu?w02000,0*00"
            << "soma de verificação *00, mas a dos caracteres é *07" << "";
        QTest::newRow("ISO prefix") << "2014-08-01T00:00:00.183000Z " + nmea("HEHDT,218.53,T") << "" << "";
        QTest::newRow("ISO prefix, no checksum") << QByteArray("2014-08-01T00:00:00.316000Z $GPZDA,000000,01,08,2014,7")
                                                 << "sem a soma de verificação “*hh” no fim" << "";
        // Columns count from 1 and include the backslash: "\", "s", ":" and "r" are 1 to 4. tag()
        // works the checksum out over the odd byte too, so the byte is the one thing wrong in the
        // line.
        QTest::newRow("a byte outside ASCII in a tag block") << tag("s:r\x01") + kAis
                                                             << "byte 0x01, fora do ASCII imprimível, na coluna 5" << "";
        // The column is the one in the whole line, as an editor would show it: ten digits and a
        // space, then "$GPTXT," up to column 18. The checksum covers the sentence alone.
        QTest::newRow("Unix prefix, a byte told by its column in the line") << QByteArray("1700000000 $GPTXT,\x01*00")
                                                                            << "byte 0x01, fora do ASCII imprimível, na "
                                                                               "coluna 19; soma de verificação *00, mas a "
                                                                               "dos caracteres é *62"
                                                                            << "";
        QTest::newRow("long AIS: the sentence alone is counted") << tag("s:r003669,c:1700000000") + longAis << ""
                                                                 << "sentença de 83 caracteres com o CR LF, mais que os "
                                                                    "82 da NMEA 0183";
        // Exactly at the limit: "$", 6 characters, 70 of text and "*hh" are 80, and the CR LF
        // makes 82. Were the tag block counted, this row would warn.
        QTest::newRow("82 with a tag block before it") << tag("s:r003669,c:1700000000") + nmea("GPTXT," + QByteArray(80 - 10, 'x'))
                                                       << "" << "";
        // A comment is free text: neither its control byte nor its lack of a checksum is told.
        QTest::newRow("a comment") << QByteArray("# Name: Magellan \x01") << "" << "";
        // The line is longer than 82 characters, but the length warning is for sentences, and this
        // is not one. The checksum leaves out the first byte whatever it is, and the 90 equal
        // letters cancel out in pairs, so 0x62 is what remains.
        QTest::newRow("a long line that is no sentence: an error alone")
            << QByteArray("\xb5\x62") + QByteArray(90, 'x') + "*00"
            << "não começa com “$” nem com “!”; byte 0xB5, fora do ASCII imprimível, na coluna 1; soma de "
               "verificação *00, mas a dos caracteres é *62"
            << "";
        // The whole line is well past 82 characters and brings no warning, as the trailer is not
        // part of the sentence that is measured.
        QTest::newRow("a hub's fields after the checksum")
            << QByteArray("!AIVDM,1,1,,A,403Ovl@000Htt<tSF0l4Q@100`Pq,0*28,d-109,S2105,t050056.00,T56.13718694,"
                          "r003669946,1325394060,1325394001")
            << "" << "";
        // With its checksum wrong the sentence cannot be told from its trailer, so the line is
        // judged as a whole: it does not end in "*hh", and that is the error given rather than a
        // wrong checksum. The next row gets the same message because its last field is no Unix
        // time.
        QTest::newRow("a hub's fields after a wrong checksum") << QByteArray("!AIVDM,1,1,,A,403Ovl@000Htt<tSF0l4Q@100`Pq,0*29,1325394001")
                                                               << "sem a soma de verificação “*hh” no fim" << "";
        QTest::newRow("a hub's fields without a Unix time last") << QByteArray("!AIVDM,1,1,,A,403Ovl@000Htt<tSF0l4Q@100`Pq,0*28,d-109")
                                                                 << "sem a soma de verificação “*hh” no fim" << "";
    }

    void findingsOfALine()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, errors);
        QFETCH(QString, warnings);
        const LineFindings findings = lineFindings(line);
        // Joined into one string, so the row also fixes the order in which several findings of one
        // line are told; an empty column means none at all.
        QCOMPARE(findings.errors.join(QStringLiteral("; ")), errors);
        QCOMPARE(findings.warnings.join(QStringLiteral("; ")), warnings);
    }

    // The parts of a message in several sentences, checked across the lines of a file.
    void groupParts_data()
    {
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QStringList>("messages");
        const QByteArray part1Of3 = "!AIVDM,3,1,5,A,5,0*" + nmea("AIVDM,3,1,5,A,5,0").right(2);
        const QByteArray part2Of3 = "!AIVDM,3,2,5,A,5,0*" + nmea("AIVDM,3,2,5,A,5,0").right(2);
        const QByteArray part3Of3 = "!AIVDM,3,3,5,A,5,0*" + nmea("AIVDM,3,3,5,A,5,0").right(2);
        QTest::newRow("complete") << QList<QByteArray>{kAisPart1, kAisPart2, kAis} << QStringList{"As 3 linhas são sentenças NMEA 0183 válidas."};
        QTest::newRow("other sentences between the parts")
            << QList<QByteArray>{kAisPart1, kAis, kGsa, kAisPart2} << QStringList{"As 4 linhas são sentenças NMEA 0183 válidas."};
        // Lines with a tag block are a kind the summary counts, so the single sentence saying that
        // everything is valid gives way to the counts, even with no error in the log.
        QTest::newRow("tag g: groups") << QList<QByteArray>{tag("g:1-2-1278,c:1") + kAisPart1, tag("g:2-2-1278") + kAisPart2}
                                       << QStringList{"Linhas com erro: 0 de 2.", "Linhas com bloco de etiquetas NMEA 4.10: 2."};
        // Part 3 comes where part 2 was due, which ends the message: the part 2 that follows then
        // has no part 1 to belong to. Two warnings come of it, and the first part is not told
        // again as incomplete at the end.
        QTest::newRow("out of order")
            << QList<QByteArray>{part1Of3, part3Of3, part2Of3}
            << QStringList{"Linha 2 de “a.nmea”: aviso, parte 3 de 3 fora de ordem: a esperada era a parte 2.",
                           "Linha 3 de “a.nmea”: aviso, parte 2 de 3 de uma mensagem sem a parte 1 antes dela.",
                           "Linhas com erro: 0 de 3.",
                           "Avisos: 2 (sentenças com mais de 82 caracteres: 0; mensagens em partes incompletas ou fora de "
                           "ordem: 2)."};
        QTest::newRow("a part missing at the end")
            << QList<QByteArray>{kGsa, part1Of3, part2Of3}
            << QStringList{"Linha 2 de “a.nmea”: aviso, falta a parte 3 da mensagem de 3 partes.",
                           "Linhas com erro: 0 de 3.",
                           "Avisos: 1 (sentenças com mais de 82 caracteres: 0; mensagens em partes incompletas ou fora de "
                           "ordem: 1)."};
        QTest::newRow("a part missing before the next message")
            << QList<QByteArray>{kAisPart1, kAisPart1, kAisPart2}
            << QStringList{"Linha 1 de “a.nmea”: aviso, falta a parte 2 da mensagem de 2 partes.",
                           "Linhas com erro: 0 de 3.",
                           "Avisos: 1 (sentenças com mais de 82 caracteres: 0; mensagens em partes incompletas ou fora de "
                           "ordem: 1)."};
        QTest::newRow("the first part missing") << QList<QByteArray>{kAis, kAisPart2}
                                                << QStringList{"Linha 2 de “a.nmea”: aviso, parte 2 de 2 de uma mensagem sem "
                                                               "a parte 1 antes dela.",
                                                               "Linhas com erro: 0 de 2.",
                                                               "Avisos: 1 (sentenças com mais de 82 caracteres: 0; mensagens "
                                                               "em partes incompletas ou fora de ordem: 1)."};
        // An encapsulated sentence's parts are one digit each; its message is named by the
        // talker, the type and the sequence id together.
        QTest::newRow("a message of nine parts, the others missing")
            << QList<QByteArray>{ais("AIVDM,9,1,5,A,5,0")}
            << QStringList{"Linha 1 de “a.nmea”: aviso, falta a parte 2 da mensagem de 9 partes.", "Linhas com erro: 0 de 1.",
                           "Avisos: 1 (sentenças com mais de 82 caracteres: 0; mensagens em partes incompletas ou fora de "
                           "ordem: 1)."};
        // The line is accepted as a sentence: a field that does not have the shape of a part means
        // no message is being followed, not that the line is wrong.
        QTest::newRow("a total of two digits is no part") << QList<QByteArray>{ais("AIVDM,21,1,5,A,5,0")}
                                                          << QStringList{"A única linha é uma sentença NMEA 0183 válida."};
        QTest::newRow("a total of a letter is no part") << QList<QByteArray>{ais("AIVDM,B,1,5,A,5,0")}
                                                        << QStringList{"A única linha é uma sentença NMEA 0183 válida."};
        // Several messages can be open at once when their sequence ids differ. Those still open at
        // the end are told in the order of their lines.
        QTest::newRow("messages left without their last parts, told by their lines")
            << QList<QByteArray>{ais("AIVDM,2,1,1,A,5,0"), ais("AIVDM,2,1,2,A,5,0"), ais("AIVDM,2,1,3,A,5,0"),
                                 ais("AIVDM,2,1,4,A,5,0"), ais("AIVDM,2,1,5,A,5,0")}
            << QStringList{"Linha 1 de “a.nmea”: aviso, falta a parte 2 da mensagem de 2 partes.",
                           "Linha 2 de “a.nmea”: aviso, falta a parte 2 da mensagem de 2 partes.",
                           "Linha 3 de “a.nmea”: aviso, falta a parte 2 da mensagem de 2 partes.",
                           "Linha 4 de “a.nmea”: aviso, falta a parte 2 da mensagem de 2 partes.",
                           "Linha 5 de “a.nmea”: aviso, falta a parte 2 da mensagem de 2 partes.",
                           "Linhas com erro: 0 de 5.",
                           "Avisos: 5 (sentenças com mais de 82 caracteres: 0; mensagens em partes incompletas ou fora de "
                           "ordem: 5)."};
        QTest::newRow("a type of other than letters is no part") << QList<QByteArray>{ais("AIVD1,2,1,5,A,5,0")}
                                                                 << QStringList{"A única linha é uma sentença NMEA 0183 válida."};
        QTest::newRow("a type that starts with a digit is no part") << QList<QByteArray>{ais("AI1DM,2,1,5,A,5,0")}
                                                                    << QStringList{"A única linha é uma sentença NMEA 0183 válida."};
        QTest::newRow("a part past its total is no part") << QList<QByteArray>{ais("AIVDM,2,3,5,A,5,0")}
                                                          << QStringList{"A única linha é uma sentença NMEA 0183 válida."};
        QTest::newRow("two messages interleaved, told apart by their sequence ids")
            << QList<QByteArray>{ais("AIVDM,2,1,3,A,5,0"), ais("AIVDM,2,1,4,A,5,0"), ais("AIVDM,2,2,3,A,5,0"),
                                 ais("AIVDM,2,2,4,A,5,0")}
            << QStringList{"As 4 linhas são sentenças NMEA 0183 válidas."};
        QTest::newRow("the own ship's part is no part of another's message")
            << QList<QByteArray>{ais("AIVDO,2,1,3,A,5,0"), ais("AIVDM,2,2,3,A,5,0")}
            << QStringList{"Linha 2 de “a.nmea”: aviso, parte 2 de 2 de uma mensagem sem a parte 1 antes dela.",
                           "Linha 1 de “a.nmea”: aviso, falta a parte 2 da mensagem de 2 partes.",
                           "Linhas com erro: 0 de 2.",
                           "Avisos: 2 (sentenças com mais de 82 caracteres: 0; mensagens em partes incompletas ou fora de "
                           "ordem: 2)."};
    }

    void groupParts()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QStringList, messages);
        LineStore store;
        insertLines(store, lines);
        // The store holds the lines alone; the name and the number of lines given here are what
        // let a message say "Linha 2 de “a.nmea”". The number must match what was inserted.
        const CheckReport report = checkLines(store, {{QStringLiteral("a.nmea"), int(lines.size())}});
        QCOMPARE(report.messages, messages);
        // Trouble with the parts of a message is a warning and leaves the count of lines with
        // errors at 0.
        QCOMPARE(report.errorLines, 0);
    }

    // A tag block's "g:part-total-id", each a plain number, makes its sentence a part of a
    // message, whatever the sentence: a first part alone is told as a message left without
    // its second. Anything else in the field, or in another field, makes no part.
    void tagGroupFields_data()
    {
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<bool>("part");
        QTest::newRow("part 1 of 2") << QByteArray("g:1-2-7") << true;
        // Leading zeros are accepted up to four digits for the part and the total, and the id may
        // have up to twelve; rows below go one digit past each of these.
        QTest::newRow("an id of 12 digits, parts of 4") << QByteArray("g:0001-0002-123456789012") << true;
        QTest::newRow("after another field") << QByteArray("s:r3669,g:1-2-7") << true;
        // The second field says part 1 of 1, which is complete and would bring no warning. The
        // warning expected here shows that the first one was used.
        QTest::newRow("the first g: counts") << QByteArray("g:1-2-7,g:1-1-8") << true;
        QTest::newRow("no id") << QByteArray("g:1-2-") << false;
        QTest::newRow("an id of 13 digits") << QByteArray("g:1-2-1234567890123") << false;
        QTest::newRow("an id with a letter") << QByteArray("g:1-2-7a") << false;
        QTest::newRow("a part of 5 digits") << QByteArray("g:00001-2-7") << false;
        QTest::newRow("a total of 5 digits") << QByteArray("g:1-00002-7") << false;
        QTest::newRow("a part of a letter") << QByteArray("g:x-2-7") << false;
        QTest::newRow("a total of a letter") << QByteArray("g:1-x-7") << false;
        QTest::newRow("part 0") << QByteArray("g:0-2-7") << false;
        // Not a part at all, rather than a part out of order: that would bring a warning, and none
        // is expected.
        QTest::newRow("a part past its total") << QByteArray("g:3-2-7") << false;
        QTest::newRow("one dash") << QByteArray("g:1-2") << false;
        QTest::newRow("a group's shape in another field") << QByteArray("s:1-2-7") << false;
    }

    void tagGroupFields()
    {
        QFETCH(QByteArray, fields);
        QFETCH(bool, part);
        LineStore store;
        insertLines(store, {tag(fields) + nmea("GPTXT,01,01,01,x")});
        const CheckReport report = checkLines(store, {{QStringLiteral("g.nmea"), 1}});
        // One line is enough to tell: as part 1 of 2 it leaves a message without its second part,
        // which is one warning, and as no part it leaves nothing to warn of.
        QCOMPARE(report.groupWarnings, part ? 1 : 0);
        QCOMPARE(report.errorLines, 0);
    }

    // Errors, warnings and comments are counted apart, and each message names its line.
    void theSummaryCountsEachApart()
    {
        LineStore store;
        // 6 characters up to the comma, 80 of text and "*hh" make 89, and the CR LF makes the 91
        // that the message tells.
        const QByteArray longSentence = nmea("PSRF,"+ QByteArray(80, 'x'));
        insertLines(store, {"# a receiver's log", "#", "2023-11-14T22:13:20Z " + kGsa, longSentence, QByteArray("$GPGSA,A*00"), kGsv1});
        const CheckReport report = checkLines(store, {{QStringLiteral("r.log"), 6}});
        // Messages about single lines come first, in the order of the lines, and the counts after
        // them. The total of 6 includes the comments, and a "#" with nothing after it is counted
        // as one.
        QCOMPARE(report.messages,
                 QStringList({"Linha 4 de “r.log”: aviso, sentença de 91 caracteres com o CR LF, mais que os 82 da NMEA 0183.",
                              "Linha 5 de “r.log”: soma de verificação *00, mas a dos caracteres é *2F.",
                              "Linhas com erro: 1 de 6.",
                              "Avisos: 1 (sentenças com mais de 82 caracteres: 1; mensagens em partes incompletas ou fora de "
                              "ordem: 0).",
                              "Linhas de comentário (“#”): 2.",
                              "Linhas com a hora do registrador antes da sentença: 1."}));
        QCOMPARE(report.errorLines, 1);
        // warnings() takes in both the long sentences and the messages in parts; here it is the
        // one long sentence.
        QCOMPARE(report.warnings(), 1);
        QCOMPARE(report.comments, 2);
    }

    // Lines of any two kinds the summary counts make no log of valid sentences alone, and
    // each kind is counted from its first line.
    void theSummaryCountsTwoKinds_data()
    {
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QStringList>("summary");
        const QByteArray bad("$GPGSA,A*00");
        const QByteArray prefixed = "1700000000 " + kGsa;
        const QByteArray tagged = tag("c:1700000000") + kAis;
        const QString comment = QStringLiteral("Linhas de comentário (“#”): 1.");
        const QString prefixes = QStringLiteral("Linhas com a hora do registrador antes da sentença: 1.");
        const QString tags = QStringLiteral("Linhas com bloco de etiquetas NMEA 4.10: 1.");
        QTest::newRow("an error and a long sentence")
            << QList<QByteArray>{bad, nmea("PSRF," + QByteArray(80, 'x'))}
            << QStringList{"Linhas com erro: 1 de 2.", "Avisos: 1 (sentenças com mais de 82 caracteres: 1; mensagens em partes "
                                                       "incompletas ou fora de ordem: 0)."};
        QTest::newRow("an error and a comment") << QList<QByteArray>{bad, "# c"} << QStringList{"Linhas com erro: 1 de 2.", comment};
        QTest::newRow("a comment and a logger's time") << QList<QByteArray>{"# c", prefixed}
                                                       << QStringList{"Linhas com erro: 0 de 2.", comment, prefixes};
        QTest::newRow("a logger's time and a tag block") << QList<QByteArray>{prefixed, tagged}
                                                         << QStringList{"Linhas com erro: 0 de 2.", prefixes, tags};
        QTest::newRow("a tag block and a hub's time")
            << QList<QByteArray>{tagged, "!AIVDM,1,1,,A,403Ovl@000Htt<tSF0l4Q@100`Pq,0*28,1325394060"}
            << QStringList{"Linhas com erro: 0 de 2.", tags, "Linhas com a hora Unix depois da soma de verificação: 1."};
    }

    void theSummaryCountsTwoKinds()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QStringList, summary);
        LineStore store;
        insertLines(store, lines);
        const CheckReport report = checkLines(store, {{QStringLiteral("k.nmea"), 2}});
        // Only the end of the list is compared: a row with an error or a long sentence has
        // messages about its lines ahead of the summary, and these are checked elsewhere.
        QCOMPARE(report.messages.mid(report.messages.size() - summary.size()), summary);
    }

    // A hub's fields after the checksum are counted apart, as the times before a sentence are.
    void hubTrailersAreCountedApart()
    {
        LineStore store;
        insertLines(store, {"!AIVDM,1,1,,A,403Ovl@000Htt<tSF0l4Q@100`Pq,0*28,d-109,S2105,1325394060", kGsa});
        const CheckReport report = checkLines(store, {{QStringLiteral("h.nmea"), 2}});
        QCOMPARE(report.messages, QStringList({"Linhas com erro: 0 de 2.",
                                               "Linhas com a hora Unix depois da soma de verificação: 1."}));
    }

    // --clock takes a clock by name, with -t only; --strip stands alone.
    void clockAndStripOptions_data()
    {
        // The second column is either the error's full text or a short reading of the options that
        // were accepted, as the test below puts it together.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("read");
        const QString badClock = QStringLiteral("Relógio inválido: “%1”; use tag, prefix, suffix ou o emissor (talker) e o tipo de uma "
                                                "sentença com horário (RMC, GGA, GLL, ZDA, GNS, GBS, GST ou GRS), como GPZDA.");
        QTest::newRow("none") << QStringList{"-t"} << "first clock, sent as it is";
        QTest::newRow("tag") << QStringList{"-t", "--clock", "tag"} << "tag";
        QTest::newRow("prefix") << QStringList{"-t", "--clock=prefix"} << "prefix";
        QTest::newRow("suffix") << QStringList{"-t", "--clock", "suffix"} << "suffix";
        QTest::newRow("a sentence") << QStringList{"-t", "--clock", "GPZDA"} << "GPZDA";
        // A talker may hold digits, so the address is accepted by its form and by a type that
        // carries a time.
        QTest::newRow("a talker of digits, a type with a time") << QStringList{"-t", "--clock", "24GGA"} << "24GGA";
        QTest::newRow("a type without a time") << QStringList{"-t", "--clock", "GPGSV"} << badClock.arg("GPGSV");
        QTest::newRow("lower case") << QStringList{"-t", "--clock", "gpzda"} << badClock.arg("gpzda");
        // It ends in RMC, but an address that starts with P is a maker's own sentence in NMEA
        // 0183, so "PG" is not a talker.
        QTest::newRow("a maker's own sentence") << QStringList{"-t", "--clock", "PGRMC"} << badClock.arg("PGRMC");
        QTest::newRow("empty") << QStringList{"-t", "--clock", ""} << badClock.arg("");
        // Refused even though both values are the same: the repetition is the error, not a
        // conflict between the two.
        QTest::newRow("twice") << QStringList{"-t", "--clock", "tag", "--clock", "tag"} << "A opção “--clock” foi informada mais de uma vez.";
        QTest::newRow("without -t") << QStringList{"--clock", "tag"} << "A opção “--clock” só vale com “-t”, o ritmo do registro.";
        QTest::newRow("strip") << QStringList{"--strip"} << "stripped";
        QTest::newRow("strip with -t") << QStringList{"-t", "--strip"} << "first clock, stripped";
    }

    void clockAndStripOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, read);
        // The target and the file are added to every row, so that an error can come only from the
        // arguments under test.
        const CommandLine commandLine = parseCommandLine(arguments + QStringList{"--udp", "127.0.0.1:9", "log.nmea"});
        // Stays as the error's text unless the command line asks for a replay. A refused option is
        // thus compared by its exact message, and a refusal that the row did not expect shows its
        // reason in the failure.
        QString got = commandLine.error;
        if (commandLine.action == CommandLine::Action::Replay) {
            const std::optional<ClockSource> &clock = commandLine.options.clock;
            const QString strip = commandLine.options.strip ? QStringLiteral("stripped") : QStringLiteral("sent as it is");
            // Stripping is told only when no clock was named; a row with both options would show
            // the clock alone. Without -t there is no clock to speak of, and the text is about
            // stripping only.
            if (!clock)
                got = commandLine.options.logTime ? QStringLiteral("first clock, ") + strip : strip;
            else if (clock->kind == ClockSource::Kind::Tag)
                got = QStringLiteral("tag");
            else if (clock->kind == ClockSource::Kind::Prefix)
                got = QStringLiteral("prefix");
            else if (clock->kind == ClockSource::Kind::Suffix)
                got = QStringLiteral("suffix");
            else
                got = QString::fromLatin1(clock->address);
        }
        QCOMPARE(got, read);
    }

    // The program itself, over UDP: a tag-timed AIS log, a hub-timed one and a prefixed
    // log by their own clock, as the file has them or with only the sentences; and without
    // -t, a stripped comment takes no interval, so each sentence goes once and the last
    // once more.
    void playsTheLog_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("strip");
        QTest::addColumn<QString>("notice");
        const QString byTag = QStringLiteral("Com “-t”, o relógio é o campo “c:” dos blocos de etiquetas NMEA 4.10.");
        const QString byPrefix = QStringLiteral("Com “-t”, o relógio é a hora que o registrador escreveu antes de cada sentença.");
        const QStringList paced{QStringLiteral("-t"), QStringLiteral("-r"), QStringLiteral("10")};
        QTest::newRow("tag-timed AIS") << "tag-timed-ais.nmea" << paced << false << byTag;
        QTest::newRow("tag-timed AIS, stripped") << "tag-timed-ais.nmea" << paced + QStringList{QStringLiteral("--strip")} << true
                                                 << byTag;
        QTest::newRow("hub-timed AIS, stripped") << "hub-timed-ais.nmea" << paced + QStringList{QStringLiteral("--strip")}
                                                 << true
                                                 << "Com “-t”, o relógio é a hora Unix depois da soma de verificação de "
                                                    "cada sentença.";
        QTest::newRow("prefixed") << "prefixed.log" << paced << false << byPrefix;
        QTest::newRow("prefixed, stripped") << "prefixed.log" << paced + QStringList{QStringLiteral("--strip")} << true << byPrefix;
        QTest::newRow("prefixed, by its RMC") << "prefixed.log" << paced + QStringList{QStringLiteral("--clock"), QStringLiteral("GPRMC")}
                                              << false << "Com “-t”, o relógio é o horário das sentenças GPRMC; os horários das outras "
                                                          "sentenças vão com a época em que estão.";
        QTest::newRow("prefixed, stripped, by the interval")
            << "prefixed.log" << QStringList{QStringLiteral("-i"), QStringLiteral("10"), QStringLiteral("--strip")} << true
            << "O registro tem 8 linhas em 2 épocas e sai uma linha por intervalo, não no ritmo em que foi gravado; com "
               "“-t”, ele segue o próprio ritmo.";
    }

    void playsTheLog()
    {
        QFETCH(QString, fixture);
        QFETCH(QStringList, options);
        QFETCH(bool, strip);
        QFETCH(QString, notice);
        const QString log = QFINDTESTDATA(QStringLiteral("fixtures/") + fixture);
        quarvel::test::UdpReceiver receiver;
        QVERIFY(receiver.isBound());
        quarvel::test::ReplayProcess replay(QStringLiteral(QUARVEL_REPLAY_BINARY));
        // One cycle, so the program ends by itself and the wait below can succeed.
        replay.start(options + QStringList{QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("--udp"),
                                           receiver.target(), log});
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), 30000);
        QCOMPARE(replay.exitCode(), 0);
        QList<QByteArray> expected = wireLinesOf(log, strip);
        if (!options.contains(QStringLiteral("-t")))
            expected << expected.last();
        // Waits again after the program has ended, since the last datagrams may not have been read
        // yet. The whole list is compared, so the order and the absence of anything extra are
        // checked along with the contents.
        QTRY_COMPARE_WITH_TIMEOUT(receiver.datagrams(), expected, 30000);
        // The complete output must be this one notice: any other message from the program fails
        // the row.
        QCOMPARE(replay.messages(), QStringLiteral("quarvel-replay: %1\n").arg(notice));
    }

    // Stripped, a log of comments alone sends nothing at all, and still ends its cycles.
    void commentsAloneSendNothing()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("comments.log")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("# gpsd's header\n#\n") > 0);
        // Writes out what QFile still holds in its buffer; without it the program could find the
        // file empty.
        file.close();
        QUdpSocket receiver;
        // Port 0 lets the system choose a free one, and localPort() below tells the program which
        // it was.
        QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
        quarvel::test::ReplayProcess replay(QStringLiteral(QUARVEL_REPLAY_BINARY));
        replay.start({QStringLiteral("--strip"), QStringLiteral("-i"), QStringLiteral("10"), QStringLiteral("-c"),
                      QStringLiteral("3"), QStringLiteral("--udp"), QStringLiteral("127.0.0.1:%1").arg(receiver.localPort()),
                      file.fileName()});
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), 30000);
        // Three cycles with nothing to send must still come to an end, and with success: a log
        // that is empty once stripped is not a failure.
        QCOMPARE(replay.exitCode(), 0);
        // A datagram sent before the end would be waiting by now: the sender and this socket share the machine.
        QVERIFY(!receiver.hasPendingDatagrams());
    }

    // GPZDA is a valid name for --clock, so the command line is accepted; that the log has no such
    // sentence is found only on reading it. The program then ends with 1 and says why, rather than
    // play the log by its prefixes.
    void aClockTheLogHasNotIsAStartFailure()
    {
        quarvel::test::ReplayProcess replay(QStringLiteral(QUARVEL_REPLAY_BINARY));
        replay.start({QStringLiteral("-t"), QStringLiteral("--clock"), QStringLiteral("GPZDA"), QStringLiteral("--udp"),
                      QStringLiteral("127.0.0.1:9"), QFINDTESTDATA("fixtures/prefixed.log")});
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), 30000);
        QCOMPARE(replay.exitCode(), 1);
        QCOMPARE(replay.messages(), QStringLiteral("quarvel-replay: O registro não tem o relógio pedido com “--clock”: nenhuma "
                                                   "linha traz o horário das sentenças GPZDA.\n"));
    }
};

// Gives the tests a QCoreApplication without a window system; the sockets and the timed waits
// above need its event loop. The moc file has to be included after the class, because a Q_OBJECT
// class defined in a .cpp has no header from which moc's code could be built.
QTEST_GUILESS_MAIN(TestLogFormats)
#include "tst_logformats.moc"
