#pragma once

#include "replay/linesplitter.h"

#include <QtGlobal>

class QByteArray;
class QString;

namespace quarvel {

class LineStore;

// No line of a replay file is longer than this (its break not counted); a line is a
// sentence of a few dozen bytes, and a file without breaks must not be read whole.
constexpr qsizetype kMaxLineLength = 64 * 1024;

// The bound a load stopped at. The lines before it are in the store; the rest of the
// file was left out.
enum class LoadLimit {
    None,
    LineCount, // the store holds LineStore::kCapacity lines
    TextSize, // the next line would take the store's text past LineStore::kTextCapacity
    LineLength, // the next line is longer than kMaxLineLength
};

struct LoadResult
{
    int added = 0;
    LoadLimit limit = LoadLimit::None;
};

// Opens the file at exactly this path in the file system, reads its lines into the
// store in file order, each line going in at the front, and closes it again. Only a
// regular file is read: a directory, a FIFO, a device or a socket throws
// Error(FileOpenFailed) at once, without waiting for a writer or opening a device;
// so does a file that cannot be opened, before anything changes. A read that fails
// part-way throws Error(FileReadFailed) and leaves the lines read before it in the
// store. The load stops at the store's bounds and at a line that is too long.
LoadResult loadReplayFile(const QString &path, LineStore &store);
// The same for the file whose name is exactly these bytes, which need not be UTF-8 (a
// name from the command line); path is how the messages show it.
LoadResult loadReplayFile(const QByteArray &name, const QString &path, LineStore &store);

// Opens the file as a load does and hands each of its lines to sink, in file order, as
// it reads them: a file of any length is read without being held. added counts the
// lines the sink took; the read stops at a line that is too long (limit LineLength) and
// where the sink returns false.
LoadResult readReplayFile(const QByteArray &name, const QString &path, const LineSplitter::Sink &sink);

// What the user is told when a load of the file at path stopped at a bound; empty
// when it did not.
QString loadLimitText(const LoadResult &result, const QString &path);

// "1 linha", "2 linhas": a count of lines as a message says it.
QString linesText(int count);

} // namespace quarvel
