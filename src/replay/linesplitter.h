#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

namespace quarvel {

// How a line ended in the file.
enum class LineBreak { None, Lf, Cr, CrLf };

// The bytes of a break, as they stood in the file.
constexpr QByteArrayView bytesOf(LineBreak lineBreak)
{
    switch (lineBreak) {
    case LineBreak::Lf: return QByteArrayView("\n", 1);
    case LineBreak::Cr: return QByteArrayView("\r", 1);
    case LineBreak::CrLf: return QByteArrayView("\r\n", 2);
    case LineBreak::None: break;
    }
    return QByteArrayView();
}

// Cuts a stream of bytes into lines. CR LF, LF and a lone CR each end a line; a
// break at the very end adds no empty line. Bytes are never changed, so joining the
// lines with their breaks gives the input back. The stream may arrive in pieces of
// any size: a CR at the end of one piece and an LF at the start of the next are one
// break.
class LineSplitter
{
public:
    // Receives each finished line; returns false to stop the splitting.
    using Sink = std::function<bool(QByteArray &&line, LineBreak lineBreak)>;

    // Returns false when the sink asked to stop.
    bool feed(QByteArrayView piece, const Sink &sink);
    // Hands over a last line that had no break after it.
    bool finish(const Sink &sink);

private:
    bool emitLine(QByteArrayView tail, LineBreak lineBreak, const Sink &sink);

    QByteArray m_pending;
    bool m_pendingCr = false;
};

} // namespace quarvel
