#pragma once

class QCoreApplication;

namespace quarvel {

// Installs Qt's own texts (standard buttons, the text boxes' menu, the command line's
// messages) in Portuguese (Brazil), whatever the desktop's language, to match the
// program's own. Returns false when they are not installed; the program then runs with
// Qt's English ones.
bool loadQtTexts(QCoreApplication &app);

} // namespace quarvel
