#include "replayfile.h"

#include "error.h"
#include "replay/linesplitter.h"
#include "replay/linestore.h"

#include <QFile>
#include <QFileInfo>

namespace quarvel {

namespace {

constexpr qint64 kReadPieceSize = 64 * 1024;

QString openFailureReason(const QString &path, const QFile &file)
{
    if (path.isEmpty())
        return QStringLiteral("nenhum caminho foi informado");
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("o arquivo não existe");
    if (info.isDir())
        return QStringLiteral("o caminho é uma pasta, não um arquivo");
    if (!info.isReadable())
        return QStringLiteral("sem permissão de leitura");
    return file.errorString();
}

} // namespace

LoadResult readLinesInto(QIODevice &device, LineStore &store, const QString &name)
{
    LoadResult result;
    LineSplitter splitter;
    const LineSplitter::Sink sink = [&](QByteArray &&line, LineBreak) {
        if (!store.insertFront(std::move(line))) {
            result.truncated = true;
            return false;
        }
        ++result.added;
        return true;
    };

    QByteArray piece(kReadPieceSize, Qt::Uninitialized);
    for (;;) {
        const qint64 got = device.read(piece.data(), piece.size());
        if (got < 0) {
            throw Error(ErrorCode::FileReadFailed,
                        QStringLiteral("a leitura do arquivo \"%1\" falhou depois de %2 linhas (%3).")
                            .arg(name, QString::number(result.added), device.errorString()));
        }
        if (got == 0)
            break;
        if (!splitter.feed(QByteArrayView(piece.constData(), got), sink))
            return result;
    }
    splitter.finish(sink);
    return result;
}

LoadResult loadReplayFile(const QString &path, LineStore &store)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        throw Error(ErrorCode::FileOpenFailed,
                    QStringLiteral("não foi possível abrir o arquivo \"%1\": %2.")
                        .arg(path, openFailureReason(path, file)));
    }
    return readLinesInto(file, store, path);
}

} // namespace quarvel
