#pragma once

#include <QByteArray>
#include <QString>

namespace quarvel {

// A command-line argument is bytes, and a file name among them need not be UTF-8. As
// text, an argument is its UTF-8 where valid, each other byte kept as a lone surrogate
// U+DC80–U+DCFF, which valid UTF-8 never gives alone (only as the low half of a pair,
// a character past the BMP, which stays text); argumentBytes() gives back exactly the
// bytes the system passed.
QString argumentText(const QByteArray &bytes);
QByteArray argumentBytes(const QString &text);
// How a message shows an argument: UTF-8 where valid, Latin-1 otherwise.
QString shownArgument(const QString &text);

} // namespace quarvel
