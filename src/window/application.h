#pragma once

class QCoreApplication;

namespace quarvel {

// The whole program: its name and version, Qt's own texts in Portuguese, the window,
// and the event loop until the window closes or a failed start ends it.
int runProgram(int &argc, char **argv);

// Installs Qt's own texts (standard buttons, the text boxes' menu) in Portuguese
// (Brazil), whatever the desktop's language, to match the window's own. Returns false
// when they are not installed; the program then runs with Qt's English ones.
bool loadQtTexts(QCoreApplication &app);

} // namespace quarvel
