// Text from outside as the eye gets it: names for what would hide, reorder or break the
// text, and a limit that cuts only between whole characters and whole names.

#include "common/showntext.h"

#include <QObject>
#include <QTest>

#include <limits>

using quarvel::appendShown;
using quarvel::shownText;

namespace {

constexpr qsizetype kNoLimit = std::numeric_limits<qsizetype>::max();

} // namespace

class TestShownText : public QObject
{
    Q_OBJECT

private slots:
    // What fits within the limit shows, names included, whole; what does not ends in "…".
    void aNameFitsWholeOrNotAtAll_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("limit");
        QTest::addColumn<QString>("shown");
        const QString tag = QString::fromUcs4(U"\U000E0001");
        QTest::newRow("an abbreviation exactly at the limit") << QStringLiteral("\x1b") << qsizetype(5) << "<ESC>";
        QTest::newRow("an abbreviation one past the limit") << QStringLiteral("\x1b") << qsizetype(4) << "…";
        QTest::newRow("a code point exactly at the limit") << tag << qsizetype(9) << "<U+E0001>";
        QTest::newRow("a code point one past the limit") << tag << qsizetype(8) << "…";
        QTest::newRow("a short code point, padded with zeros") << QString(QChar(0x0600)) << kNoLimit << "<U+0600>";
        QTest::newRow("plain text after a name, exactly at the limit")
            << QStringLiteral("\x1b" "abc") << qsizetype(8) << "<ESC>abc";
        QTest::newRow("plain text after a name, cut at the limit")
            << QStringLiteral("\x1b" "abcdef") << qsizetype(7) << "<ESC>ab…";
    }
    void aNameFitsWholeOrNotAtAll()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, limit);
        QFETCH(QString, shown);
        QCOMPARE(shownText(text, limit), shown);
    }

    // A view that ends between the halves of a pair is read no further than its end.
    void aViewCutInsideAPairIsReadToItsEndOnly()
    {
        const QString text = QStringLiteral("a") + QString::fromUcs4(U"\U000E0001");
        QString shown;
        QVERIFY(appendShown(shown, QStringView(text).first(2), kNoLimit));
        QCOMPARE(shown, text.first(2));
    }
};

QTEST_GUILESS_MAIN(TestShownText)
#include "tst_showntext.moc"
