#include "replayfile.h"

#include "common/error.h"
#include "common/filekind.h"
#include "common/numbertext.h"
#include "common/systemerror.h"
#include "replay/linesplitter.h"
#include "replay/linestore.h"

#include <QFile>
#include <QString>

#include <utility>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarvel {

namespace {

constexpr qsizetype kReadPieceSize = 64 * 1024;
constexpr qsizetype kMebibyte = 1024 * 1024;

// Closes the file however the load ends.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor() { ::close(m_fd); }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const noexcept { return m_fd; }

private:
    int m_fd;
};

[[noreturn]] void failToOpen(const QString &path, const QString &reason)
{
    throw Error(ErrorCode::FileOpenFailed,
                QStringLiteral("não foi possível abrir o arquivo “%1”: %2.").arg(path, reason));
}

QString notRegularReason(mode_t mode)
{
    // A folder is no file at all to the user; the other kinds are files, of a kind that
    // is not read as a replay file.
    const FileKind kind = fileKindOf(mode);
    if (kind == FileKind::Directory)
        return QStringLiteral("o caminho é uma pasta, não um arquivo");
    return QStringLiteral("o caminho é %1, não um arquivo comum").arg(fileKindText(kind));
}

QString pathFailureReason(int error)
{
    if (error == ENOENT)
        return QStringLiteral("o arquivo não existe");
    return systemErrorText(error);
}

QString readFailureReason(int error)
{
    // The file is read without waiting, so a regular file whose reader would otherwise
    // wait for data answers so: a kernel file such as /proc/kmsg with nothing new in it.
    if (error == EAGAIN)
        return QStringLiteral("o arquivo não tem dados prontos para a leitura");
    return systemErrorText(error);
}

LoadResult readLines(int fd, const LineSplitter::Sink &take, const QString &path)
{
    LoadResult result;
    LineSplitter splitter(kMaxLineLength);
    const LineSplitter::Sink sink = [&](QByteArray &&line) {
        if (!take(std::move(line)))
            return false;
        ++result.added;
        return true;
    };
    const auto stopped = [&] {
        if (splitter.lineTooLong())
            result.limit = LoadLimit::LineLength;
        return result;
    };

    QByteArray piece(kReadPieceSize, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(fd, piece.data(), size_t(piece.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            throw Error(ErrorCode::FileReadFailed,
                        QStringLiteral("a leitura do arquivo “%1” falhou depois de %2: %3.")
                            .arg(path, linesText(result.added), readFailureReason(errno)));
        }
        if (got == 0)
            break;
        if (!splitter.feed(QByteArrayView(piece.constData(), qsizetype(got)), sink))
            return stopped();
    }
    if (!splitter.finish(sink))
        return stopped();
    return result;
}

} // namespace

LoadResult loadReplayFile(const QString &path, LineStore &store)
{
    // The path goes to the file system as it is: no Qt resource (":/..."), no URL.
    return loadReplayFile(QFile::encodeName(path), path, store);
}

LoadResult loadReplayFile(const QByteArray &name, const QString &path, LineStore &store)
{
    bool refused = false;
    LoadResult result = readReplayFile(name, path, [&](QByteArray &&line) {
        refused = !store.insertFront(std::move(line));
        return !refused;
    });
    // The store refuses a line for its count before its text.
    if (refused)
        result.limit = store.isFull() ? LoadLimit::LineCount : LoadLimit::TextSize;
    return result;
}

int openReplayFile(const QByteArray &name, const QString &path)
{
    if (name.isEmpty())
        failToOpen(path, QStringLiteral("nenhum caminho foi informado"));
    if (name.contains('\0'))
        failToOpen(path, pathFailureReason(ENOENT));

    // The load does not yield while it reads, so it reads only what ends soon: a
    // regular file. The kind is known before opening, so that no device is opened (an
    // open alone raises a serial port's modem lines) and no FIFO waits for a writer.
    struct stat info{};
    if (::stat(name.constData(), &info) != 0)
        failToOpen(path, pathFailureReason(errno));
    if (!S_ISREG(info.st_mode))
        failToOpen(path, notRegularReason(info.st_mode));

    // Without waiting, should the path have become a FIFO since; a regular file reads
    // the same either way.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        failToOpen(path, error == EACCES || error == EPERM ? QStringLiteral("sem permissão de leitura")
                                                           : pathFailureReason(error));
    }
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        failToOpen(path, systemErrorText(error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        failToOpen(path, notRegularReason(info.st_mode));
    }
    return fd;
}

LoadResult readReplayFile(const QByteArray &name, const QString &path, const LineSplitter::Sink &sink)
{
    const FileDescriptor file(openReplayFile(name, path));
    return readLines(file.get(), sink, path);
}


FileStream::FileStream(QList<File> files, Notice notice)
    : m_files(std::move(files))
    , m_notice(std::move(notice))
{
    // Each file opens now as a load opens it, so that one that cannot be read stops the
    // start, as a load does; it stays open for the whole play, so that a process short
    // of descriptors (a crowd of TCP clients) still reads it at each pass.
    for (File &file : m_files) {
        try {
            file.fd = openReplayFile(file.name, file.path);
        } catch (const Error &) {
            closeAll();
            throw;
        }
    }
}

FileStream::~FileStream()
{
    closeAll();
}

void FileStream::closeAll()
{
    for (File &file : m_files)
        drop(file);
}

void FileStream::drop(File &file)
{
    if (file.fd >= 0)
        ::close(file.fd);
    file.fd = -1;
}

void FileStream::closeFile()
{
    m_fd = -1;
}

std::optional<QByteArray> FileStream::next()
{
    while (m_ahead.isEmpty()) {
        if (m_fd < 0 && !openNextFile()) {
            // The pass is over: its length is known from now on.
            m_count = m_given;
            m_noneOpened = m_opened == 0 && !m_files.isEmpty();
            return std::nullopt;
        }
        readAhead();
    }
    ++m_given;
    return m_ahead.takeFirst();
}

void FileStream::rewind()
{
    closeFile();
    m_ahead.clear();
    m_next = 0;
    m_given = 0;
    m_opened = 0;
}

QString FileStream::failure() const
{
    return m_noneOpened ? QStringLiteral("Nenhum dos arquivos pode mais ser lido.") : QString();
}

bool FileStream::openNextFile()
{
    while (m_next < m_files.size()) {
        File &file = m_files[m_next++];
        if (file.fd < 0 || !stillTheFile(file))
            continue;
        if (::lseek(file.fd, 0, SEEK_SET) != 0) {
            m_notice(QStringLiteral("O arquivo “%1” não pode mais ser lido (%2): ele fica de fora da reprodução.")
                         .arg(file.path, systemErrorText(errno)));
            drop(file);
            continue;
        }
        m_fd = file.fd;
        ++m_opened;
        m_splitter = LineSplitter(kMaxLineLength);
        m_fileLines = 0;
        m_fileBytes = 0;
        return true;
    }
    return false;
}

bool FileStream::stillTheFile(File &file)
{
    struct stat held{};
    struct stat named{};
    if (::fstat(file.fd, &held) != 0) {
        m_notice(QStringLiteral("O arquivo “%1” não pode mais ser lido (%2): ele fica de fora da reprodução.")
                     .arg(file.path, systemErrorText(errno)));
        drop(file);
        return false;
    }
    QString gone;
    if (::stat(file.name.constData(), &named) != 0)
        gone = pathFailureReason(errno);
    else if (!S_ISREG(named.st_mode))
        gone = notRegularReason(named.st_mode);
    if (!gone.isEmpty()) {
        m_notice(QStringLiteral("O arquivo “%1” não pode mais ser lido (%2): ele fica de fora da reprodução.")
                     .arg(file.path, gone));
        drop(file);
        return false;
    }
    if (named.st_dev == held.st_dev && named.st_ino == held.st_ino)
        return true;
    // Another file has taken the name, as a log rotated or saved anew: that one plays.
    drop(file);
    try {
        file.fd = openReplayFile(file.name, file.path);
    } catch (const Error &error) {
        m_notice(QStringLiteral("%1 Ele fica de fora da reprodução.").arg(userMessage(error, MessageForm::Sentence)));
        return false;
    }
    return true;
}

void FileStream::readAhead()
{
    const File &file = m_files.at(m_next - 1);
    const LineSplitter::Sink sink = [this](QByteArray &&line) {
        m_ahead.append(std::move(line));
        ++m_fileLines;
        return true;
    };
    QByteArray piece(kReadPieceSize, Qt::Uninitialized);
    ssize_t got = -1;
    do
        got = ::read(m_fd, piece.data(), size_t(piece.size()));
    while (got < 0 && errno == EINTR);
    if (got < 0) {
        m_notice(QStringLiteral("A leitura do arquivo “%1” falhou depois de %2: %3. O restante dele fica de fora "
                                "desta passagem.")
                     .arg(file.path, linesText(m_fileLines), readFailureReason(errno)));
        closeFile();
        return;
    }
    if (got > 0) {
        m_fileBytes += got;
        if (m_splitter.feed(QByteArrayView(piece.constData(), qsizetype(got)), sink))
            return;
    } else if (m_splitter.finish(sink)) {
        // A file cut shorter while it was read ends where it now ends.
        struct stat info{};
        if (::fstat(m_fd, &info) == 0 && info.st_size < m_fileBytes)
            m_notice(QStringLiteral("O arquivo “%1” ficou menor enquanto era lido.").arg(file.path));
        closeFile();
        return;
    }
    if (m_splitter.lineTooLong() && m_count < 0) {
        m_notice(loadLimitText(LoadResult{m_fileLines, LoadLimit::LineLength}, file.path));
    }
    closeFile();
}

QString linesText(int count)
{
    return count == 1 ? QStringLiteral("1 linha") : QStringLiteral("%1 linhas").arg(countText(count));
}

QString loadLimitText(const LoadResult &result, const QString &path)
{
    const QString loaded = result.added == 0
        ? QStringLiteral("nenhuma linha dele foi carregada.")
        : QStringLiteral("%1 %2 dele, e o restante do arquivo foi descartado.")
              .arg(result.added == 1 ? QStringLiteral("foi carregada") : QStringLiteral("foram carregadas"),
                   linesText(result.added));
    switch (result.limit) {
    case LoadLimit::None:
        break;
    case LoadLimit::LineCount:
        if (result.added == 0) {
            return QStringLiteral("A memória de linhas já está cheia (%1): nenhuma linha de “%2” foi carregada.")
                .arg(linesText(LineStore::kCapacity), path);
        }
        return QStringLiteral("O arquivo “%1” passa do limite de %2 na memória: %3")
            .arg(path, linesText(LineStore::kCapacity), loaded);
    case LoadLimit::TextSize:
        if (result.added == 0) {
            return QStringLiteral("A memória de linhas não tem espaço para mais texto (o limite é de %1 MiB): "
                                  "nenhuma linha de “%2” foi carregada.")
                .arg(QString::number(LineStore::kTextCapacity / kMebibyte), path);
        }
        return QStringLiteral("O arquivo “%1” passa do limite de %2 MiB de texto na memória: %3")
            .arg(path, QString::number(LineStore::kTextCapacity / kMebibyte), loaded);
    case LoadLimit::LineLength:
        return QStringLiteral("A linha %1 do arquivo “%2” passa do limite de %3 KiB (%4 bytes) por linha: %5")
            .arg(countText(result.added + 1), path, QString::number(kMaxLineLength / 1024),
                 countText(kMaxLineLength), loaded);
    }
    return QString();
}

} // namespace quarvel
