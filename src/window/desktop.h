#pragma once

class QMessageBox;

namespace quarvel {

// What the window asks of its surroundings: to run a message box modally and to end
// the program. Tests put a recording stand-in here, so they can read a box's caption
// and text, press its button and see the program's end without ending themselves.
class Desktop
{
public:
    virtual ~Desktop() = default;

    virtual void runModal(QMessageBox &box);
    virtual void endProgram(int status);
};

} // namespace quarvel
