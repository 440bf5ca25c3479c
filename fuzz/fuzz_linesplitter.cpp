// Cutting a replay file into lines: whatever the bytes and however they arrive in
// pieces, the lines hold no break, the same lines come out, and the lines joined with
// their breaks give the input back. Under a bound on the line length, no line passes
// it, and the splitting stops exactly before the first line that would.

#include "replay/linesplitter.h"

#include <QList>

#include <cstdint>
#include <cstdlib>

using quarvel::bytesOf;
using quarvel::LineBreak;
using quarvel::LineSplitter;

namespace {

struct Result
{
    QList<QByteArray> lines;
    QByteArray joined;
    bool tooLong = false;
};

Result split(QByteArrayView input, qsizetype pieceSize, qsizetype bound)
{
    Result result;
    LineSplitter splitter(bound);
    bool sawNone = false;
    const LineSplitter::Sink sink = [&](QByteArray &&line, LineBreak lineBreak) {
        if (line.contains('\r') || line.contains('\n') || sawNone || line.size() > bound)
            std::abort(); // a break inside a line, a line after the unbroken last one, or past the bound
        sawNone = lineBreak == LineBreak::None;
        result.joined.append(line).append(bytesOf(lineBreak));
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
    if (whole.lines != pieces.lines || whole.joined != pieces.joined || whole.tooLong != pieces.tooLong)
        std::abort();
    if (!input.startsWith(whole.joined))
        std::abort();
    if (whole.tooLong != (whole.joined.size() < input.size()))
        std::abort(); // stopped without cause, or left input unsplit
    if (whole.tooLong && lineLengthAt(input, whole.joined.size()) <= bound)
        std::abort(); // stopped before a line that fits
    return 0;
}
