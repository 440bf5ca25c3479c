#include "lineclock.h"

namespace quarvel {

namespace {

// A plain decimal number of one digit, as the parts of an encapsulated sentence are written.
std::optional<int> digit(QByteArrayView field)
{
    if (field.size() != 1 || field[0] < '0' || field[0] > '9')
        return std::nullopt;
    return field[0] - '0';
}

} // namespace

LogLine readLogLine(QByteArrayView line)
{
    LogLine read;
    if (line.startsWith('#')) {
        read.comment = true;
        return read;
    }
    qsizetype at = 0;
    read.prefix = loggerPrefix(line);
    if (read.prefix)
        at = read.prefix->length;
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
    return read;
}

LineClocks lineClocks(QByteArrayView line)
{
    const LogLine read = readLogLine(line);
    LineClocks clocks;
    for (const TagBlock &block : read.tagBlocks) {
        if (block.unixMs && !clocks.tagMs)
            clocks.tagMs = block.unixMs;
    }
    if (read.prefix)
        clocks.prefixMs = read.prefix->unixMs;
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
    case ClockSource::Kind::Sentence:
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
    if (clocks.sentence)
        return ClockSource{ClockSource::Kind::Sentence, clocks.sentence->address.toByteArray()};
    return std::nullopt;
}

std::optional<GroupPart> groupPartOf(const LogLine &line)
{
    for (const TagBlock &block : line.tagBlocks) {
        if (block.group && block.group->total > 1)
            return GroupPart{"g:" + block.group->id.toByteArray(), block.group->part, block.group->total};
    }
    const Sentence sentence(line.sentence);
    if (sentence.type().isEmpty() || line.sentence[0] != '!')
        return std::nullopt;
    const std::optional<int> total = digit(sentence.field(1));
    const std::optional<int> part = digit(sentence.field(2));
    if (!total || !part || *total < 2 || *part < 1 || *part > *total)
        return std::nullopt;
    return GroupPart{sentence.field(0).toByteArray() + ',' + sentence.field(3).toByteArray(), *part, *total};
}

} // namespace quarvel
