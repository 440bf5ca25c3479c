// The status line cut to the terminal's width, without a terminal.

#include "app/replay/statusline.h"

#include <QTest>

using quarvel::fitStatusLine;
using quarvel::terminalColumns;

// Checks how a status line is measured in terminal columns and how it is shortened to a given
// width. Qt Test pairs each slot with the _data slot of the same name and runs it once per row, so
// QFETCH must repeat the column names and types declared there. The fit test measures its results
// with terminalColumns, which the columns test checks against fixed numbers.
class TestStatusLine : public QObject
{
    Q_OBJECT

private slots:
    void columns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("columns");
        QTest::newRow("ascii") << QStringLiteral("ciclo 2") << 7;
        QTest::newRow("separator and ellipsis, one column each") << QStringLiteral(" · …") << 4;
        QTest::newRow("precomposed accents") << QStringLiteral("época da transmissão") << 20;
        // Six UTF-16 units but five columns: e and U+0301 share one, then p, o, c and a take one
        // each.
        QTest::newRow("combining accent takes none") << QStringLiteral("e\u0301poca") << 5;
        QTest::newRow("wide characters take two") << QStringLiteral("東京 1") << 6;
        // The surrogate pair must count as one wide character, not two: 2 for the emoji, 1 for the
        // space, 1 for x.
        QTest::newRow("emoji outside the BMP takes two") << QStringLiteral("\U0001F6A2 x") << 4;
    }

    void columns()
    {
        QFETCH(QString, text);
        QFETCH(int, columns);
        QCOMPARE(terminalColumns(text), columns);
    }

    void fit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("shown");
        const QString status = QStringLiteral("linha 1.234 de 5.000 · ciclo 2 · serial /dev/pts/3 a 4800 bit/s · "
                                              "udp [::1]:10110");
        QTest::newRow("wide terminal: every field") << status << 200 << status;
        // size() counts UTF-16 units; it equals the column count because each character of status
        // is one unit and one column wide.
        QTest::newRow("exactly as wide as the line") << status << int(status.size()) << status;
        // 80 columns for a line of 81: without the udp field 66 remain, trailing separator
        // included, and the mark makes 67.
        QTest::newRow("one column short: the last field goes")
            << status << int(status.size()) - 1
            << QStringLiteral("linha 1.234 de 5.000 · ciclo 2 · serial /dev/pts/3 a 4800 bit/s · …");
        QTest::newRow("40 columns: cut after a whole field")
            << status << 40 << QStringLiteral("linha 1.234 de 5.000 · ciclo 2 · …");
        QTest::newRow("room for the first field and the mark only")
            << status << 24 << QStringLiteral("linha 1.234 de 5.000 · …");
        // The field takes 20 columns, so at 21 the separator no longer fits and the mark follows
        // the field directly; keeping the separator needs 20 + 3 + 1 = 24, the row above.
        QTest::newRow("first field whole, no room for the mark")
            << status << 21 << QStringLiteral("linha 1.234 de 5.000…");
        QTest::newRow("narrower than the first field: it is cut")
            << status << 12 << QStringLiteral("linha 1.234…");
        QTest::newRow("one column") << status << 1 << QStringLiteral("…");
        QTest::newRow("no column") << status << 0 << QString();
        const QString log = QStringLiteral("época 12 de 40 · hora do registro 12:00:01 · ciclo 3");
        QTest::newRow("accented: each letter one column") << log << 18 << QStringLiteral("época 12 de 40 · …");
        QTest::newRow("accented, cut inside the first field") << log << 6 << QStringLiteral("época…");
        QTest::newRow("combining accent stays with its letter")
            << QStringLiteral("e\u0301poca 12 · ciclo 3") << 2 << QStringLiteral("e\u0301…");
        QTest::newRow("wide characters: two columns each")
            << QStringLiteral("東京 1 · ciclo 2") << 15 << QStringLiteral("東京 1 · …");
        // The first character and the mark take 3 of the 4 columns; the second character would
        // make it 5, so one column stays unused.
        QTest::newRow("a wide character is never halved")
            << QStringLiteral("東京 1 · ciclo 2") << 4 << QStringLiteral("東…");
        QTest::newRow("emoji pair kept whole")
            << QStringLiteral("\U0001F6A2\U0001F6A2\U0001F6A2") << 5 << QStringLiteral("\U0001F6A2\U0001F6A2…");
        QTest::newRow("empty line") << QString() << 10 << QString();
    }

    void fit()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, shown);
        const QString fitted = fitStatusLine(text, width);
        QCOMPARE(fitted, shown);
        // Checks the width apart from the expected text, so a row whose shown value is itself too
        // wide fails too. max keeps the bound at zero if a row gives a negative width.
        QVERIFY(terminalColumns(fitted) <= std::max(width, 0));
    }
};

QTEST_GUILESS_MAIN(TestStatusLine)
#include "tst_statusline.moc"
