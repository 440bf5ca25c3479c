#include "common/error.h"

#include <utility>

namespace quarvel {

Error::Error(ErrorCode code, QString text)
    : m_code(code)
    , m_text(std::move(text))
{
}

} // namespace quarvel
