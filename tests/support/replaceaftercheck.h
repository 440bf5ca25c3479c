#pragma once

#include <QString>

namespace quarvel::test {

// Replaces a file by another between a program's look at it and what it does next, as
// another program may: the next stat() of path renames replacement onto path once the
// look is done, or removes path when replacement is empty. Like ReadFault, it works beneath the program's code: a test program
// built with replaceaftercheck.cpp has its own stat(), which the program's calls reach
// before the C library's; every other stat() goes straight to the system. One at a
// time, for as long as the object lives.
class ReplaceAfterCheck
{
public:
    ReplaceAfterCheck(const QString &path, const QString &replacement);
    ~ReplaceAfterCheck();
    ReplaceAfterCheck(const ReplaceAfterCheck &) = delete;
    ReplaceAfterCheck &operator=(const ReplaceAfterCheck &) = delete;
};

} // namespace quarvel::test
