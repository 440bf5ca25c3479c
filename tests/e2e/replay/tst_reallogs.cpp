// quarvel-replay over real logs, recorded by receivers, multiplexers and loggers in the
// field and kept by public projects: what --check counts in each, and, for a log with a
// clock, that -t plays every line of it, in order, byte for byte. Built only where the
// folder of logs is (QUARVEL_REALLOGS): they are other projects' data, not ours to ship.

#include "support/replayprocess.h"
#include "support/udpreceiver.h"

#include <QDir>
#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QTest>
#include <QUdpSocket>

namespace {

constexpr int kTimeoutMs = 30000;

// A count in the summary line that starts with label, the thousands point taken out; 0
// when the summary has no such line.
int countAfter(const QString &messages, const QString &label)
{
    const QRegularExpression pattern(QRegularExpression::escape(label) + QStringLiteral("([0-9.]+)"));
    const QRegularExpressionMatch match = pattern.match(messages);
    return match.hasMatch() ? match.captured(1).remove(u'.').toInt() : 0;
}

// The file's lines as the program reads them, each as it goes on the wire.
QList<QByteArray> wireLinesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        line += "\r\n";
    }
    return lines;
}

} // namespace

class TestRealLogs : public QObject
{
    Q_OBJECT

    QString path(const char *log) const { return QDir(QStringLiteral(QUARVEL_REALLOGS)).filePath(QString::fromUtf8(log)); }

private slots:
    // Counted apart from the program, by the rules: errors are lines a device would not
    // take, warnings the sentences past 82 characters and the messages in parts incomplete
    // or out of order. A line that does not start with "$" or "!" is an error and no
    // sentence, however long; a hub's fields after a good checksum are no error.
    void check_data()
    {
        QTest::addColumn<int>("errors");
        QTest::addColumn<int>("warnings");
        QTest::addColumn<int>("comments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("play");
        QTest::newRow("gfw-ais-tools/ee-multiline.nmea") << 0 << 0 << 0 << 0 << true;
        QTest::newRow("gfw-ais-tools/errors.nmea") << 2 << 0 << 0 << 1 << true;
        QTest::newRow("gfw-ais-tools/mixed_types.nmea") << 0 << 0 << 0 << 0 << false;
        QTest::newRow("gfw-ais-tools/multi-part.nmea") << 0 << 0 << 0 << 0 << false;
        QTest::newRow("gfw-ais-tools/sample.nmea") << 1 << 0 << 0 << 1 << true;
        QTest::newRow("gfw-ais-tools/spire-test.nmea") << 2 << 4 << 0 << 1 << true;
        QTest::newRow("gpsd/GPSmap-76S.log") << 0 << 0 << 5 << 0 << true;
        QTest::newRow("gpsd/ac12.log") << 0 << 0 << 12 << 0 << true;
        QTest::newRow("gpsd/ais-nmea-type6-fid55.log") << 0 << 8 << 0 << 0 << false;
        QTest::newRow("gpsd/ais_unpack_sixbit.log") << 1 << 1 << 0 << 1 << false;
        QTest::newRow("gpsd/ait250.log") << 0 << 0 << 13 << 0 << true;
        QTest::newRow("gpsd/bu353-glonass.log") << 0 << 0 << 9 << 0 << true;
        QTest::newRow("gpsd/bundg_zeus_9.log") << 0 << 0 << 8 << 0 << false;
        QTest::newRow("gpsd/garmin-geko201.log") << 1 << 0 << 10 << 1 << false;
        QTest::newRow("gpsd/haicom-305N.log") << 0 << 0 << 10 << 0 << false;
        QTest::newRow("gpsd/hemi.log") << 0 << 0 << 2 << 0 << false;
        QTest::newRow("gpsd/mt3339.log") << 0 << 30 << 7 << 0 << true;
        QTest::newRow("gpsd/navika-100-fix.log") << 0 << 0 << 6 << 0 << false;
        QTest::newRow("gpsd/neo-m8n.log") << 0 << 0 << 5 << 0 << false;
        QTest::newRow("gpsd/passthrough.log") << 3 << 0 << 5 << 1 << false;
        QTest::newRow("gpsd/sample.aivdm") << 7 << 3 << 1001 << 1 << false;
        QTest::newRow("gpsd/sirfstarv-nmea.log") << 0 << 0 << 10 << 0 << false;
        QTest::newRow("gpsd/skytraq-err.log") << 6 << 0 << 8 << 1 << false;
        QTest::newRow("gpsd/sounder.log") << 0 << 0 << 4 << 0 << false;
        QTest::newRow("gpsd/tcp-torture.log") << 1 << 0 << 10 << 1 << true;
        QTest::newRow("gpsd/telit-he910.log") << 0 << 0 << 10 << 0 << false;
        QTest::newRow("gpsd/ublox-8.log") << 2 << 0 << 9 << 1 << false;
        QTest::newRow("libais/tagblock.nmea") << 0 << 0 << 0 << 0 << true;
        QTest::newRow("libais/typeexamples.nmea") << 0 << 1 << 0 << 0 << false;
        QTest::newRow("opencpn/stupan.se-10112-tcp.log") << 3 << 0 << 397 << 1 << false;
        QTest::newRow("openrvdas/NBP1406_gp02-2014-08-01") << 5000 << 0 << 0 << 1 << false;
        QTest::newRow("openrvdas/NBP1406_gyr1-2014-08-01") << 0 << 0 << 0 << 0 << false;
        QTest::newRow("pynmea2/data.log") << 1 << 0 << 0 << 1 << true;
        QTest::newRow("pynmeagps/pygpsdata-maritime.log") << 0 << 1 << 0 << 0 << false;
        QTest::newRow("pynmeagps/pygpsdata-mixed.log") << 14 << 0 << 0 << 1 << false;
        QTest::newRow("pynmeagps/pygpsdata-nmea4.log") << 0 << 2 << 0 << 0 << true;
        QTest::newRow("pynmeagps/pygpsdata-nmeabadck.log") << 2 << 0 << 0 << 1 << true;
        QTest::newRow("pynmeagps/trimble_nmea.log") << 0 << 3 << 0 << 0 << false;
        QTest::newRow("pynmeagps/unicore_nmea.log") << 0 << 4 << 0 << 0 << false;
        QTest::newRow("signalk-server/gofree-merrimac.log") << 0 << 331 << 0 << 0 << false;
        QTest::newRow("signalk-server/gps.log") << 0 << 0 << 0 << 0 << false;
        QTest::newRow("signalk-server/n2kd-183-merrimac.log") << 0 << 0 << 0 << 0 << false;
        QTest::newRow("signalk-server/nais300-merrimac.log") << 0 << 0 << 0 << 0 << false;
        QTest::newRow("signalk-server/nais400-merrimac.log") << 0 << 0 << 0 << 0 << false;
    }

    void check()
    {
        QFETCH(int, errors);
        QFETCH(int, warnings);
        QFETCH(int, comments);
        QFETCH(int, exitCode);
        quarvel::test::ReplayProcess replay(QStringLiteral(QUARVEL_REPLAY_BINARY));
        replay.start({QStringLiteral("--check"), path(QTest::currentDataTag())});
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        const QString &messages = replay.messages();
        QCOMPARE(countAfter(messages, QStringLiteral("Linhas com erro: ")), errors);
        QCOMPARE(countAfter(messages, QStringLiteral("Avisos: ")), warnings);
        QCOMPARE(countAfter(messages, QStringLiteral("Linhas de comentário (“#”): ")), comments);
        QCOMPARE(replay.exitCode(), exitCode);
    }

    void playByItsClock_data() { check_data(); }

    void playByItsClock()
    {
        QFETCH(bool, play);
        if (!play)
            return;
        const QString log = path(QTest::currentDataTag());
        quarvel::test::UdpReceiver receiver;
        QVERIFY(receiver.isBound());
        quarvel::test::ReplayProcess replay(QStringLiteral(QUARVEL_REPLAY_BINARY));
        replay.start({QStringLiteral("-t"), QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-c"),
                      QStringLiteral("1"), QStringLiteral("--udp"), receiver.target(), log});
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        QCOMPARE(replay.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(receiver.datagrams(), wireLinesOf(log), kTimeoutMs);
    }
};

QTEST_GUILESS_MAIN(TestRealLogs)
#include "tst_reallogs.moc"
