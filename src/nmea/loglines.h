#pragma once

#include <QByteArray>

namespace quarvel {

// The lines of a log in the order it has them, 0 the first: what the log's clock, the
// check and the time shift read. The replay's line store is one; a test's list another.
class LogLines
{
public:
    virtual ~LogLines() = default;

    virtual int count() const = 0;
    // The line at index, 0 <= index < count(), in the log's own order.
    virtual const QByteArray &line(int index) const = 0;
};

} // namespace quarvel
