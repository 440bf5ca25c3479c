// quarvel-replay, the real binary, playing a receiver's log: by the log's own clock
// (-t, -r), at the present time (--now), at each line speed, and checking it (--check):
// what arrives and in what order; when each line goes is tst_replayer's, on a clock of
// its own. The device is a pseudo-terminal the program opens as a serial port.

#include "support/nmea.h"
#include "support/privatedev.h"
#include "support/ptydevice.h"
#include "support/replaycli.h"
#include "support/replayprocess.h"
#include "support/timeout.h"
#include "support/wirelines.h"

#include <QDateTime>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

using namespace quarvel::test;

namespace {

bool checksumValid(const QByteArray &line)
{
    return line.size() > 4 && nmea(line.mid(1, line.size() - 4)) == line;
}

// The date and time of an RMC sentence.
QDateTime rmcDateTime(const QByteArray &line)
{
    const QList<QByteArray> fields = line.split(',');
    return QDateTime(QDate::fromString(QString::fromLatin1(fields[9]), QStringLiteral("ddMMyy")).addYears(100),
                     QTime::fromString(QString::fromLatin1(fields[1]), QStringLiteral("HHmmss")), Qt::UTC);
}

} // namespace

class TestReplayLog : public QObject
{
    Q_OBJECT

    ReplayFiles m_files;

private slots:
    void initTestCase() { QVERIFY(m_files.isValid()); }

    // Two passes by the log's clock: every line once a pass, in file order, the last
    // one not repeated. When each epoch goes is the play loop's own test's.
    void epochsGoOutWhole_data()
    {
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QString>("rate");
        QTest::newRow("1 Hz, 5 sentences an epoch") << fix("120000") + fix("120001") + fix("120002") << "5";
        QTest::newRow("10 Hz") << QList<QByteArray>{rmc("120000.00"), gga("120000.00"), rmc("120000.10"), gga("120000.10"),
                                                    rmc("120000.20"), gga("120000.20")}
                               << "2,5";
        QTest::newRow("lines before the first time") << QList<QByteArray>{kGsv1, kGsv2} + fix("120000") + fix("120001") << "5";
        QTest::newRow("repeated times") << QList<QByteArray>{rmc("120000"), kGsa, gga("120000"), rmc("120001"), gga("120001")}
                                        << "5";
        QTest::newRow("a step back") << fix("120005") + fix("120001") << "5";
        QTest::newRow("a jump") << fix("120000") + fix("130000") << "5";
        QTest::newRow("midnight") << fix("235959") + fix("000000") << "5";
        QTest::newRow("not a line with a time") << QList<QByteArray>{rmc("120000"), QByteArray("B\0\xff", 3), QByteArray(), kGsa}
                                                << "5";
    }

    void epochsGoOutWhole()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QString, rate);
        const QString log = m_files.writeLines(QStringLiteral("epochs.nmea"), lines);
        PtyDevice device;
        Replay replay;
        replay.start({QStringLiteral("-t"), QStringLiteral("-r"), rate, QStringLiteral("-c"), QStringLiteral("2"),
                      QStringLiteral("-d"), device.slavePath(), log});
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QCOMPARE(replay.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(device.received(), wireBytes(lines + lines), kTimeoutMs);
    }

    // An epoch goes to a stream in one piece, but over UDP still as a datagram a line.
    void aDatagramALineOfAnEpoch()
    {
        const QList<QByteArray> lines = fix("120000") + fix("120001");
        const QString log = m_files.writeLines(QStringLiteral("udp.nmea"), lines);
        QUdpSocket receiver;
        QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
        QList<QByteArray> datagrams;
        connect(&receiver, &QUdpSocket::readyRead, this, [&] {
            while (receiver.hasPendingDatagrams())
                datagrams.append(receiver.receiveDatagram().data());
        });
        Replay replay;
        replay.start({QStringLiteral("-t"), QStringLiteral("-r"), QStringLiteral("5"), QStringLiteral("-c"),
                      QStringLiteral("1"), QStringLiteral("--udp"),
                      QStringLiteral("127.0.0.1:%1").arg(receiver.localPort()), log});
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QCOMPARE(replay.exitCode(), 0);
        QList<QByteArray> expected;
        for (const QByteArray &line : lines)
            expected << line + "\r\n";
        QTRY_COMPARE_WITH_TIMEOUT(datagrams, expected, kTimeoutMs);
    }

    void aLogWithoutTimeCannotBePacedByIt()
    {
        const QString log = m_files.writeLines(QStringLiteral("timeless.nmea"), {kGsa, kGsv1, nmea("GPHDT,274.07,T")});
        Replay replay;
        replay.start({QStringLiteral("-t"), QStringLiteral("--udp"), QStringLiteral("127.0.0.1:9"), log});
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QCOMPARE(replay.exitCode(), 1);
        QCOMPARE(replay.messages(), QStringLiteral("quarvel-replay: Nenhuma linha traz um horário (RMC, GGA, GLL, ZDA, GNS, GBS, "
                                                   "GST ou GRS com hhmmss), e sem ele “-t” não tem o relógio do registro.\n"));
    }

    // A log of 1999 played today: RMC and GGA at the time and date they leave, never
    // before the test sent for the replay nor after it had them, and never a step back,
    // the wrap too; lines with a wrong checksum, none, or no time go out as they are.
    void nowMovesTheTimesToThePresent_data()
    {
        QTest::addColumn<QStringList>("pacing");
        QTest::addColumn<bool>("wrapTick");
        QTest::newRow("by the log's clock") << QStringList{"-t", "-r", "5"} << false;
        QTest::newRow("by the interval") << QStringList{"-i", "50"} << true;
    }

    void nowMovesTheTimesToThePresent()
    {
        QFETCH(QStringList, pacing);
        QFETCH(bool, wrapTick);
        const QByteArray wrongChecksum = "$GPRMC,235958,A,4807.038,N,01131.000,E,022.4,084.4,311299,003.1,W*00";
        const QByteArray noChecksum = "$GPGGA,235958,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
        const QList<QByteArray> lines{kGsv1, rmc("235958", "311299"), gga("235958"), wrongChecksum, noChecksum,
                                      rmc("235959", "311299"), gga("235959")};
        const QString log = m_files.writeLines(QStringLiteral("1999.nmea"), lines);
        PtyDevice device;
        Replay replay;
        const QDateTime started = QDateTime::currentDateTimeUtc();
        replay.start(pacing + QStringList{QStringLiteral("--now"), QStringLiteral("-c"), QStringLiteral("2"),
                                          QStringLiteral("-d"), device.slavePath(), log});
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        const QDateTime ended = QDateTime::currentDateTimeUtc();
        QCOMPARE(replay.exitCode(), 0);
        const qsizetype perCycle = lines.size() + (wrapTick ? 1 : 0);
        QTRY_COMPARE_WITH_TIMEOUT(linesOf(device.received()).size(), 2 * perCycle, kTimeoutMs);

        const QList<QByteArray> received = linesOf(device.received());
        // The times as written, in order; a GGA's date is its RMC's, or the next day's
        // when it is earlier in the day.
        QList<QDateTime> times;
        for (qsizetype i = 0; i < received.size(); ++i) {
            const QByteArray &sent = received[i];
            const QByteArray &original = i % perCycle < lines.size() ? lines[i % perCycle] : lines.last();
            if (original == kGsv1 || original == wrongChecksum || original == noChecksum) {
                QCOMPARE(sent, original);
                continue;
            }
            QVERIFY2(checksumValid(sent), sent.constData());
            QCOMPARE(sent.mid(13, 30), original.mid(13, 30));
            if (sent.startsWith("$GPRMC")) {
                times << rmcDateTime(sent);
            } else {
                QVERIFY(!times.isEmpty());
                QDateTime time(times.last().date(), QTime::fromString(QString::fromLatin1(sent.mid(7, 6)),
                                                                      QStringLiteral("HHmmss")), Qt::UTC);
                times << (time < times.last() ? time.addDays(1) : time);
            }
        }
        // The fields have whole seconds: the first is the start's second, floored.
        const QDateTime earliest = started.addMSecs(-started.time().msec());
        QCOMPARE(times.size(), 4 + 4 + (wrapTick ? 2 : 0));
        for (qsizetype i = 0; i < times.size(); ++i) {
            QVERIFY2(times[i] >= earliest && times[i] <= ended && (i == 0 || times[i] >= times[i - 1]),
                     qPrintable(times[i].toString(Qt::ISODate) + u' ' + started.toString(Qt::ISODateWithMs) + u' '
                                + ended.toString(Qt::ISODateWithMs)));
        }
    }

    void eachSpeedOnTheLine_data()
    {
        QTest::addColumn<int>("speed");
        for (const int speed : {4800, 9600, 19200, 38400, 57600, 115200})
            QTest::newRow(qPrintable(QString::number(speed))) << speed;
    }

    void eachSpeedOnTheLine()
    {
        QFETCH(int, speed);
        const QString log = m_files.writeLines(QStringLiteral("speed.nmea"), fix("120000"));
        PtyDevice device;
        Replay replay;
        replay.start({QStringLiteral("-s"), QString::number(speed), QStringLiteral("-i"), QStringLiteral("10"),
                      QStringLiteral("-d"), device.slavePath(), log});
        QTRY_VERIFY_WITH_TIMEOUT(device.received().startsWith(wireBytes(fix("120000"))), kTimeoutMs);
        // Read while the port is open: closing it puts back the terminal's old settings.
        QCOMPARE(device.baudRate(), speed);
    }

    // --check without outputs: a report on standard error, exit 0 for a clean log, 1 otherwise.
    void checkOnly_data()
    {
        QTest::addColumn<QList<QByteArray>>("first");
        QTest::addColumn<QList<QByteArray>>("second");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("report");
        QTest::newRow("clean") << fix("120000") << fix("120001") << 0
                               << QStringList{"As 10 linhas são sentenças NMEA 0183 válidas."};
        QTest::newRow("a bad line in each file")
            << QList<QByteArray>{kGsa, "GPGSA,A,3*00"} << QList<QByteArray>{QByteArray("$GPTXT,\x01*00"), kGsa} << 1
            << QStringList{"Linha 2 de “FIRST”: não começa com “$” nem com “!”; soma de verificação *00, mas a dos "
                           "caracteres é *77.",
                           "Linha 1 de “SECOND”: byte 0x01, fora do ASCII imprimível, na coluna 8; soma de verificação "
                           "*00, mas a dos caracteres é *62.",
                           "Linhas com erro: 2 de 4."};
        QList<QByteArray> many(25, QByteArray("$GPTXT,no checksum"));
        QStringList listed;
        for (int line = 1; line <= 20; ++line)
            listed << QStringLiteral("Linha %1 de “SECOND”: sem a soma de verificação “*hh” no fim.").arg(line);
        QTest::newRow("twenty listed, then the count")
            << fix("120000") << many << 1
            << listed + QStringList{"Linhas com erro: 25 de 30.", "Só as 20 primeiras mensagens estão listadas."};
        // Past the 32.767 lines the window's store holds, every line is still checked.
        QList<QByteArray> past(40'000, kGsa);
        QTest::newRow("past the store's bound") << fix("120000") << past << 0
                                                << QStringList{"As 40.005 linhas são sentenças NMEA 0183 válidas."};
        past.last() = "$GPTXT,no checksum";
        QTest::newRow("a bad line past the store's bound")
            << fix("120000") << past << 1
            << QStringList{"Linha 40.000 de “SECOND”: sem a soma de verificação “*hh” no fim.",
                           "Linhas com erro: 1 de 40.005."};
    }

    void checkOnly()
    {
        QFETCH(QList<QByteArray>, first);
        QFETCH(QList<QByteArray>, second);
        QFETCH(int, exitCode);
        QFETCH(QStringList, report);
        const QString firstPath = m_files.writeLines(QStringLiteral("first.nmea"), first);
        const QString secondPath = m_files.writeLines(QStringLiteral("second.nmea"), second);
        Replay replay;
        replay.start({QStringLiteral("--check"), firstPath, secondPath});
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QCOMPARE(replay.exitCode(), exitCode);
        QString expected;
        for (const QString &line : report)
            expected += QStringLiteral("quarvel-replay: ") + line + u'\n';
        expected.replace(QStringLiteral("FIRST"), firstPath).replace(QStringLiteral("SECOND"), secondPath);
        QCOMPARE(replay.messages(), expected);
        QVERIFY(replay.standardOutput().isEmpty());
    }

    // With an output, the report comes first, then the replay, bad lines as they are.
    void checkThenPlay()
    {
        const QList<QByteArray> lines{kGsa, QByteArray("$GPTXT,\x01*00"), QByteArray()};
        const QString log = m_files.writeLines(QStringLiteral("play.nmea"), lines);
        PtyDevice device;
        Replay replay;
        replay.start({QStringLiteral("--check"), QStringLiteral("-i"), QStringLiteral("10"), QStringLiteral("-c"),
                      QStringLiteral("1"), QStringLiteral("-d"), device.slavePath(), log});
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QCOMPARE(replay.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(device.received(), wireBytes(lines + QList<QByteArray>{lines.last()}), kTimeoutMs);
        QVERIFY2(replay.messages().endsWith(QStringLiteral("Linha 3 de “%1”: linha vazia.\n"
                                                           "quarvel-replay: Linhas com erro: 2 de 3.\n").arg(log)),
                 qPrintable(replay.messages()));
    }

    void theStatusLineShowsTheLogTime()
    {
        const QString log = m_files.writeLines(QStringLiteral("status.nmea"), fix("235959.50") + fix("000000"));
        PtyDevice terminal;
        Replay replay;
        replay.setErrorTerminal(terminal.slavePath());
        replay.start({QStringLiteral("-t"), QStringLiteral("-r"), QStringLiteral("10"), QStringLiteral("-c"),
                      QStringLiteral("2"), QStringLiteral("--udp"), QStringLiteral("127.0.0.1:9"), log});
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QCOMPARE(replay.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(terminal.received().endsWith("\r\033[K"), kTimeoutMs);
        const QByteArray shown = terminal.received();
        // Read as it plays, the log's epochs are counted once its first pass has been read.
        QVERIFY2(shown.contains("\r\033[K\xc3\xa9poca 1 \xc2\xb7 hor\xc3\xa1rio do registro 23:59:59,500 \xc2\xb7 ciclo 1 \xc2\xb7 udp"),
                 shown.constData());
        QVERIFY2(shown.contains("\r\033[K\xc3\xa9poca 2 de 2 \xc2\xb7 hor\xc3\xa1rio do registro 00:00:00 \xc2\xb7 ciclo 2 \xc2\xb7 udp"),
                 shown.constData());
    }

};

int main(int argc, char **argv)
{
    // The replays lock their serial ports, pseudo-terminals here, in a /run/lock of this
    // test's own: a lock file left for the same terminal number by a replay elsewhere on
    // the machine, whose process id a live process has taken since, must not refuse them.
    PrivateDev::isolateLockDirs();
    QCoreApplication app(argc, argv);
    TestReplayLog test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_replaylog.moc"
