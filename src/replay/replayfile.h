#pragma once

#include "replay/linesplitter.h"
#include "replay/replaytick.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

#include <QtGlobal>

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

// Opens the file as a load does; the descriptor is the caller's to close.
int openReplayFile(const QByteArray &name, const QString &path);

// The lines of files, in the order given, read as they are taken: a pass through them
// holds a piece of a file at a time, whatever their size. Each file opens as a load
// opens it, at the start, and each pass reads it again from its first byte. A file that
// is gone or no longer regular when its turn comes is told and left out from then on; a
// file cut shorter while it is read, a read that fails, or a line too long, is told and
// the pass goes on with what can be read.
class FileStream : public LineSource
{
public:
    struct File
    {
        // The name as the file system takes it, and as the messages show it.
        QByteArray name;
        QString path;
        // Open for the whole play; -1 once the file is left out.
        int fd = -1;
    };
    using Notice = std::function<void(const QString &text)>;

    // Throws Error(FileOpenFailed) when a file cannot be opened now.
    FileStream(QList<File> files, Notice notice);
    ~FileStream() override;
    FileStream(const FileStream &) = delete;
    FileStream &operator=(const FileStream &) = delete;

    std::optional<QByteArray> next() override;
    void rewind() override;
    qint64 position() const override { return m_given; }
    std::optional<qint64> count() const override
    {
        return m_count < 0 ? std::nullopt : std::optional<qint64>(m_count);
    }
    QString failure() const override;

private:
    bool openNextFile();
    // Whether the name still names the file held, or a regular file that now takes its
    // place; a file gone or no longer regular is told and left out.
    bool stillTheFile(File &file);
    void readAhead();
    // The current file is done with for this pass.
    void closeFile();
    void drop(File &file);
    void closeAll();

    QList<File> m_files;
    Notice m_notice;
    // The next file to open, and how many of this pass's opened.
    qsizetype m_next = 0;
    qsizetype m_opened = 0;
    int m_fd = -1;
    LineSplitter m_splitter{kMaxLineLength};
    // The lines of the piece read last, not yet taken.
    QList<QByteArray> m_ahead;
    int m_fileLines = 0;
    qint64 m_fileBytes = 0;
    qint64 m_given = 0;
    // The lines of a pass, once one has ended.
    qint64 m_count = -1;
    // The last pass could open none of the files.
    bool m_noneOpened = false;
};

// What the user is told when a load of the file at path stopped at a bound; empty
// when it did not.
QString loadLimitText(const LoadResult &result, const QString &path);

// "1 linha", "2 linhas": a count of lines as a message says it.
QString linesText(int count);

} // namespace quarvel
