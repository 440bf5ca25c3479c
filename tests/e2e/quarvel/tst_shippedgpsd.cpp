// Real software at the other end of the shipped program's port: gpsd, reading what the
// program sends of its own sample.

#include "shippedtest.h"

#include "support/gpsd.h"
#include "support/ptydevice.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <algorithm>

using namespace quarvel::test;

class TestShippedGpsd : public ShippedTest
{
    Q_OBJECT

private slots:
    // Real software at the other end: what the program sends of its own sample, gpsd
    // recognises as NMEA 0183 and turns into fixes with the sample's times and
    // positions, and into the sample's headings for its clients. What is expected comes
    // from the sample's own RMC, GGA and HDT sentences, whatever track it holds.
    void gpsdUnderstandsTheReplayedSample()
    {
        if (const QString missing = Gpsd::missing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));

        // The program's port and gpsd's are two ptys; the test passes the bytes from one
        // to the other, as a null-modem cable would.
        PtyDevice device;
        PtyDevice receiver;
        QVERIFY(QFile::setPermissions(receiver.slavePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                                | QFile::WriteGroup | QFile::ReadOther
                                                                | QFile::WriteOther)); // gpsd drops root
        qsizetype passed = 0;
        connect(&device, &PtyDevice::bytesArrived, &receiver, [&] {
            receiver.write(QByteArrayView(device.received()).sliced(passed));
            passed = device.received().size();
        });
        Gpsd gpsd;
        QVERIFY2(gpsd.start(receiver.slavePath()), gpsd.errors().constData());

        QUARVEL_LAUNCH_ON(device);
        loadAndTransfer(); // the default path: the sample shipped beside the program

        QFile file(QFileInfo(QStringLiteral(QUARVEL_BINARY)).absolutePath() + QStringLiteral("/../share/quarvel/sample.nmea"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const NmeaFixes sample = NmeaFixes::parse(file.readAll());
        QVERIFY(!sample.fixes.isEmpty() && !sample.dates.isEmpty());

        // Two fixes with their times, the first RMC's and the GGA's after it (gpsd tells
        // a fix once the next sentence's time ends it), two headings, and each report
        // true to the sample. The window sends a line a second, so each more fix the test
        // waited for would cost it seconds and check no other kind of sentence.
        const auto timedFixes = [&] {
            return std::count_if(gpsd.reports().begin(), gpsd.reports().end(), [](const QJsonObject &report) {
                return report.value(u"class").toString() == u"TPV" && report.value(u"mode").toInt() >= 2 && report.contains(u"lat")
                    && report.contains(u"time");
            });
        };
        const auto headings = [&] {
            return std::count_if(gpsd.reports().begin(), gpsd.reports().end(), [](const QJsonObject &report) {
                return report.value(u"class").toString() == u"ATT" && report.contains(u"heading");
            });
        };
        QTRY_VERIFY2_WITH_TIMEOUT(timedFixes() >= 2 && headings() >= 2, gpsd.errors().constData(), 3 * kTimeoutMs);

        bool recognised = false;
        for (const QJsonObject &report : gpsd.reports()) {
            const QString kind = report.value(u"class").toString();
            if (kind == u"DEVICE" && report.value(u"path").toString() == receiver.slavePath())
                recognised = recognised || report.value(u"driver").toString() == u"NMEA0183";
            if (kind == u"ATT" && report.contains(u"heading")) {
                QVERIFY2(sample.hasHeading(report.value(u"heading").toDouble()),
                         QJsonDocument(report).toJson(QJsonDocument::Compact).constData());
            }
            if (kind != u"TPV" || !report.contains(u"lat"))
                continue;
            const QPointF position(report.value(u"lon").toDouble(), report.value(u"lat").toDouble());
            const QDateTime time = QDateTime::fromString(report.value(u"time").toString(), Qt::ISODateWithMs);
            const QByteArray what = QJsonDocument(report).toJson(QJsonDocument::Compact);
            QVERIFY2(sample.has(position, time.isValid() ? time.time() : QTime()), what.constData());
            if (time.isValid()) {
                QCOMPARE(time.timeSpec(), Qt::UTC);
                QVERIFY2(sample.dates.contains(time.date()), what.constData());
            }
        }
        QVERIFY2(recognised, "gpsd never named the device's protocol NMEA0183");
        gpsd.stop();
    }
};

QTEST_GUILESS_MAIN(TestShippedGpsd)
#include "tst_shippedgpsd.moc"
