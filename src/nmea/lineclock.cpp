/*
 * Splits a log line into prefix, tag blocks, sentence and trailer, then gathers the times these
 * carry. readLogLine does the splitting, lineClocks collects the times from its result, and timeBy
 * and firstClockOf choose among them. groupPartOf works on the split line too, to tell whether it
 * is part of a longer message. The sentence is a view into the caller's line, whose bytes must
 * outlive the result.
 */
#include "lineclock.h"

#include <algorithm>

namespace quarvel {

namespace {

// A plain decimal number of one digit, as the parts of an encapsulated sentence are written.
std::optional<int> digit(QByteArrayView field)
{
    // An empty field and "12" are both refused; "0" passes, so the range is left to the caller.
    if (field.size() != 1 || field[0] < '0' || field[0] > '9')
        return std::nullopt;
    return field[0] - '0';
}

// Seconds since 1970 of nine or ten digits, with optional decimals, in ms.
std::optional<qint64> unixSecondsMs(QByteArrayView field)
{
    const qsizetype point = field.indexOf('.');
    const QByteArrayView seconds = point < 0 ? field : field.first(point);
    const QByteArrayView decimals = point < 0 ? QByteArrayView() : field.sliced(point + 1);
    const auto allDigits = [](QByteArrayView text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // "1325394060." is refused for its point without decimals. Without a point, decimals is empty
    // and passes allDigits.
    if (seconds.size() < 9 || seconds.size() > 10 || !allDigits(seconds) || (point >= 0 && decimals.isEmpty())
        || !allDigits(decimals))
        return std::nullopt;
    qint64 ms = seconds.toLongLong() * 1000;
    qint64 scale = 100;
    // The scale goes 100, 10, 1, so ".5" adds 500 ms and ".1239" adds 123: digits after the third
    // are dropped, not rounded.
    for (qsizetype i = 0; i < decimals.size() && i < 3; ++i, scale /= 10)
        ms += (decimals[i] - '0') * scale;
    return ms;
}

// The sentence and the hub's trailer after it, when text is a sentence whose "*hh" is
// good and is followed by "," and fields whose last is a Unix time.
std::optional<std::pair<QByteArrayView, qint64>> trailedSentence(QByteArrayView text)
{
    const qsizetype lastComma = text.lastIndexOf(',');
    if (lastComma < 0)
        return std::nullopt;
    const std::optional<qint64> ms = unixSecondsMs(text.sliced(lastComma + 1));
    if (!ms)
        return std::nullopt;
    // An earlier "*" may be no checksum, so the search goes on until one fits. The bound keeps
    // text[star + 3] inside the text.
    for (qsizetype star = text.indexOf('*'); star >= 0 && star + 3 < text.size(); star = text.indexOf('*', star + 1)) {
        const QByteArrayView sentence = text.first(star + 3);
        if (text[star + 3] == ',' && Sentence(sentence).checksumValid())
            return std::make_pair(sentence, *ms);
    }
    return std::nullopt;
}

} // namespace

LogLine readLogLine(QByteArrayView line)
{
    LogLine read;
    // A comment leaves with an empty sentence, whatever stands after the "#".
    if (line.startsWith('#')) {
        read.comment = true;
        return read;
    }
    qsizetype at = 0;
    read.prefix = loggerPrefix(line);
    if (read.prefix)
        at = read.prefix->length;
    // Several blocks may follow one another. An unclosed one ends the loop, and its "\" and the
    // rest stay in the sentence.
    while (at < line.size() && line[at] == '\\') {
        const std::optional<LeadingTagBlock> block = leadingTagBlock(line.sliced(at));
        if (!block) {
            read.unclosedTagBlock = true;
            break;
        }
        read.tagBlocks.append(block->block);
        at += block->end;
    }
    read.sentence = line.sliced(at);
    // The trailer is looked for only when the text doesn't already end in a good checksum, so a
    // good sentence isn't cut short.
    if (!Sentence(read.sentence).checksumValid()) {
        if (const auto trailed = trailedSentence(read.sentence)) {
            read.sentence = trailed->first;
            read.suffixMs = trailed->second;
        }
    }
    return read;
}

LineClocks lineClocks(QByteArrayView line)
{
    const LogLine read = readLogLine(line);
    LineClocks clocks;
    for (const TagBlock &block : read.tagBlocks) {
        // The first block with a time wins; later ones don't replace it.
        if (block.unixMs && !clocks.tagMs)
            clocks.tagMs = block.unixMs;
    }
    if (read.prefix)
        clocks.prefixMs = read.prefix->unixMs;
    clocks.suffixMs = read.suffixMs;
    if (!read.comment)
        clocks.sentence = sentenceTimeOf(read.sentence);
    return clocks;
}

std::optional<qint64> timeBy(const LineClocks &clocks, const ClockSource &source)
{
    switch (source.kind) {
    case ClockSource::Kind::Tag:
        return clocks.tagMs;
    case ClockSource::Kind::Prefix:
        return clocks.prefixMs;
    case ClockSource::Kind::Suffix:
        return clocks.suffixMs;
    case ClockSource::Kind::Sentence:
        // The talker counts as well as the type: with "GPZDA" as the source, a "GNZDA" line gives
        // no time.
        if (clocks.sentence && clocks.sentence->address == QByteArrayView(source.address))
            return clocks.sentence->msOfDay;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<ClockSource> firstClockOf(const LineClocks &clocks)
{
    if (clocks.tagMs)
        return ClockSource{ClockSource::Kind::Tag, {}};
    if (clocks.prefixMs)
        return ClockSource{ClockSource::Kind::Prefix, {}};
    if (clocks.suffixMs)
        return ClockSource{ClockSource::Kind::Suffix, {}};
    // The address is copied, since the source is kept long after the line's bytes may be gone.
    if (clocks.sentence)
        return ClockSource{ClockSource::Kind::Sentence, clocks.sentence->address.toByteArray()};
    return std::nullopt;
}

std::optional<GroupPart> groupPartOf(const LogLine &line)
{
    for (const TagBlock &block : line.tagBlocks) {
        // The "g:" keeps these keys apart from those made below, which begin with "!". A group of
        // one is passed over.
        if (block.group && block.group->total > 1)
            return GroupPart{"g:" + block.group->id.toByteArray(), block.group->part, block.group->total};
    }
    const Sentence sentence(line.sentence);
    // A type is found only in a text longer than the address, so testing it first makes
    // sentence[0] readable.
    if (sentence.type().isEmpty() || line.sentence[0] != '!')
        return std::nullopt;
    const std::optional<int> total = digit(sentence.field(1));
    const std::optional<int> part = digit(sentence.field(2));
    if (!total || !part || *total < 2 || *part < 1 || *part > *total)
        return std::nullopt;
    // "!AIVDM,2,1,3,A,..." gives the key "!AIVDM,3", part 1 of 2; its second part has the same
    // key.
    return GroupPart{sentence.field(0).toByteArray() + ',' + sentence.field(3).toByteArray(), *part, *total};
}

} // namespace quarvel
