#pragma once

#include <QByteArrayView>

#include <optional>
#include <utility>

namespace quarvel {

// The "g:" field of a tag block, "g:1-2-1278": part 1 of a group of 2, the group's id.
struct TagGroup
{
    int part = 0;
    int total = 0;
    QByteArrayView id;
};

// An NMEA 4.10 tag block as it stands before a sentence, "\s:r003669,c:1700000000*42\":
// comma-separated "letter:value" fields and a checksum of its own, the XOR of the
// characters between the backslash and the "*".
struct TagBlock
{
    // Between the backslashes, the "*hh" included.
    QByteArrayView text;
    bool hasChecksum = false;
    int writtenChecksum = 0;
    int computedChecksum = 0;
    // "c:", Unix time in seconds, or in milliseconds when written with 13 digits.
    std::optional<qint64> unixMs;
    // Where that "c:" value starts in text, and how long it is.
    std::pair<qsizetype, qsizetype> unixSpan{0, 0};
    std::optional<TagGroup> group;

    bool checksumValid() const { return hasChecksum && writtenChecksum == computedChecksum; }
};

// The tag block the line starts with: "\" + text + "\". Nothing for a line that does not
// start with one that is closed.
struct LeadingTagBlock
{
    TagBlock block;
    // Where what follows the closing backslash starts.
    qsizetype end = 0;
};

std::optional<LeadingTagBlock> leadingTagBlock(QByteArrayView line);

// The text between the backslashes read as a tag block.
TagBlock parseTagBlock(QByteArrayView text);

} // namespace quarvel
