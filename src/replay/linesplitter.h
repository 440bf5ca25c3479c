#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <limits>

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
//
// A line longer than the bound (its break not counted) stops the splitting before
// that line, so what is held back for an unfinished line never grows past the bound
// and one piece, whatever the stream.
class LineSplitter
{
public:
    static constexpr qsizetype kNoBound = std::numeric_limits<qsizetype>::max();

    // Receives each finished line; returns false to stop the splitting.
    using Sink = std::function<bool(QByteArray &&line, LineBreak lineBreak)>;

    explicit LineSplitter(qsizetype maxLineLength = kNoBound)
        : m_maxLineLength(maxLineLength)
    {
    }

    // Returns false once the splitting has stopped: the sink asked to, or a line
    // passed the bound.
    bool feed(QByteArrayView piece, const Sink &sink);
    // Hands over a last line that had no break after it.
    bool finish(const Sink &sink);

    // The splitting stopped at a line longer than the bound; that line was not handed over.
    bool lineTooLong() const noexcept { return m_lineTooLong; }

private:
    bool fits(qsizetype length);
    bool emitLine(QByteArrayView tail, LineBreak lineBreak, const Sink &sink);

    qsizetype m_maxLineLength;
    QByteArray m_pending;
    bool m_pendingCr = false;
    bool m_lineTooLong = false;
};

} // namespace quarvel
