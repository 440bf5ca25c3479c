#include "replay/linesplitter.h"

#include <QTest>

using quarvel::bytesOf;
using quarvel::LineBreak;
using quarvel::LineSplitter;

namespace {

struct Split
{
    QList<QByteArray> lines;
    QByteArray rejoined;
};

// Feeds the input in pieces of pieceSize bytes (0: all at once).
Split split(const QByteArray &input, qsizetype pieceSize)
{
    Split result;
    LineSplitter splitter;
    const LineSplitter::Sink sink = [&](QByteArray &&line, LineBreak lineBreak) {
        result.rejoined.append(line).append(bytesOf(lineBreak));
        result.lines.append(std::move(line));
        return true;
    };
    const qsizetype step = pieceSize > 0 ? pieceSize : qMax<qsizetype>(input.size(), 1);
    for (qsizetype at = 0; at < input.size(); at += step)
        splitter.feed(QByteArrayView(input).sliced(at, qMin(step, input.size() - at)), sink);
    splitter.finish(sink);
    return result;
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
        QTest::newRow("empty lines inside") << QByteArray("A\n\n\r\n\rB\n") << Lines{"A", "", "", "", "B"};
        QTest::newRow("LF CR is two breaks") << QByteArray("A\n\rB") << Lines{"A", "", "B"};
        QTest::newRow("only a break") << QByteArray("\r\n") << Lines{""};
        QTest::newRow("empty input") << QByteArray() << Lines{};
        QTest::newRow("NUL and high bytes kept")
            << QByteArray("\x00$GP\xff\x80\xe9\n\x7f\x00", 10) << Lines{QByteArray("\x00$GP\xff\x80\xe9", 7),
                                                                      QByteArray("\x7f\x00", 2)};
    }

    // Any way the bytes are cut into pieces gives the same lines, and the lines with
    // their breaks give the input back.
    void splitsLines()
    {
        QFETCH(QByteArray, input);
        QFETCH(QList<QByteArray>, expected);

        for (qsizetype pieceSize : {0, 1, 2, 3, 5}) {
            const Split result = split(input, pieceSize);
            QCOMPARE(result.lines, expected);
            QCOMPARE(result.rejoined, input);
        }
    }

    void stopsWhenTheSinkSaysSo()
    {
        LineSplitter splitter;
        QList<QByteArray> taken;
        const LineSplitter::Sink sink = [&](QByteArray &&line, LineBreak) {
            taken.append(line);
            return taken.size() < 2;
        };
        QVERIFY(!splitter.feed("A\nB\nC\nD\n", sink));
        QCOMPARE(taken, (QList<QByteArray>{"A", "B"}));
    }
};

QTEST_GUILESS_MAIN(TestLineSplitter)
#include "tst_linesplitter.moc"
