#pragma once

#include <QString>
#include <QStringList>

namespace quarvel {

// A number as a Brazilian reader writes it, with the thousands point: 32.767, 3.600.000.
// For counts and sizes the user reads; port and error numbers are names and stay plain.
QString countText(qint64 count);

// Choices as a sentence offers them: "4800, 9600 ou 19200".
QString alternativesText(const QStringList &choices);

} // namespace quarvel
