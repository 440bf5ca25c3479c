#pragma once

#include "replay/replayreport.h"

#include <QString>

namespace quarvel {

// The columns a terminal gives the text: a combining mark none, an East Asian wide
// character or an emoji two, every other character one.
int terminalColumns(QStringView text);

// The status line (fields joined with kStatusFieldSeparator) in at most width columns.
// What does not fit is left out a whole field at a time, from the end, and "…" after
// the last field kept says so; a first field alone too wide is itself cut, "…" at its end.
QString fitStatusLine(const QString &text, int width);

} // namespace quarvel
