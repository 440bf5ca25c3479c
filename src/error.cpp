/*
 * Joins an error's code and text once, at construction, into UTF-8 bytes.
 */
#include "error.h"

#include <utility>

namespace quarvel {

Error::Error(ErrorCode code, QString text)
    : m_code(code)
    , m_text(std::move(text))
    , m_what(QStringLiteral("%1: %2").arg(static_cast<int>(code)).arg(m_text).toUtf8())
{
}

} // namespace quarvel
