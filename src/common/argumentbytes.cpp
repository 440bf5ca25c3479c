#include "argumentbytes.h"

#include <QUtf8StringView>

namespace quarvel {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

// How many bytes the UTF-8 sequence that starts with this byte takes.
qsizetype sequenceLength(uchar lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

bool isEscape(QChar c)
{
    return c.unicode() >= kEscapeBase + 0x80 && c.unicode() <= kEscapeBase + 0xFF;
}

} // namespace

QString argumentText(const QByteArray &bytes)
{
    QString text;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype length = sequenceLength(uchar(bytes[at]));
        const QByteArrayView sequence = QByteArrayView(bytes).sliced(at, std::min(length, bytes.size() - at));
        if (length > 0 && sequence.size() == length && QUtf8StringView(sequence).isValidUtf8()) {
            text += QString::fromUtf8(sequence);
            at += length;
        } else {
            text += QChar(char16_t(kEscapeBase + uchar(bytes[at])));
            ++at;
        }
    }
    return text;
}

QByteArray argumentBytes(const QString &text)
{
    QByteArray bytes;
    qsizetype plain = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        // A character past the BMP is a pair whose low half may fall in the escapes' range
        // (U+1F480 is D83D DC80): it is text, not a byte.
        if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
            ++at;
            continue;
        }
        if (!isEscape(text[at]))
            continue;
        bytes += QStringView(text).sliced(plain, at - plain).toUtf8();
        bytes += char(text[at].unicode() - kEscapeBase);
        plain = at + 1;
    }
    return bytes + QStringView(text).sliced(plain).toUtf8();
}

QString shownArgument(const QString &text)
{
    const QByteArray bytes = argumentBytes(text);
    return QUtf8StringView(bytes).isValidUtf8() ? text : QString::fromLatin1(bytes);
}

} // namespace quarvel
