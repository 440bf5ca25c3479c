/*
 * Feeds bytes to a LineSplitter and compares the lines its sink receives with the expected ones.
 * The split() helpers cut the input into pieces, feed them in order and then call finish(), which
 * closes a last line that has no break. The table tests repeat each row at several piece sizes,
 * since a cut may fall inside a line or between CR and LF. The sink's return value says whether to
 * go on, and a bound on line length can also stop the splitting.
 */
#include "replay/linesplitter.h"

#include <QTest>

using quarvel::LineSplitter;

namespace {

// Feeds the input in pieces of pieceSize bytes (0: all at once).
QList<QByteArray> split(const QByteArray &input, qsizetype pieceSize, LineSplitter &splitter)
{
    QList<QByteArray> lines;
    // This sink never asks for a stop, so only the splitter's own bound can end the lines early.
    const LineSplitter::Sink sink = [&](QByteArray &&line) {
        lines.append(std::move(line));
        return true;
    };
    const qsizetype step = pieceSize > 0 ? pieceSize : qMax<qsizetype>(input.size(), 1);
    // The result of feed() is not looked at, so pieces keep coming after a stop and the splitter
    // itself must hold back their lines. Empty input makes no feed() call; only finish() runs.
    for (qsizetype at = 0; at < input.size(); at += step)
        splitter.feed(QByteArrayView(input).sliced(at, qMin(step, input.size() - at)), sink);
    splitter.finish(sink);
    return lines;
}

// Each call has a new splitter, so nothing left from one piece size reaches the next.
QList<QByteArray> split(const QByteArray &input, qsizetype pieceSize)
{
    LineSplitter splitter;
    return split(input, pieceSize, splitter);
}

} // namespace

class TestLineSplitter : public QObject
{
    Q_OBJECT

private slots:
    void splitsLines_data()
    {
        using Lines = QList<QByteArray>;
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<Lines>("expected");

        QTest::newRow("CR LF endings") << QByteArray("A\r\nB\r\nC\r\n") << Lines{"A", "B", "C"};
        QTest::newRow("LF endings") << QByteArray("A\nB\nC\n") << Lines{"A", "B", "C"};
        QTest::newRow("lone CR endings") << QByteArray("A\rB\rC\r") << Lines{"A", "B", "C"};
        QTest::newRow("mixed endings") << QByteArray("A\r\nB\nC\rD") << Lines{"A", "B", "C", "D"};
        QTest::newRow("no break after the last line") << QByteArray("A\nB") << Lines{"A", "B"};
        // The breaks are LF, LF, CR LF, CR and LF: the first ends A, the next three each end an
        // empty line, and the last ends B.
        QTest::newRow("empty lines inside") << QByteArray("A\n\n\r\n\rB\n") << Lines{"A", "", "", "", "B"};
        QTest::newRow("LF CR is two breaks") << QByteArray("A\n\rB") << Lines{"A", "", "B"};
        QTest::newRow("only a break") << QByteArray("\r\n") << Lines{""};
        QTest::newRow("empty input") << QByteArray() << Lines{};
        // The explicit lengths are needed because a QByteArray made from a bare literal would end
        // at the first NUL.
        QTest::newRow("NUL and high bytes kept")
            << QByteArray("\x00$GP\xff\x80\xe9\n\x7f\x00", 10) << Lines{QByteArray("\x00$GP\xff\x80\xe9", 7),
                                                                      QByteArray("\x7f\x00", 2)};
    }

    // Any way the bytes are cut into pieces gives the same lines.
    void splitsLines()
    {
        QFETCH(QByteArray, input);
        QFETCH(QList<QByteArray>, expected);

        // At size 1 the CR and LF of one break arrive in separate feed() calls and must still
        // count as one.
        for (qsizetype pieceSize : {0, 1, 2, 3, 5})
            QCOMPARE(split(input, pieceSize), expected);
    }

    void stopsWhenTheSinkSaysSo()
    {
        LineSplitter splitter;
        QList<QByteArray> taken;
        const LineSplitter::Sink sink = [&](QByteArray &&line) {
            taken.append(line);
            return taken.size() < 2;
        };
        // The sink returns false on taking B, so C and D are not delivered though they are in the
        // same piece. A stop by the sink does not count as a line too long.
        QVERIFY(!splitter.feed("A\nB\nC\nD\n", sink));
        QCOMPARE(taken, (QList<QByteArray>{"A", "B"}));
        QVERIFY(!splitter.lineTooLong());
    }

    // A line longer than the bound, its break not counted, ends the splitting before it.
    void stopsBeforeALineTooLong_data()
    {
        using Lines = QList<QByteArray>;
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<qsizetype>("bound");
        QTest::addColumn<Lines>("expected");
        QTest::addColumn<bool>("tooLong");

        // The bound is cast because the column holds qsizetype and a plain 3 is an int.
        QTest::newRow("lines at the bound") << QByteArray("abc\nxyz") << qsizetype(3) << Lines{"abc", "xyz"} << false;
        QTest::newRow("breaks are not counted")
            << QByteArray("abc\r\nxyz\rdef\n") << qsizetype(3) << Lines{"abc", "xyz", "def"} << false;
        // The four bytes of "abcd" pass the bound of 3, and the short "x" after it is lost too.
        QTest::newRow("a line past the bound") << QByteArray("ab\nabcd\nx\n") << qsizetype(3) << Lines{"ab"} << true;
        QTest::newRow("past the bound before a CR")
            << QByteArray("ab\nabcd\r\nx\n") << qsizetype(3) << Lines{"ab"} << true;
        QTest::newRow("a last line past the bound")
            << QByteArray("ab\nabcd") << qsizetype(3) << Lines{"ab"} << true;
        QTest::newRow("the first line past the bound") << QByteArray("abcd\n") << qsizetype(3) << Lines{} << true;
        // LF, CR LF and CR end three lines of no bytes, which a bound of 0 still allows.
        QTest::newRow("empty lines under a bound of 0")
            << QByteArray("\n\r\n\r") << qsizetype(0) << Lines{"", "", ""} << false;
        QTest::newRow("one byte over a bound of 0") << QByteArray("\n\rx") << qsizetype(0) << Lines{"", ""} << true;
    }

    void stopsBeforeALineTooLong()
    {
        QFETCH(QByteArray, input);
        QFETCH(qsizetype, bound);
        QFETCH(QList<QByteArray>, expected);
        QFETCH(bool, tooLong);

        for (qsizetype pieceSize : {0, 1, 2, 3, 5}) {
            // A stopped splitter cannot be used again, so each piece size needs its own.
            LineSplitter splitter(bound);
            QCOMPARE(split(input, pieceSize, splitter), expected);
            QCOMPARE(splitter.lineTooLong(), tooLong);
            // Once stopped, it stays stopped.
            if (tooLong) {
                // These sinks would accept more, so the false comes from the splitter's earlier
                // stop.
                QVERIFY(!splitter.feed("more\n", [](QByteArray &&) { return true; }));
                QVERIFY(!splitter.finish([](QByteArray &&) { return true; }));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestLineSplitter)
#include "tst_linesplitter.moc"
