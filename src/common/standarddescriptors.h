#pragma once

class QString;

namespace quarvel {

// Some launchers and cron wrappers start a program with standard input, output or error
// closed. The next descriptor the program opens would then take that number, and what
// it writes as a message would go into that descriptor (a pipe, a socket). So, first
// thing in main, each of 0, 1 and 2 that is closed is opened on /dev/null: 0 for
// reading, 1 and 2 for writing. Empty, or the sentence that says why one stays closed.
QString openClosedStandardDescriptors();

} // namespace quarvel
