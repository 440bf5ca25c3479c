/*
 * Replaces read() for the whole test program and makes it fail for one chosen file beyond a set
 * offset. ReadFault's constructor records the file's identity, the offset and the error, then arms
 * the fault; its destructor disarms it. Reads that are not to fail go on to the system call.
 */
#include "readfault.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The file is known by its device and inode, so any descriptor of it fails, however
// the program opened it. Set before armed is, read after it.
dev_t g_device = 0;
ino_t g_inode = 0;
off_t g_failAfter = 0;
int g_error = EIO;
std::atomic<bool> g_armed{false};

} // namespace

extern "C" ssize_t read(int fd, void *buffer, size_t count)
{
    if (g_armed.load(std::memory_order_acquire)) {
        struct stat info{};
        if (::fstat(fd, &info) == 0 && info.st_dev == g_device && info.st_ino == g_inode) {
            const off_t at = ::lseek(fd, 0, SEEK_CUR);
            // A descriptor whose position cannot be told fails as well.
            if (at < 0 || at >= g_failAfter) {
                if (g_error == EINTR)
                    g_armed.store(false, std::memory_order_release);
                errno = g_error;
                return -1;
            }
            // Stops a read at the limit: with failAfter 100 and position 60, a request for 4096
            // bytes is cut to 40, and the next read, at 100, fails.
            count = std::min<size_t>(count, size_t(g_failAfter - at));
        }
    }
    return ::syscall(SYS_read, fd, buffer, count);
}

namespace quarvel::test {

ReadFault::ReadFault(const QString &path, qint64 failAfter, int error)
{
    struct stat info{};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        throw std::runtime_error("no file to make a read fault in");
    if (g_armed.load())
        throw std::logic_error("one read fault at a time");
    g_device = info.st_dev;
    g_inode = info.st_ino;
    g_failAfter = off_t(failAfter);
    g_error = error;
    g_armed.store(true, std::memory_order_release);
}

ReadFault::~ReadFault()
{
    g_armed.store(false, std::memory_order_release);
}

} // namespace quarvel::test
