// Cutting a replay file into lines: whatever the bytes and however they arrive in
// pieces, the lines hold no break, the same lines come out, and the lines joined with
// their breaks give the input back.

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
};

Result split(QByteArrayView input, qsizetype pieceSize)
{
    Result result;
    LineSplitter splitter;
    bool sawNone = false;
    const LineSplitter::Sink sink = [&](QByteArray &&line, LineBreak lineBreak) {
        if (line.contains('\r') || line.contains('\n') || sawNone)
            std::abort(); // a break inside a line, or a line after the unbroken last one
        sawNone = lineBreak == LineBreak::None;
        result.joined.append(line).append(bytesOf(lineBreak));
        result.lines.append(std::move(line));
        return true;
    };
    for (qsizetype at = 0; at < input.size(); at += pieceSize)
        splitter.feed(input.sliced(at, qMin(pieceSize, input.size() - at)), sink);
    splitter.finish(sink);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype pieceSize = data[0] % 16 + 1;
    const QByteArrayView input(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));

    const Result whole = split(input, qMax<qsizetype>(input.size(), 1));
    const Result pieces = split(input, pieceSize);
    if (whole.joined != input || pieces.joined != input || whole.lines != pieces.lines)
        std::abort();
    return 0;
}
