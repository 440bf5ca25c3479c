#pragma once

#include <QStringList>

namespace quarvel {
class ErrorWriter;
}

namespace quarvel {

// quarvel-replay from its arguments to its exit status: 0 at the end of the cycles asked
// for or on SIGINT/SIGTERM, 1 when a file or an output cannot be used at start, 2 for bad
// usage. Runs the event loop of the application already made; its messages go through
// errors.
int runReplay(const QStringList &arguments, ErrorWriter &errors);

} // namespace quarvel
