// quarvel-replay --check over real logs, recorded by receivers, multiplexers and loggers in
// the field and kept by public projects: what it counts in each. Built only where the
// folder of logs is (QUARVEL_REALLOGS): they are other projects' data, not ours to ship.

#include "e2e/replay/reallogs.h"
#include "support/replayprocess.h"
#include "support/timeout.h"

#include <QRegularExpression>
#include <QTest>

using quarvel::test::kTimeoutMs;

namespace {

// A count in the summary line that starts with label, the thousands point taken out; 0
// when the summary has no such line.
int countAfter(const QString &messages, const QString &label)
{
    const QRegularExpression pattern(QRegularExpression::escape(label) + QStringLiteral("([0-9.]+)"));
    const QRegularExpressionMatch match = pattern.match(messages);
    return match.hasMatch() ? match.captured(1).remove(u'.').toInt() : 0;
}

} // namespace

class TestRealLogs : public QObject
{
    Q_OBJECT

private slots:
    void check_data()
    {
        QTest::addColumn<int>("errors");
        QTest::addColumn<int>("warnings");
        QTest::addColumn<int>("comments");
        QTest::addColumn<int>("exitCode");
        for (const quarvel::test::RealLog &log : quarvel::test::kRealLogs)
            QTest::newRow(log.path) << log.errors << log.warnings << log.comments << log.exitCode;
    }

    void check()
    {
        QFETCH(int, errors);
        QFETCH(int, warnings);
        QFETCH(int, comments);
        QFETCH(int, exitCode);
        quarvel::test::ReplayProcess replay(QStringLiteral(QUARVEL_REPLAY_BINARY));
        replay.start({QStringLiteral("--check"), quarvel::test::realLogPath(QTest::currentDataTag())});
        QTRY_VERIFY_WITH_TIMEOUT(replay.ended(), kTimeoutMs);
        const QString &messages = replay.messages();
        QCOMPARE(countAfter(messages, QStringLiteral("Linhas com erro: ")), errors);
        QCOMPARE(countAfter(messages, QStringLiteral("Avisos: ")), warnings);
        QCOMPARE(countAfter(messages, QStringLiteral("Linhas de comentário (“#”): ")), comments);
        QCOMPARE(replay.exitCode(), exitCode);
    }
};

QTEST_GUILESS_MAIN(TestRealLogs)
#include "tst_reallogs.moc"
