#pragma once

#include <QString>

namespace quarvel {

// Thrown when a file or an output cannot be used at start; the text says why, for the user.
struct StartFailure
{
    QString text;
};

} // namespace quarvel
