#pragma once

#include <QByteArray>
#include <QList>

namespace quarvel::test {

// The CR LF-ended lines of what a device received; a trailing piece without CR LF is a
// line of its own, so a torn end shows.
QList<QByteArray> receivedLines(const QByteArray &bytes);

// Whether got is sent with some of its lines left out, in the same order: what a device
// that could not keep up may receive, and nothing torn, glued or reordered.
bool isSubsequence(const QList<QByteArray> &got, const QList<QByteArray> &sent);

} // namespace quarvel::test
