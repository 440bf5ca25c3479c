#pragma once

#include <QString>
#include <QtGlobal>

#include <cerrno>

namespace quarvel::test {

// Makes the reads of one file fail part-way, as a failing disk or a lost network share
// does: the first failAfter bytes of the file read as they are, and any read past them
// fails with EIO. It works beneath the program's code, at the read() call itself: a
// test program built with readfault.cpp has its own read(), which the program's calls
// reach before the C library's; every other read goes straight to the system. One at a
// time, for as long as the object lives.
//
// With EINTR for error, only the first read past failAfter fails, as one interrupted by
// a signal does; the reads after it go on.
class ReadFault
{
public:
    ReadFault(const QString &path, qint64 failAfter, int error = EIO);
    ~ReadFault();
    ReadFault(const ReadFault &) = delete;
    ReadFault &operator=(const ReadFault &) = delete;
};

} // namespace quarvel::test
