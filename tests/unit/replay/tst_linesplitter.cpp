/*
 * Checks how LineSplitter cuts a byte stream into lines, whatever the breaks and however the bytes
 * arrive. Most tests go through the split() helper, which passes the input to feed() piece by
 * piece, then calls finish(), and gathers in a Split the lines the sink took and how the calls
 * answered. The tables pair an input with the lines expected from it. Two things can end a run
 * early, the sink answering false or a line over the bound, and lineTooLong() on the splitter
 * tells them apart.
 */
#include "replay/linesplitter.h"

#include <QTest>

using quarvel::LineSplitter;

namespace {

struct Split
{
    QList<QByteArray> lines;
    // A call returned false.
    bool stopped = false;
    // A call returned true although the splitting had stopped at a line too long.
    bool stoppedLate = false;
};

// Feeds the input in pieces of pieceSize bytes (0: all at once) and finishes, as a load
// does: up to the first call that returns false. The sink asks to stop at its
// take-th line (0: never).
Split split(const QByteArray &input, qsizetype pieceSize, LineSplitter &splitter, int take = 0)
{
    Split result;
    const LineSplitter::Sink sink = [&](QByteArray &&line) {
        result.lines.append(std::move(line));
        // Counted after the append, so the line at which the sink says stop is kept: with take 2,
        // the second line is in the result and the answer is false.
        return take == 0 || result.lines.size() < take;
    };
    // The step is at least 1 even for an empty input, for which the loop doesn't run and only
    // finish() is called.
    const qsizetype step = pieceSize > 0 ? pieceSize : qMax<qsizetype>(input.size(), 1);
    bool going = true;
    for (qsizetype at = 0; going && at < input.size(); at += step) {
        // The last piece may be shorter: 5 bytes in steps of 2 go in as 2, 2 and 1.
        going = splitter.feed(QByteArrayView(input).sliced(at, qMin(step, input.size() - at)), sink);
        // Gathered with |= so that one late answer still shows after a later call returns false.
        result.stoppedLate |= going && splitter.lineTooLong();
    }
    // Only finish() can tell that a last line without a break is complete, so its answer counts
    // like that of feed().
    if (going) {
        going = splitter.finish(sink);
        result.stoppedLate |= going && splitter.lineTooLong();
    }
    result.stopped = !going;
    return result;
}

QList<QByteArray> split(const QByteArray &input, qsizetype pieceSize)
{
    LineSplitter splitter;
    return split(input, pieceSize, splitter).lines;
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
        // After A's own LF come an LF, a CR LF and a lone CR, each ending an empty line: three in
        // all.
        QTest::newRow("empty lines inside") << QByteArray("A\n\n\r\n\rB\n") << Lines{"A", "", "", "", "B"};
        QTest::newRow("LF CR is two breaks") << QByteArray("A\n\rB") << Lines{"A", "", "B"};
        QTest::newRow("only a break") << QByteArray("\r\n") << Lines{""};
        QTest::newRow("empty input") << QByteArray() << Lines{};
        // The lengths are given because a QByteArray made from a bare literal would end at the
        // first NUL, here before any byte.
        QTest::newRow("NUL and high bytes kept")
            << QByteArray("\x00$GP\xff\x80\xe9\n\x7f\x00", 10) << Lines{QByteArray("\x00$GP\xff\x80\xe9", 7),
                                                                      QByteArray("\x7f\x00", 2)};
    }

    // Any way the bytes are cut into pieces gives the same lines.
    void splitsLines()
    {
        QFETCH(QByteArray, input);
        QFETCH(QList<QByteArray>, expected);

        // Size 1 parts every CR from its LF, while 0 leaves each pair whole.
        for (qsizetype pieceSize : {0, 1, 2, 3, 5})
            QCOMPARE(split(input, pieceSize), expected);
    }

    // An empty piece, even between the CR and the LF of a break, changes nothing.
    void anEmptyPieceChangesNothing()
    {
        LineSplitter splitter;
        QList<QByteArray> lines;
        const LineSplitter::Sink sink = [&](QByteArray &&line) {
            lines.append(line);
            return true;
        };
        QVERIFY(splitter.feed("A\r", sink));
        QVERIFY(splitter.feed({}, sink));
        // This LF still belongs to the CR two calls earlier. Taken as a break of its own, it would
        // add an empty line between A and B.
        QVERIFY(splitter.feed("\nB", sink));
        QVERIFY(splitter.finish(sink));
        // The parentheses keep the comma inside the braces from splitting the macro's arguments.
        QCOMPARE(lines, (QList<QByteArray>{"A", "B"}));
    }

    // The line at which the sink asks to stop is the last one handed over, and the call
    // that handed it says the splitting has stopped, wherever the line ended.
    void stopsWhenTheSinkSaysSo_data()
    {
        using Lines = QList<QByteArray>;
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<qsizetype>("pieceSize");
        QTest::addColumn<Lines>("expected");

        QTest::newRow("at an LF") << QByteArray("A\nB\nC\nD\n") << qsizetype(0) << Lines{"A", "B"};
        QTest::newRow("at a CR LF") << QByteArray("A\r\nB\r\nC\r\n") << qsizetype(0) << Lines{"A", "B"};
        QTest::newRow("at a lone CR") << QByteArray("A\rB\rC\r") << qsizetype(0) << Lines{"A", "B"};
        // The pieces are "A\n", "B\r", "\nC", "\nD" and "\n", so the break after B is cut in two.
        QTest::newRow("at a CR LF cut between pieces") << QByteArray("A\nB\r\nC\nD\n") << qsizetype(2) << Lines{"A", "B"};
        QTest::newRow("at a CR that ended a piece") << QByteArray("A\rB\rC\n") << qsizetype(2) << Lines{"A", "B"};
        // B has no break, so the stop has to come from finish().
        QTest::newRow("at a last line without a break") << QByteArray("A\nB") << qsizetype(0) << Lines{"A", "B"};
        QTest::newRow("at a last line after a CR at the end") << QByteArray("A\nB\r") << qsizetype(0) << Lines{"A", "B"};
    }

    void stopsWhenTheSinkSaysSo()
    {
        QFETCH(QByteArray, input);
        QFETCH(qsizetype, pieceSize);
        QFETCH(QList<QByteArray>, expected);
        LineSplitter splitter;
        const Split result = split(input, pieceSize, splitter, 2);
        QCOMPARE(result.lines, expected);
        QVERIFY(result.stopped);
        // A stop the sink asked for must not pass for a line too long.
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

        QTest::newRow("lines at the bound") << QByteArray("abc\nxyz") << qsizetype(3) << Lines{"abc", "xyz"} << false;
        QTest::newRow("breaks are not counted")
            << QByteArray("abc\r\nxyz\rdef\n") << qsizetype(3) << Lines{"abc", "xyz", "def"} << false;
        // The four bytes of "abcd" exceed 3, and "x" is not handed over either, though it would
        // fit.
        QTest::newRow("a line past the bound") << QByteArray("ab\nabcd\nx\n") << qsizetype(3) << Lines{"ab"} << true;
        QTest::newRow("past the bound before a CR")
            << QByteArray("ab\nabcd\r\nx\n") << qsizetype(3) << Lines{"ab"} << true;
        QTest::newRow("a last line past the bound")
            << QByteArray("ab\nabcd") << qsizetype(3) << Lines{"ab"} << true;
        QTest::newRow("a last line past the bound before a CR at the end")
            << QByteArray("ab\nabcd\r") << qsizetype(3) << Lines{"ab"} << true;
        QTest::newRow("the first line past the bound") << QByteArray("abcd\n") << qsizetype(3) << Lines{} << true;
        // LF, CR LF and CR end three lines of length 0, which a bound of 0 still allows.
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
            // A new splitter for each size, since one that has stopped takes nothing more.
            LineSplitter splitter(bound);
            const Split result = split(input, pieceSize, splitter);
            QCOMPARE(result.lines, expected);
            QCOMPARE(splitter.lineTooLong(), tooLong);
            // The sink never asks to stop here, so a false answer can only come from the bound.
            QCOMPARE(result.stopped, tooLong);
            QVERIFY(!result.stoppedLate);
            // Once stopped, it stays stopped.
            if (tooLong) {
                // These sinks would accept any line, so the refusal is the splitter's own.
                QVERIFY(!splitter.feed("more\n", [](QByteArray &&) { return true; }));
                QVERIFY(!splitter.finish([](QByteArray &&) { return true; }));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestLineSplitter)
#include "tst_linesplitter.moc"
