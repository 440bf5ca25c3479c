#pragma once

class QCoreApplication;

namespace quarvel {

// The whole program: its name and version, Qt's own texts in Portuguese, the window,
// and the event loop until the window closes or a failed start ends it.
int runProgram(int &argc, char **argv);

} // namespace quarvel
