#pragma once

#include "nmea/loglines.h"

#include <QByteArrayView>
#include <QList>
#include <QStringList>

#include <memory>
#include <utility>


namespace quarvel {

// A file as it was read: its lines follow those of the files read before it.
struct LoadedFile
{
    QString path;
    int lineCount = 0;
};

// What a check of the lines found, as the user is told it: each error and warning by
// its file and line number, the first kListedMessages of them, then the counts.
struct CheckReport
{
    static constexpr int kListedMessages = 20;

    QStringList messages;
    // Lines with an error: what a device would not take as an NMEA 0183 sentence.
    int errorLines = 0;
    // Warnings: sentences longer than NMEA 0183 allows, which most devices still take,
    // and messages in several sentences with a part missing or out of order.
    int longSentences = 0;
    int groupWarnings = 0;
    // "#" comment lines, lines with a logger's time or a tag block before the sentence, and
    // lines with a hub's fields after the checksum, a Unix time the last.
    int comments = 0;
    int prefixed = 0;
    int tagged = 0;
    int suffixed = 0;

    int warnings() const { return longSentences + groupWarnings; }
};

// The longest sentence NMEA 0183 allows, its CR LF counted.
constexpr qsizetype kLongestSentence = 82;

// What is wrong with a sentence, each a phrase for the user: it starts with "$" or "!",
// holds printable ASCII only and ends with "*hh", the XOR of the characters between the
// start and the "*". Columns are counted from firstColumn. Empty for a good sentence.
QStringList sentenceFaults(QByteArrayView sentence, qsizetype firstColumn = 1);

// The errors and warnings of one line of a log, the logger's time, the tag blocks and the
// sentence each checked as what it is: a tag block's checksum over its own characters,
// the sentence's over the sentence's, the length of the sentence alone. A "#" comment
// line has none.
struct LineFindings
{
    QStringList errors;
    QStringList warnings;
};

LineFindings lineFindings(QByteArrayView line);

class GroupCheck;

// The check of a log read one line at a time, each file's lines after those of the files
// before it: a log of any length is checked without being held.
class LineCheck
{
public:
    LineCheck();
    ~LineCheck();
    LineCheck(const LineCheck &) = delete;
    LineCheck &operator=(const LineCheck &) = delete;

    // The lines seen from now on are this file's, numbered from 1.
    void beginFile(const QString &path);
    void see(QByteArrayView line);
    // The file's messages still waiting for a part are told.
    void endFile();
    // What the lines seen so far, in every file, give.
    CheckReport report() const;

private:
    void tell(qint64 number, const QString &what);
    void warnGroups(const QList<std::pair<int, QString>> &warnings);

    CheckReport m_report;
    QString m_path;
    std::unique_ptr<GroupCheck> m_groups;
    qint64 m_count = 0;
    int m_number = 0;
    int m_listed = 0;
};

CheckReport checkLines(const LogLines &lines, const QList<LoadedFile> &files);

} // namespace quarvel
