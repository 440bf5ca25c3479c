#pragma once

class QIODevice;
class QString;

namespace quarvel {

class LineStore;

struct LoadResult
{
    int added = 0;
    // The store filled up: the file had lines past the ones added, and they were left out.
    bool truncated = false;
};

// Reads every line of an open device into the store, in file order, each line going
// in at the front. Stops at the store's capacity. A read that fails part-way throws
// Error(FileReadFailed) and leaves the lines read before it in the store.
LoadResult readLinesInto(QIODevice &device, LineStore &store, const QString &name);

// Opens the file at exactly this path, reads it into the store and closes it again.
// Throws Error(FileOpenFailed) before anything changes if the file cannot be opened.
LoadResult loadReplayFile(const QString &path, LineStore &store);

} // namespace quarvel
