// Cutting a replay file into lines: whatever the bytes and however they arrive in
// pieces, the lines hold no break, the same lines come out, and each line stands in
// the input where the one before it and its break ended. Under a bound on the line
// length, no line passes it, and the splitting stops exactly before the first line
// that would.

#include "replay/linesplitter.h"

#include <QList>

#include <cstdint>
#include <cstdlib>

using quarvel::LineSplitter;

namespace {

struct Result
{
    QList<QByteArray> lines;
    bool tooLong = false;
};

Result split(QByteArrayView input, qsizetype pieceSize, qsizetype bound)
{
    Result result;
    LineSplitter splitter(bound);
    const LineSplitter::Sink sink = [&](QByteArray &&line) {
        if (line.contains('\r') || line.contains('\n') || line.size() > bound)
            std::abort(); // a break inside a line, or past the bound
        result.lines.append(std::move(line));
        return true;
    };
    bool going = true;
    for (qsizetype at = 0; going && at < input.size(); at += pieceSize)
        going = splitter.feed(input.sliced(at, qMin(pieceSize, input.size() - at)), sink);
    if (going)
        splitter.finish(sink);
    result.tooLong = splitter.lineTooLong();
    return result;
}

// How much of the input the lines cover, each followed by its break (CR LF, LF or a
// lone CR) or, the last one only, by the end of the input.
qsizetype covered(QByteArrayView input, const QList<QByteArray> &lines)
{
    qsizetype at = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!input.sliced(at).startsWith(lines[i]))
            std::abort(); // a line changed, or not where the one before it ended
        at += lines[i].size();
        if (at == input.size()) {
            if (i + 1 < lines.size() || lines[i].isEmpty())
                std::abort(); // a line after the unbroken last one, or an empty line after the last break
            break;
        }
        if (input[at] == '\r' && at + 1 < input.size() && input[at + 1] == '\n')
            at += 2;
        else if (input[at] == '\r' || input[at] == '\n')
            ++at;
        else
            std::abort(); // a line cut where no break is
    }
    return at;
}

// The length of the line that starts at from, its break not counted.
qsizetype lineLengthAt(QByteArrayView input, qsizetype from)
{
    qsizetype end = from;
    while (end < input.size() && input[end] != '\r' && input[end] != '\n')
        ++end;
    return end - from;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const qsizetype pieceSize = data[0] % 16 + 1;
    // Half the inputs run without a bound, the others with a bound of 0 to 126 bytes.
    const qsizetype bound = data[1] & 0x80 ? LineSplitter::kNoBound : qsizetype(data[1] % 127);
    const QByteArrayView input(reinterpret_cast<const char *>(data) + 2, qsizetype(size - 2));

    const Result whole = split(input, qMax<qsizetype>(input.size(), 1), bound);
    const Result pieces = split(input, pieceSize, bound);
    if (whole.lines != pieces.lines || whole.tooLong != pieces.tooLong)
        std::abort();
    const qsizetype splitUpTo = covered(input, whole.lines);
    if (whole.tooLong != (splitUpTo < input.size()))
        std::abort(); // stopped without cause, or left input unsplit
    if (whole.tooLong && lineLengthAt(input, splitUpTo) <= bound)
        std::abort(); // stopped before a line that fits
    return 0;
}
