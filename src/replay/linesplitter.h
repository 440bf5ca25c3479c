#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <limits>

namespace quarvel {

// Cuts a stream of bytes into lines. CR LF, LF and a lone CR each end a line; a
// break at the very end adds no empty line. A line is the bytes between two breaks,
// unchanged. The stream may arrive in pieces of any size: a CR at the end of one piece
// and an LF at the start of the next are one break.
//
// A line longer than the bound (its break not counted) stops the splitting before
// that line, so what is held back for an unfinished line never grows past the bound
// and one piece, whatever the stream.
class LineSplitter
{
public:
    static constexpr qsizetype kNoBound = std::numeric_limits<qsizetype>::max();

    // Receives each finished line; returns false to stop the splitting.
    using Sink = std::function<bool(QByteArray &&line)>;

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
    bool emitLine(QByteArrayView tail, const Sink &sink);

    qsizetype m_maxLineLength;
    QByteArray m_pending;
    bool m_pendingCr = false;
    bool m_lineTooLong = false;
};

} // namespace quarvel
