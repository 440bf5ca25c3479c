#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <limits>

namespace quarvel {

// Text from outside (a device's answer, a line of a file, a USB adapter's maker string)
// as the eye gets it: every control character, format character and line or paragraph
// separator shows by its standard name, <ESC>, <LF>, <RLO>, or as <U+E0001> where it has
// none, in plain ASCII that every font draws. So nothing shown can hide, reorder or
// break the text around it, nor start a line of its own.

// Appends text to shown so, in whole characters and names (never half a surrogate pair
// or of a name), as long as shown stays within limit. Returns false when something was
// left out.
bool appendShown(QString &shown, QStringView text, qsizetype limit);

// The text so, whole; or, past limit characters, the part that fits and "…".
QString shownText(QStringView text, qsizetype limit = std::numeric_limits<qsizetype>::max());

// Bytes from outside shown so: UTF-8 where they are valid UTF-8, Latin-1 otherwise.
QString shownBytes(QByteArrayView bytes, qsizetype limit = std::numeric_limits<qsizetype>::max());

} // namespace quarvel
