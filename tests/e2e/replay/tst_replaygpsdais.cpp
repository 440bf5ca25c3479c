// gpsd, the real one, decoding what quarvel-replay's virtual port carries of an AIS
// receiver's log, at the speed such a receiver talks.

#include "support/gpsd.h"
#include "support/privatedev.h"
#include "support/replaycli.h"
#include "support/timeout.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace quarvel::test;

class TestReplayGpsdAis : public QObject
{
    Q_OBJECT

    ReplayFiles m_files;

private slots:
    void initTestCase() { QVERIFY(m_files.isValid()); }

    // gpsd decoding an AIS receiver's sentences from the virtual port at the speed such a
    // receiver talks: the position reports (types 1, 2 and 3) with their vessels and
    // positions, and the static data of a type 5 sent in two sentences, put together.
    void gpsdDecodesAis()
    {
        if (const QString why = Gpsd::missing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString link = m_files.filePath(QStringLiteral("ais-link"));
        Replay replay;
        replay.start({QStringLiteral("--pty"), link, QStringLiteral("-s"), QStringLiteral("38400"), QStringLiteral("-i"),
                      QStringLiteral("50"), QFINDTESTDATA("fixtures/ais-types.nmea")});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).isSymLink(), kTimeoutMs);
        Gpsd gpsd;
        QVERIFY2(gpsd.start(link), gpsd.errors().constData());

        struct Report
        {
            int type;
            int mmsi;
            double latitude;
            double longitude;
        };
        const QList<Report> positions{{1, 710000101, -23.9881, -46.3075},
                                      {2, 710000202, -22.8975, -43.1711},
                                      {3, 710000303, -12.9722, -38.5103}};
        const auto ais = [&](int type, int mmsi) {
            for (const QJsonObject &report : gpsd.reports()) {
                if (report.value(u"class").toString() == u"AIS" && report.value(u"type").toInt() == type
                    && report.value(u"mmsi").toInt() == mmsi)
                    return report;
            }
            return QJsonObject();
        };
        const auto arrived = [&] {
            return std::all_of(positions.begin(), positions.end(),
                               [&](const Report &p) { return !ais(p.type, p.mmsi).isEmpty(); })
                && !ais(5, 710000101).isEmpty();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(arrived(), gpsd.errors().constData(), kTimeoutMs);
        gpsd.stop();
        // Unscaled, as the watch asks, gpsd gives positions in 1/600.000 of a degree.
        for (const Report &p : positions) {
            const QJsonObject report = ais(p.type, p.mmsi);
            QCOMPARE(report.value(u"lat").toInt(), qRound(p.latitude * 600000));
            QCOMPARE(report.value(u"lon").toInt(), qRound(p.longitude * 600000));
        }
        const QJsonObject ship = ais(5, 710000101);
        QCOMPARE(ship.value(u"shipname").toString(), u"SANTOS STAR");
        QCOMPARE(ship.value(u"callsign").toString(), u"PP1234");
        QCOMPARE(ship.value(u"destination").toString(), u"BR SSZ");
    }
};

int main(int argc, char **argv)
{
    // The replay locks its virtual port's terminal in a /run/lock of this test's own.
    PrivateDev::isolateLockDirs();
    QCoreApplication app(argc, argv);
    TestReplayGpsdAis test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_replaygpsdais.moc"
