#pragma once

#include <QtGlobal>

class QString;

namespace quarvel {

// A number as a Brazilian reader writes it, with the thousands point: 32.767, 3.600.000.
// For counts and sizes the user reads; port and error numbers are names and stay plain.
QString countText(qint64 count);

} // namespace quarvel
