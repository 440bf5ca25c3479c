/*
 * Replaces stat() for the whole test program so that a chosen file is swapped or removed right
 * after it has been checked. The caller still gets the old file's details, while the path already
 * leads elsewhere. It happens once per ReplaceAfterCheck object.
 */
#include "replaceaftercheck.h"

#include <QByteArray>
#include <QFile>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Set before armed is, read after it.
QByteArray g_path;
QByteArray g_replacement;
std::atomic<bool> g_armed{false};

} // namespace

extern "C" int stat(const char *path, struct stat *info) noexcept
{
    // Follows links as stat does, without calling back into this function.
    const int result = ::fstatat(AT_FDCWD, path, info, 0);
    // The exchange lets just one caller through, even if two threads check the path together.
    if (g_armed.load(std::memory_order_acquire) && std::strcmp(path, g_path.constData()) == 0
        && g_armed.exchange(false)) {
        if (g_replacement.isEmpty())
            ::unlink(path);
        else
            std::rename(g_replacement.constData(), path);
    }
    return result;
}

namespace quarvel::test {

ReplaceAfterCheck::ReplaceAfterCheck(const QString &path, const QString &replacement)
{
    if (g_armed.load())
        throw std::logic_error("one replacement at a time");
    g_path = QFile::encodeName(path);
    g_replacement = QFile::encodeName(replacement);
    g_armed.store(true, std::memory_order_release);
}

ReplaceAfterCheck::~ReplaceAfterCheck()
{
    g_armed.store(false, std::memory_order_release);
}

} // namespace quarvel::test
