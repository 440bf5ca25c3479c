#pragma once

#include <QByteArray>
#include <QList>

namespace quarvel::test {

// What becomes of a trailing piece without CR LF: a line of its own, so a torn end
// shows, or left out, as a line still on its way.
enum class TornEnd { Shown, LeftOut };

// The lines as they go on the wire: each followed by CR LF.
QByteArray wireBytes(const QList<QByteArray> &lines);

// The CR LF-ended lines of what a device received.
QList<QByteArray> receivedLines(const QByteArray &bytes, TornEnd tornEnd = TornEnd::Shown);

// Stored lines as a field trial has them: "$SEQ,00042," and filler to the given length,
// each one different, so what arrives tells which tick sent it.
QList<QByteArray> numberedLines(int count, int length);

// Whether got is sent with some of its lines left out, in the same order: what a device
// that could not keep up may receive, and nothing torn, glued or reordered.
bool isSubsequence(const QList<QByteArray> &got, const QList<QByteArray> &sent);

} // namespace quarvel::test
