#pragma once

#include <QByteArrayView>
#include <QList>
#include <QStringList>

namespace quarvel {
class LineStore;
}

namespace quarvel::cli {

// A file as it went into the store: its lines follow the files loaded before it.
struct LoadedFile
{
    QString path;
    int lineCount = 0;
};

// What a check of the store found, as the user is told it: each bad line by its file
// and line number, the first kListedFaults of them, then how many there are.
struct CheckReport
{
    static constexpr int kListedFaults = 20;

    QStringList messages;
    int badLines = 0;
};

// The longest sentence NMEA 0183 allows, its CR LF counted.
constexpr qsizetype kLongestSentence = 82;

// What is wrong with a line as an NMEA 0183 sentence, each a phrase for the user: it
// starts with "$" or "!", holds printable ASCII only, is at most 82 characters long with
// its CR LF, and ends with "*hh", the XOR of the characters between the start and the
// "*". Empty for a good sentence.
QStringList sentenceFaults(QByteArrayView line);

CheckReport checkLines(const LineStore &store, const QList<LoadedFile> &files);

} // namespace quarvel::cli
