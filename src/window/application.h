#pragma once

#include "common/stopsignals.h"
#include "window/form1.h"

namespace quarvel {

// The whole program: standard input, output and error opened on /dev/null where they
// were closed, its messages to standard error through a writer that never waits, its
// name and version, what Program sets up, the window shown, and the event loop until
// the window closes, a stop signal comes or a failed start ends it. Of the command line
// only the program's name (argv[0]) is read.
int runProgram(char **argv);

// What the program sets up around its event loop, once the application exists: Qt's own
// texts in Portuguese, the stop signals (SIGTERM, SIGINT, SIGHUP), which end the event
// loop as closing the window does, and the window. Throws Error when the stop signals
// cannot be set up.
class Program
{
public:
    Program();

    Form1 &window() { return m_window; }

private:
    // Before the window and gone after it, so a stop that comes while the window opens
    // or closes still lets it close its port.
    StopSignals m_stopSignals;
    Form1 m_window;
};

} // namespace quarvel
