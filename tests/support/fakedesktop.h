#pragma once

#include "window/desktop.h"

#include <QList>
#include <QMessageBox>
#include <QString>

namespace quarvel::test {

// Stands in for the desktop: records every message box the window runs, as if the user
// had pressed its button at once, and every request to end the program.
class FakeDesktop : public Desktop
{
public:
    struct Box
    {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QList<QMessageBox::StandardButton> buttons;
    };

    void runModal(QMessageBox &box) override
    {
        QList<QMessageBox::StandardButton> buttons;
        for (QAbstractButton *button : box.buttons())
            buttons.append(box.standardButton(button));
        boxes.append({box.windowTitle(), box.text(), box.icon(), buttons});
    }

    void endProgram(int status) override { endings.append(status); }

    QList<Box> boxes;
    QList<int> endings;
};

} // namespace quarvel::test
