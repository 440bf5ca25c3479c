#pragma once

#include <QString>

namespace quarvel {

// What --help shows: the usage, every option and the exit statuses.
QString helpText();

} // namespace quarvel
