#include "common/filekind.h"

#include <QString>

#include <algorithm>
#include <iterator>
#include <sys/stat.h>

namespace quarvel {

namespace {

struct KindOfMode
{
    mode_t type;
    FileKind kind;
    const char *text;
};

// Each kind with the type bits stat gives it and its words; a kind not here (one the
// system may add) is "um arquivo especial".
constexpr KindOfMode kKinds[] = {
    {S_IFREG, FileKind::Regular, "um arquivo"},
    {S_IFDIR, FileKind::Directory, "uma pasta"},
    {S_IFIFO, FileKind::Fifo, "um pipe nomeado (FIFO)"},
    {S_IFSOCK, FileKind::Socket, "um socket"},
    {S_IFCHR, FileKind::CharacterDevice, "um dispositivo de caracteres"},
    {S_IFBLK, FileKind::BlockDevice, "um dispositivo de blocos"},
    {S_IFLNK, FileKind::SymbolicLink, "um link simbólico"},
};

} // namespace

FileKind fileKindOf(mode_t mode)
{
    const auto found = std::find_if(std::begin(kKinds), std::end(kKinds),
                                    [&](const KindOfMode &k) { return k.type == (mode & S_IFMT); });
    return found == std::end(kKinds) ? FileKind::Other : found->kind;
}

QString fileKindText(FileKind kind)
{
    const auto found = std::find_if(std::begin(kKinds), std::end(kKinds),
                                    [&](const KindOfMode &k) { return k.kind == kind; });
    return found == std::end(kKinds) ? QStringLiteral("um arquivo especial") : QString::fromUtf8(found->text);
}

} // namespace quarvel
