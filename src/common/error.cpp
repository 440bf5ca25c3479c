/*
 * Pairs a code with its text and words it for the box or, through sentenceOf(), for the console.
 */
#include "common/error.h"

#include <utility>

namespace quarvel {

Error::Error(ErrorCode code, QString text)
    : m_code(code)
    , m_text(std::move(text))
{
}

QString userMessage(const Error &error, MessageForm form)
{
    switch (form) {
    case MessageForm::Box:
        return QStringLiteral("Erro %1: %2").arg(error.number()).arg(error.text());
    case MessageForm::Sentence:
        break;
    }
    return sentenceOf(error.text());
}

QString sentenceOf(const QString &text)
{
    QString sentence = text;
    // An empty text has no first character to raise and comes back empty.
    if (!sentence.isEmpty())
        sentence[0] = sentence[0].toUpper();
    return sentence;
}

} // namespace quarvel
