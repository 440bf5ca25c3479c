#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <chrono>
#include <optional>

namespace quarvel {

// The line as it leaves at wallUtc (since 1970, UTC), every time it carries set to that
// moment, each floored to its own precision, so no time is later than the line's leaving:
// the time fields of RMC, GGA, GLL, ZDA, GNS, GBS, GST and GRS, with every decimal they
// were written with, and the dates of RMC and ZDA, the sentence's checksum written anew;
// a tag block's "c:", in seconds or milliseconds as it was, with the tag block's checksum
// written anew; a logger's prefix, ISO 8601 in its own zone or Unix seconds, in its own
// form. A sentence whose checksum is wrong or missing, a time that is no time, a sentence
// whose date is no date (290299) and a maker's own sentence ($P...) are left as they
// are, as is a tag block whose checksum is wrong. Nothing when the line has no time to set.
std::optional<QByteArray> stampedLine(QByteArrayView line, std::chrono::microseconds wallUtc);

} // namespace quarvel
