#pragma once

class QMessageBox;

namespace quarvel {

// What the window asks of its surroundings: to show its message boxes and to end the
// program. Tests put a recording stand-in here, so they can read a box's caption, text
// and detail, press its button and see the program's end without ending themselves.
class Desktop
{
public:
    virtual ~Desktop() = default;

    // The failed start's box: nothing else is handled until the user closes it.
    virtual void runModal(QMessageBox &box);
    // Every other box: shown over the window, returning at once and holding nothing:
    // ticks and received text go on, and the window's buttons and its closing answer,
    // while the box waits for the user.
    virtual void open(QMessageBox &box);
    virtual void endProgram(int status);
};

} // namespace quarvel
