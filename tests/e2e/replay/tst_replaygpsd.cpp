// gpsd, the real one, reading quarvel-replay's virtual port while the program plays a
// receiver's log by the log's own clock (-t), with the log's times and at the present.

#include "support/gpsd.h"
#include "support/nmea.h"
#include "support/privatedev.h"
#include "support/replaycli.h"
#include "support/replayprocess.h"
#include "support/timeout.h"
#include "support/wirelines.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace quarvel::test;

class TestReplayGpsd : public QObject
{
    Q_OBJECT

    ReplayFiles m_files;

private slots:
    void initTestCase() { QVERIFY(m_files.isValid()); }

    // gpsd reading a 1 Hz log of five sentences a fix, its times to the hundredth, paced
    // by the log: each fix a second after the one before; with --now, of the moment it
    // leaves.
    void gpsdFollowsTheLogsClock_data()
    {
        QTest::addColumn<bool>("now");
        QTest::addColumn<QString>("rate");
        QTest::newRow("the log's times, twice as fast") << false << "2";
        QTest::newRow("the present, four times as fast") << true << "4";
    }

    void gpsdFollowsTheLogsClock()
    {
        QFETCH(bool, now);
        QFETCH(QString, rate);
        if (const QString why = Gpsd::missing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QList<QByteArray> lines;
        for (int second = 0; second < 30; ++second)
            lines += fix(QByteArray::number(120000 + second) + ".00", "010320");
        const QString log = m_files.writeLines(QStringLiteral("gpsd.nmea"), lines);
        const QString link = m_files.filePath(QStringLiteral("gpsd-link"));
        Replay replay;
        const QDateTime started = QDateTime::currentDateTimeUtc();
        replay.start(QStringList{QStringLiteral("-t"), QStringLiteral("-r"), rate, QStringLiteral("--pty"), link, log}
                     + (now ? QStringList{QStringLiteral("--now")} : QStringList()));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).isSymLink(), kTimeoutMs);
        Gpsd gpsd;
        QVERIFY2(gpsd.start(link), gpsd.errors().constData());

        // Each TPV with a time, and when it came.
        QList<std::pair<QDateTime, QDateTime>> fixes;
        qsizetype seen = 0;
        const auto collect = [&] {
            for (; seen < gpsd.reports().size(); ++seen) {
                const QJsonObject &report = gpsd.reports()[seen];
                if (report.value(u"class").toString() == u"TPV" && report.value(u"mode").toInt() >= 2
                    && report.contains(u"time"))
                    fixes.append({QDateTime::fromString(report.value(u"time").toString(), Qt::ISODateWithMs),
                                  QDateTime::currentDateTimeUtc()});
            }
            return fixes.size();
        };
        // gpsd learns which sentence ends a fix from the first one, reporting it once a
        // sentence; from then on, once a fix.
        const auto settled = [&] {
            collect();
            qsizetype first = 0;
            while (first < fixes.size() && fixes[first].first == fixes.first().first)
                ++first;
            return fixes.size() - first;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(settled() >= 5, gpsd.errors().constData(), 60000);
        gpsd.stop();
        while (fixes.size() > 1 && fixes[1].first == fixes[0].first)
            fixes.removeFirst();
        // By the log's times, each fix a second after the one before. With --now, each fix
        // of the moment it left, to the second: not before the test started the replay (its
        // second, floored), not after gpsd told the test of it, never a step back.
        const QDateTime earliest = started.addMSecs(-started.time().msec());
        for (qsizetype i = 1; i < fixes.size(); ++i) {
            const qint64 step = fixes[i - 1].first.secsTo(fixes[i].first);
            if (!now) {
                QCOMPARE(step, 1);
                continue;
            }
            QVERIFY2(step >= 0 && fixes[i].first >= earliest && fixes[i].first <= fixes[i].second,
                     qPrintable(fixes[i].first.toString(Qt::ISODateWithMs) + u' ' + started.toString(Qt::ISODateWithMs)
                                + u' ' + fixes[i].second.toString(Qt::ISODateWithMs)));
        }
    }
};

int main(int argc, char **argv)
{
    // The replay locks its virtual port's terminal in a /run/lock of this test's own.
    PrivateDev::isolateLockDirs();
    QCoreApplication app(argc, argv);
    TestReplayGpsd test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_replaygpsd.moc"
