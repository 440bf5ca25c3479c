// quarvel-replay's play loop in this process, on a clock the test steps by hand: which
// line goes out at which time of the grid, to the millisecond, with the options as the
// program reads them; the status line at each tick, and the end.

#include "replay/linestore.h"
#include "replay/replayfile.h"
#include "support/nmea.h"
#include "unit/replay/replayrig.h"

#include <QFile>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <optional>

using namespace std::chrono_literals;
using quarvel::LineStore;
using namespace quarvel::test;


class TestReplayer : public QObject
{
    Q_OBJECT

    // Plays the row's lines with its options up to runTo ms; what went out, each line at
    // its time, is the row's sends.
    static void playTheRow(int runTo)
    {
        QFETCH(QStringList, options);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QList<QByteArray>, sends);
        Rig rig(options, lines);
        QVERIFY(rig.valid);
        rig.runTo(runTo);
        QCOMPARE(rig.output.sends, sends);
    }

private slots:
    // By the interval: every line in load order, the last one once more, then again from
    // the first; the first line at once, each next one an interval later.
    void theCycle_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<int>("runTo");
        QTest::addColumn<QList<QByteArray>>("sends");
        const QList<QByteArray> abc{"$A", "$B", "$C"};
        QTest::newRow("a second, by default") << QStringList() << abc << 5000
                                            << QList<QByteArray>{"0 $A", "1000 $B", "2000 $C", "3000 $C", "4000 $A", "5000 $B"};
        QTest::newRow("-i 250") << QStringList{"-i", "250"} << abc << 1000
                                << QList<QByteArray>{"0 $A", "250 $B", "500 $C", "750 $C", "1000 $A"};
        QTest::newRow("one line") << QStringList() << QList<QByteArray>{"$A"} << 2000
                                  << QList<QByteArray>{"0 $A", "1000 $A", "2000 $A"};
        QTest::newRow("-c 1 ends after the wrap") << QStringList{"-c", "1"} << abc << 10000
                                                  << QList<QByteArray>{"0 $A", "1000 $B", "2000 $C", "3000 $C"};
        QTest::newRow("-c 2") << QStringList{"-c", "2", "-i", "10"} << abc << 1000
                              << QList<QByteArray>{"0 $A", "10 $B", "20 $C", "30 $C", "40 $A", "50 $B", "60 $C", "70 $C"};
        QTest::newRow("--strip leaves a comment out, and its tick")
            << QStringList{"--strip"} << QList<QByteArray>{"$A", "# note", "$C"} << 3000
            << QList<QByteArray>{"0 $A", "1000 $C", "2000 $C", "3000 $A"};
    }
    void theCycle()
    {
        QFETCH(int, runTo);
        playTheRow(runTo);
    }

    // --strip: what a logger or a hub wrote around the sentence stays behind, the
    // sentence ends at its checksum, by the interval and by the log's clock; --now then
    // sets the sentence's time. Without --strip, the line as the file has it.
    void stripSendsTheSentenceAlone_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QList<QByteArray>>("sends");
        const QByteArray ais = "!AIVDM,1,1,,A,15N1u<PP1FJuvSRHOE6QIwwh0HQ6,0*30";
        const QByteArray tagged = "\\s:r1,c:1700000000*79\\" + ais;
        const QByteArray hubFields = ",d-109,S2105,t050056.00,T56.13718694,r003669946,1325394060,1325394001";
        const QStringList strip{"--strip", "-c", "1"};
        const auto once = [](const QByteArray &line) { return QList<QByteArray>{sent(0, {line}), sent(1000, {line})}; };
        QTest::newRow("a logger's Unix time") << strip << QList<QByteArray>{"1700000000.123 " + kGsa} << once(kGsa);
        QTest::newRow("a logger's ISO time, a tab") << strip << QList<QByteArray>{"2023-11-14T22:13:20.5Z\t" + kGsa}
                                                    << once(kGsa);
        QTest::newRow("a tag block") << strip << QList<QByteArray>{tagged} << once(ais);
        QTest::newRow("two tag blocks") << strip << QList<QByteArray>{"\\g:1-2-5*6B\\" + tagged} << once(ais);
        QTest::newRow("a hub's Unix time after the checksum") << strip << QList<QByteArray>{ais + ",1700000000"}
                                                              << once(ais);
        QTest::newRow("a hub's time with decimals") << strip << QList<QByteArray>{ais + ",1700000000.25"} << once(ais);
        QTest::newRow("a hub's fields, its Unix time the last") << strip << QList<QByteArray>{ais + hubFields}
                                                                << once(ais);
        QTest::newRow("a logger's time, a tag block and a hub's fields")
            << strip << QList<QByteArray>{"1700000000 " + tagged + hubFields} << once(ais);
        QTest::newRow("a hub's trailer after an RMC, by the log's clock")
            << QStringList{"--strip", "-t", "-c", "1"}
            << QList<QByteArray>{rmc("120000") + ",1700000000", rmc("120000") + ",1700000002"}
            << QList<QByteArray>{sent(0, {rmc("120000")}), sent(2000, {rmc("120000")})};
        QTest::newRow("a hub's trailer, then --now")
            << QStringList{"--strip", "--now", "-c", "1"} << QList<QByteArray>{rmc("235958", "311299") + ",1700000000"}
            << QList<QByteArray>{sent(0, {rmc("120000", "010326")}), sent(1000, {rmc("120001", "010326")})};
        // What follows a wrong checksum is no hub's trailer: --check and -t read it so too.
        QTest::newRow("fields after a wrong checksum stay")
            << strip << QList<QByteArray>{"!AIVDM,1,1,,A,15N1u<PP1FJuvSRHOE6QIwwh0HQ6,0*31,1700000000"}
            << once("!AIVDM,1,1,,A,15N1u<PP1FJuvSRHOE6QIwwh0HQ6,0*31,1700000000");
        QTest::newRow("without --strip, the line as it is") << QStringList{"-c", "1"}
                                                            << QList<QByteArray>{"1700000000 " + tagged + hubFields}
                                                            << once("1700000000 " + tagged + hubFields);
    }
    void stripSendsTheSentenceAlone()
    {
        playTheRow(10000);
    }

    // Read as it plays, a log cycles as it does loaded: the same lines, byte for byte,
    // the wrap tick, the files in the order given as one pass.
    void theCycleReadAsItPlays_data()
    {
        QTest::addColumn<QList<QByteArray>>("contents");
        QTest::newRow("one line") << QList<QByteArray>{"$A\r\n"};
        QTest::newRow("three lines, each break") << QList<QByteArray>{"$A\r\n$B\n$C\r"};
        QTest::newRow("an empty line") << QList<QByteArray>{"$A\r\n\r\n$C\r\n"};
        QTest::newRow("no final break") << QList<QByteArray>{"$A\r\n$B"};
        QTest::newRow("two files") << QList<QByteArray>{"$A\r\n$B\r\n", "$C\r\n"};
        QTest::newRow("a file with no lines between two") << QList<QByteArray>{"$A\n", "", "$C"};
    }
    void theCycleReadAsItPlays()
    {
        QFETCH(QList<QByteArray>, contents);
        const QStringList options{"-c", "2", "-i", "10"};
        Rig streamed(options, contents, Rig::Streamed{});
        LineStore loaded;
        for (int file = 1; file <= contents.size(); ++file)
            quarvel::loadReplayFile(streamed.dir.filePath(QStringLiteral("%1.nmea").arg(file)), loaded);
        QList<QByteArray> lines;
        for (int line = 0; line < loaded.count(); ++line)
            lines << loaded.line(line);
        Rig store(options, lines);
        streamed.runTo(1000);
        store.runTo(1000);
        QCOMPARE(streamed.finishes, 1);
        QVERIFY(streamed.report.messages.isEmpty());
        QCOMPARE(streamed.output.sends, store.output.sends);
    }

    // Past the 32.767 lines the window's store holds: every line, in order, across the wrap.
    void aLogPastTheStoresBoundPlaysWhole()
    {
        constexpr int kLines = 40'001;
        QByteArray content;
        QList<QByteArray> cycle;
        for (int line = 1; line <= kLines; ++line) {
            cycle << "$L" + QByteArray::number(line);
            content += cycle.last() + "\r\n";
        }
        cycle << cycle.last();
        Rig rig({"-c", "2", "-i", "10"}, {content}, Rig::Streamed{});
        for (int tick = 0; tick < 2 * int(cycle.size()) && rig.finishes == 0; ++tick)
            rig.clock.advanceBy(10ms);
        QCOMPARE(rig.output.sends.size(), 2 * cycle.size());
        for (qsizetype tick = 0; tick < rig.output.sends.size(); ++tick) {
            const QByteArray line = rig.output.sends.at(tick).split(' ').at(1);
            QCOMPARE(line, cycle.at(tick % cycle.size()));
        }
        QCOMPARE(rig.report.statuses.at(kLines - 1), QStringLiteral("linha 40.001 · ciclo 1 · stub"));
        QCOMPARE(rig.report.statuses.at(kLines), QStringLiteral("linha 40.001 de 40.001, de novo · ciclo 1 · stub"));
        QCOMPARE(rig.report.statuses.at(kLines + 1), QStringLiteral("linha 1 de 40.001 · ciclo 2 · stub"));
    }

    // A file removed before its turn is told and left out from then on; the pass goes on.
    // With every file gone, the play ends, saying why.
    void aFileRemovedWhilePlaying()
    {
        Rig rig({"-i", "10"}, {"$A\r\n$B\r\n", "$C\r\n"}, Rig::Streamed{});
        const QString second = rig.dir.filePath(QStringLiteral("2.nmea"));
        QVERIFY(QFile::remove(second));
        rig.runTo(40);
        QCOMPARE(rig.output.sends, (QList<QByteArray>{"0 $A", "10 $B", "20 $B", "30 $A", "40 $B"}));
        QCOMPARE(rig.report.messages,
                 QStringList{QStringLiteral("O arquivo “%1” não pode mais ser lido (o arquivo não existe): ele fica "
                                            "de fora da reprodução.").arg(second)});
        QVERIFY(QFile::remove(rig.dir.filePath(QStringLiteral("1.nmea"))));
        rig.runTo(60);
        QCOMPARE(rig.report.messages.last(), QStringLiteral("Nenhum dos arquivos pode mais ser lido."));
        const qsizetype sent = rig.output.sends.size();
        rig.runTo(200);
        QCOMPARE(rig.output.sends.size(), sent);
    }

    // A file cut shorter while it is read ends where it now ends, told once; the play goes on.
    void aFileTruncatedWhilePlaying()
    {
        QByteArray content;
        for (int line = 1; line <= 20'000; ++line)
            content += "$L" + QByteArray::number(line) + "\r\n";
        Rig rig({"-i", "10"}, {content, "$Z\r\n"}, Rig::Streamed{});
        const QString first = rig.dir.filePath(QStringLiteral("1.nmea"));
        QVERIFY(QFile::resize(first, 0));
        rig.runTo(100'000);
        QCOMPARE(rig.report.messages, QStringList{QStringLiteral("O arquivo “%1” ficou menor enquanto era lido.").arg(first)});
        const auto lineOf = [](const QByteArray &send) { return send.split(' ').at(1); };
        const QList<QByteArray> &sends = rig.output.sends;
        QCOMPARE(lineOf(sends.first()), QByteArray("$L1"));
        const auto z = std::find_if(sends.cbegin(), sends.cend(), [&](const QByteArray &send) { return lineOf(send) == "$Z"; });
        QVERIFY(z != sends.cend());
        QVERIFY(std::none_of(z, sends.cend(), [&](const QByteArray &send) { return lineOf(send).startsWith("$L"); }));
        QVERIFY(std::none_of(sends.cbegin(), z, [&](const QByteArray &send) { return lineOf(send) == "$L20000"; }));
    }

    // Held up three and a half intervals after a tick: one line when the program runs
    // again, the next on the grid; the lines of the ticks missed are not sent.
    void missedTicksAreNotMadeUp()
    {
        Rig rig({}, {"$A", "$B", "$C"});
        rig.runTo(1000);
        rig.clock.holdUpTo(4500ms);
        rig.runTo(6000);
        QCOMPARE(rig.output.sends, (QList<QByteArray>{"0 $A", "1000 $B", "4500 $C", "5000 $C", "6000 $A"}));
    }

    // By the log's clock: each epoch whole when it is due at its offset ÷ rate; a jump of
    // more than a minute and a step back play as a second; after the last epoch, the log
    // again a second later.
    void byTheLogsClock_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<int>("runTo");
        QTest::addColumn<QList<QByteArray>>("sends");
        QTest::newRow("epochs a second apart, and the wrap")
            << QStringList{"-t"} << QList<QByteArray>{rmc("120000"), gga("120000"), rmc("120002"), kGsa} << 7000
            << QList<QByteArray>{sent(0, {rmc("120000"), gga("120000")}), sent(2000, {rmc("120002"), kGsa}),
                                 sent(3000, {rmc("120000"), gga("120000")}), sent(5000, {rmc("120002"), kGsa}),
                                 sent(6000, {rmc("120000"), gga("120000")})};
        QTest::newRow("-r 2") << QStringList{"-t", "-r", "2"} << QList<QByteArray>{rmc("120000"), rmc("120002")} << 3000
                              << QList<QByteArray>{sent(0, {rmc("120000")}), sent(1000, {rmc("120002")}),
                                                   sent(1500, {rmc("120000")}), sent(2500, {rmc("120002")}),
                                                   sent(3000, {rmc("120000")})};
        QTest::newRow("tenths of a second") << QStringList{"-t"}
                                            << QList<QByteArray>{rmc("120000.00"), rmc("120000.10"), rmc("120000.30")} << 1300
                                            << QList<QByteArray>{sent(0, {rmc("120000.00")}), sent(100, {rmc("120000.10")}),
                                                                 sent(300, {rmc("120000.30")}), sent(1300, {rmc("120000.00")})};
        QTest::newRow("a jump over a minute") << QStringList{"-t"} << QList<QByteArray>{rmc("120000"), rmc("130000")} << 2000
                                              << QList<QByteArray>{sent(0, {rmc("120000")}), sent(1000, {rmc("130000")}),
                                                                   sent(2000, {rmc("120000")})};
        QTest::newRow("a step back") << QStringList{"-t"} << QList<QByteArray>{rmc("120005"), rmc("120001")} << 2000
                                     << QList<QByteArray>{sent(0, {rmc("120005")}), sent(1000, {rmc("120001")}),
                                                          sent(2000, {rmc("120005")})};
        QTest::newRow("midnight") << QStringList{"-t"} << QList<QByteArray>{rmc("235959"), rmc("000000")} << 2000
                                  << QList<QByteArray>{sent(0, {rmc("235959")}), sent(1000, {rmc("000000")}),
                                                       sent(2000, {rmc("235959")})};
        QTest::newRow("-c 1 ends at the last epoch")
            << QStringList{"-t", "-c", "1"} << QList<QByteArray>{rmc("120000"), rmc("120001")} << 10000
            << QList<QByteArray>{sent(0, {rmc("120000")}), sent(1000, {rmc("120001")})};
    }
    void byTheLogsClock()
    {
        QFETCH(int, runTo);
        playTheRow(runTo);
    }

    // Held up past several epochs, every epoch still goes out, whole and in order: the late
    // ones at once when the program runs again, the next on the log's grid.
    void aStallLeavesNoEpochOut_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("heldUpTo");
        QTest::addColumn<QList<int>>("sentAt");
        QTest::newRow("past three epochs") << QStringList{"-t", "-c", "1"} << 3500 << QList<int>{0, 1000, 3500, 3500, 4000, 5000};
        QTest::newRow("past three epochs, -r 10")
            << QStringList{"-t", "-r", "10", "-c", "1"} << 350 << QList<int>{0, 100, 350, 350, 400, 500};
        QTest::newRow("past the wrap") << QStringList{"-t", "-c", "2"} << 7500
                                       << QList<int>{0, 1000, 7500, 7500, 7500, 7500, 7500, 7500, 8000, 9000, 10000, 11000};
    }
    void aStallLeavesNoEpochOut()
    {
        QFETCH(QStringList, options);
        QFETCH(int, heldUpTo);
        QFETCH(QList<int>, sentAt);
        QList<QByteArray> lines;
        for (int second = 0; second < 6; ++second)
            lines << rmc("12000" + QByteArray::number(second)) << kGsa;
        Rig rig(options, lines);
        rig.runTo(sentAt.at(1));
        rig.clock.holdUpTo(Ms(heldUpTo));
        rig.runTo(20000);
        QList<QByteArray> sends;
        for (qsizetype epoch = 0; epoch < sentAt.size(); ++epoch)
            sends << sent(sentAt.at(epoch), {rmc("12000" + QByteArray::number(epoch % 6)), kGsa});
        QCOMPARE(rig.output.sends, sends);
        QCOMPARE(rig.finishes, 1);
    }

    // --now: each line carries the fake clock's wall time at the moment it leaves, every
    // line of an epoch the same, through the wrap and the log's jumps, at any rate; the
    // wrap tick's line too.
    void nowMovesTheTimes_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QList<QByteArray>>("sends");
        // The fake clock's day starts at 2026-03-01 12:00:00 UTC.
        const QList<QByteArray> of1999{rmc("235958", "311299"), rmc("235959", "311299")};
        QTest::newRow("by the log's clock, through the wrap")
            << QStringList{"-t", "--now", "-c", "2"} << QList<QByteArray>{rmc("235958", "311299"), gga("235958"),
                                                                         rmc("235959", "311299"), gga("235959")}
            << QList<QByteArray>{sent(0, {rmc("120000", "010326"), gga("120000")}),
                                 sent(1000, {rmc("120001", "010326"), gga("120001")}),
                                 sent(2000, {rmc("120002", "010326"), gga("120002")}),
                                 sent(3000, {rmc("120003", "010326"), gga("120003")})};
        QTest::newRow("by the log's clock, across a jump in the log")
            << QStringList{"-t", "--now", "-c", "1"} << QList<QByteArray>{rmc("120000"), rmc("120101"), rmc("120102")}
            << QList<QByteArray>{sent(0, {rmc("120000", "010326")}), sent(1000, {rmc("120001", "010326")}),
                                 sent(2000, {rmc("120002", "010326")})};
        QTest::newRow("ten times the log's pace")
            << QStringList{"-t", "-r", "10", "--now", "-c", "2"}
            << QList<QByteArray>{rmc("235958.00", "311299"), rmc("235959.00", "311299")}
            << QList<QByteArray>{sent(0, {rmc("120000.00", "010326")}), sent(100, {rmc("120000.10", "010326")}),
                                 sent(200, {rmc("120000.20", "010326")}), sent(300, {rmc("120000.30", "010326")})};
        QTest::newRow("by the interval, a cycle of three ticks")
            << QStringList{"--now", "-c", "2"} << of1999
            << QList<QByteArray>{sent(0, {rmc("120000", "010326")}), sent(1000, {rmc("120001", "010326")}),
                                 sent(2000, {rmc("120002", "010326")}), sent(3000, {rmc("120003", "010326")}),
                                 sent(4000, {rmc("120004", "010326")}), sent(5000, {rmc("120005", "010326")})};
        QTest::newRow("by an interval shorter than the log's step, floored")
            << QStringList{"--now", "-i", "300", "-c", "1"} << of1999
            << QList<QByteArray>{sent(0, {rmc("120000", "010326")}), sent(300, {rmc("120000", "010326")}),
                                 sent(600, {rmc("120000", "010326")})};
    }

    void nowMovesTheTimes()
    {
        QFETCH(QStringList, options);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QList<QByteArray>, sends);
        Rig rig(options, lines);
        rig.runTo(10000);
        QCOMPARE(rig.output.sends, sends);
    }

    // A log with no time --now can set says so once, after its first pass; one with a
    // time says nothing.
    void nowTellsWhenNothingMoves_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<int>("notices");
        const QByteArray wrongChecksum = "$GPRMC,235958,A,4807.038,N,01131.000,E,022.4,084.4,311299,003.1,W*00";
        QTest::newRow("nothing to set, by the interval") << QStringList{"--now", "-c", "3"}
                                                         << QList<QByteArray>{kGsa, wrongChecksum} << 1;
        QTest::newRow("nothing to set, by the log's clock")
            << QStringList{"-t", "--now", "-c", "3"} << QList<QByteArray>{wrongChecksum, kGsa} << 1;
        QTest::newRow("a time to set") << QStringList{"--now", "-c", "3"} << QList<QByteArray>{kGsa, rmc("120000")} << 0;
        QTest::newRow("without --now") << QStringList{"-c", "3"} << QList<QByteArray>{kGsa} << 0;
    }

    void nowTellsWhenNothingMoves()
    {
        QFETCH(QStringList, options);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(int, notices);
        Rig rig(options, lines);
        rig.runTo(20000);
        QCOMPARE(rig.finishes, 1);
        QCOMPARE(rig.report.messages.filter(QStringLiteral("“--now”")).size(), notices);
    }

    // After the last tick the end waits for the outputs to hand on what they hold: no
    // longer than they take, two seconds at most for one that never drains; and the
    // replay ends once.
    void theEndWaitsForTheOutputs_data()
    {
        QTest::addColumn<std::optional<Ms>>("drainsAfter");
        QTest::addColumn<int>("finishedAt");
        QTest::newRow("drained at once") << std::optional<Ms>(0ms) << 3000;
        QTest::newRow("drains half a second later") << std::optional<Ms>(500ms) << 3500;
        QTest::newRow("drains just before the wait ends") << std::optional<Ms>(1999ms) << 4999;
        QTest::newRow("never drains") << std::optional<Ms>() << 5000;
    }
    void theEndWaitsForTheOutputs()
    {
        QFETCH(std::optional<Ms>, drainsAfter);
        QFETCH(int, finishedAt);
        Rig rig({"-c", "1"}, {"$A", "$B", "$C"}, drainsAfter);
        rig.runTo(finishedAt - 1);
        QCOMPARE(rig.finishes, 0);
        rig.runTo(60000);
        QCOMPARE(rig.output.finishedAt, 3000);
        QCOMPARE(rig.finishes, 1);
        QCOMPARE(rig.finishedAt, finishedAt);
        QCOMPARE(rig.output.sends.size(), 4);
        QVERIFY(!rig.clock.deadline());
    }

    // The status line at each tick: where the cycle is, then each output's state.
    void theStatusLine_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QStringList>("statuses");
        QTest::newRow("by the interval")
            << QStringList{"-c", "2"} << QList<QByteArray>{"$A", "$B"}
            << QStringList{"linha 1 de 2 · ciclo 1 · stub", "linha 2 de 2 · ciclo 1 · stub",
                           "linha 2 de 2, de novo · ciclo 1 · stub", "linha 1 de 2 · ciclo 2 · stub",
                           "linha 2 de 2 · ciclo 2 · stub", "linha 2 de 2, de novo · ciclo 2 · stub"};
        QTest::newRow("by the interval, read as it plays")
            << QStringList{"-c", "2", "--stream"} << QList<QByteArray>{"$A", "$B"}
            << QStringList{"linha 1 · ciclo 1 · stub", "linha 2 · ciclo 1 · stub",
                           "linha 2 de 2, de novo · ciclo 1 · stub", "linha 1 de 2 · ciclo 2 · stub",
                           "linha 2 de 2 · ciclo 2 · stub", "linha 2 de 2, de novo · ciclo 2 · stub"};
        QTest::newRow("by the log's clock")
            << QStringList{"-t", "-c", "2"} << QList<QByteArray>{rmc("235959.50"), rmc("000000")}
            << QStringList{"época 1 · horário do registro 23:59:59,500 · ciclo 1 · stub",
                           "época 2 de 2 · horário do registro 00:00:00 · ciclo 1 · stub",
                           "época 1 de 2 · horário do registro 23:59:59,500 · ciclo 2 · stub",
                           "época 2 de 2 · horário do registro 00:00:00 · ciclo 2 · stub"};
    }
    void theStatusLine()
    {
        QFETCH(QStringList, options);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QStringList, statuses);
        const bool streamed = options.removeAll(QStringLiteral("--stream")) > 0;
        Rig rig = streamed ? Rig(options, {lines.join("\n")}, Rig::Streamed{}) : Rig(options, lines);
        rig.runTo(60000);
        QCOMPARE(rig.report.statuses, statuses);
        QVERIFY(rig.report.messages.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestReplayer)
#include "tst_replayer.moc"
