// quarvel-replay -t in this process, on a clock the test steps by hand, its files read as
// they play: the epochs as a loaded log gives them, a log of any length whole, and a
// file removed, replaced or emptied while it plays.

#include "replay/linestore.h"
#include "replay/replayfile.h"
#include "support/nmea.h"
#include "unit/replay/replayrig.h"

#include <QFile>
#include <QSaveFile>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;
using quarvel::LineStore;
using namespace quarvel::test;

namespace {

QByteArray fileOf(const QList<QByteArray> &lines)
{
    return lines.join("\r\n") + "\r\n";
}

// A time of day hhmmss from seconds since midnight.
QByteArray timeOf(int second)
{
    return QByteArray::number(second / 3600 % 24).rightJustified(2, '0') + QByteArray::number(second / 60 % 60).rightJustified(2, '0')
        + QByteArray::number(second % 60).rightJustified(2, '0');
}

bool rewrite(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
}

} // namespace

class TestLogPace : public QObject
{
    Q_OBJECT

private slots:
    // Read as it plays, a log goes by its clock as it does loaded: the same epochs, at the
    // same times, byte for byte, two passes.
    void readAsItPlays_data()
    {
        QTest::addColumn<QList<QByteArray>>("contents");
        QTest::newRow("1 Hz, 5 sentences an epoch") << QList<QByteArray>{fileOf(fix("120000") + fix("120001") + fix("120002"))};
        QTest::newRow("lines before the first time") << QList<QByteArray>{fileOf({kGsv1, kGsv2, rmc("120000"), rmc("120001")})};
        QTest::newRow("two files, an epoch across them")
            << QList<QByteArray>{fileOf({rmc("120000"), kGsa}), fileOf({kGsv1, rmc("120001")})};
        QTest::newRow("a run past the bound")
            << QList<QByteArray>{fileOf(QList<QByteArray>{rmc("120000")} + QList<QByteArray>(9000, kGsa) + QList<QByteArray>{rmc("120001")})};
        QTest::newRow("no final break") << QList<QByteArray>{rmc("120000") + "\r\n" + rmc("120001")};
    }
    void readAsItPlays()
    {
        QFETCH(QList<QByteArray>, contents);
        const QStringList options{"-t", "-c", "2"};
        Rig streamed(options, contents, Rig::Streamed{});
        QList<QByteArray> lines;
        for (int line = 0; line < streamed.clockLines.count(); ++line)
            lines << streamed.clockLines.line(line);
        Rig loaded(options, lines);
        streamed.runTo(20000);
        loaded.runTo(20000);
        QCOMPARE(streamed.finishes, 1);
        QVERIFY(streamed.report.messages.isEmpty());
        QCOMPARE(streamed.output.sends, loaded.output.sends);
    }

    // Past the 32.767 lines the window's store holds: every epoch, in order, each pass; the
    // status counts the epochs of a pass once it has been read to its end.
    void aLogPastTheStoresBoundPlaysWhole()
    {
        constexpr int kEpochs = 40'001;
        QList<QByteArray> lines;
        for (int second = 0; second < kEpochs; ++second)
            lines << rmc(timeOf(second));
        Rig rig({"-t", "-r", "100", "-c", "2"}, {fileOf(lines)}, Rig::Streamed{});
        for (int step = 0; step < 2 * kEpochs + 10 && rig.finishes == 0; ++step) {
            rig.clock.advanceBy(10ms);
            rig.output.look();
        }
        QCOMPARE(rig.finishes, 1);
        QCOMPARE(rig.output.sends.size(), 2 * kEpochs);
        for (qsizetype epoch = 0; epoch < rig.output.sends.size(); ++epoch) {
            // A second apart, and the second pass a second after the last epoch: 10 ms at -r 100.
            QCOMPARE(rig.output.sends.at(epoch), sent(10 * epoch, {lines.at(epoch % kEpochs)}));
        }
        QCOMPARE(rig.report.statuses.at(1), QStringLiteral("época 2 · horário do registro 00:00:01 · ciclo 1 · stub"));
        QCOMPARE(rig.report.statuses.at(kEpochs - 1),
                 QStringLiteral("época 40.001 de 40.001 · horário do registro 11:06:40 · ciclo 1 · stub"));
        QCOMPARE(rig.report.statuses.at(kEpochs), QStringLiteral("época 1 de 40.001 · horário do registro 00:00:00 · ciclo 2 · stub"));
    }

    // A file removed before its pass is told and left out from then on; with every file
    // gone, the play ends, saying why.
    void aFileRemovedWhilePlaying()
    {
        Rig rig({"-t"}, {fileOf({rmc("120000"), rmc("120001")}), fileOf({rmc("120002")})}, Rig::Streamed{});
        const QString second = rig.dir.filePath(QStringLiteral("2.nmea"));
        QVERIFY(QFile::remove(second));
        rig.runTo(6000);
        QCOMPARE(rig.output.sends,
                 (QList<QByteArray>{sent(0, {rmc("120000")}), sent(1000, {rmc("120001")}), sent(2000, {rmc("120002")}),
                                    sent(3000, {rmc("120000")}), sent(4000, {rmc("120001")}), sent(5000, {rmc("120000")}),
                                    sent(6000, {rmc("120001")})}));
        QCOMPARE(rig.report.messages,
                 QStringList{QStringLiteral("O arquivo “%1” não pode mais ser lido (o arquivo não existe): ele fica "
                                            "de fora da reprodução.").arg(second)});
        QVERIFY(QFile::remove(rig.dir.filePath(QStringLiteral("1.nmea"))));
        rig.runTo(20000);
        QCOMPARE(rig.report.messages.last(), QStringLiteral("Nenhum dos arquivos pode mais ser lido."));
        const qsizetype sends = rig.output.sends.size();
        rig.runTo(40000);
        QCOMPARE(rig.output.sends.size(), sends);
    }

    // A file replaced plays as it now is from its next pass, by its own epochs; one emptied
    // plays nothing, a pass a second, until it has lines again.
    void aFileReplacedOrEmptiedWhilePlaying()
    {
        Rig rig({"-t"}, {fileOf({rmc("120000"), rmc("120002")})}, Rig::Streamed{});
        const QString log = rig.dir.filePath(QStringLiteral("1.nmea"));
        QVERIFY(rewrite(log, fileOf({rmc("130000"), rmc("130001"), rmc("130002")})));
        rig.runTo(7000);
        QCOMPARE(rig.output.sends,
                 (QList<QByteArray>{sent(0, {rmc("120000")}), sent(2000, {rmc("120002")}), sent(3000, {rmc("130000")}),
                                    sent(4000, {rmc("130001")}), sent(5000, {rmc("130002")}), sent(6000, {rmc("130000")}),
                                    sent(7000, {rmc("130001")})}));
        QVERIFY(rewrite(log, QByteArray()));
        rig.runTo(11500);
        QCOMPARE(rig.output.sends.size(), 8);
        QVERIFY(rewrite(log, fileOf({rmc("140000")})));
        rig.runTo(15000);
        QCOMPARE(rig.output.sends.mid(8, 1), QList<QByteArray>{sent(13000, {rmc("140000")})});
        QVERIFY(rig.report.messages.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLogPace)
#include "tst_logpace.moc"
