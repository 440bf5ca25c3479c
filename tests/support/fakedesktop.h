#pragma once

#include "window/desktop.h"

#include <QLabel>
#include <QList>
#include <QMessageBox>
#include <QString>

namespace quarvel::test {

// Stands in for the desktop: records every message box the window shows and every
// request to end the program. A box is closed with its button at once, as if the user
// had pressed it straight away, unless leaveOpen asks for the boxes that do not stop
// the program to stay on show as the program shows them, as a user who has not closed
// them yet.
class FakeDesktop : public Desktop
{
public:
    struct Box
    {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QList<QMessageBox::StandardButton> buttons;
        QString detail; // the box's informative text, under its text
        bool markupTaken; // a text of the box is read as markup, not shown as written
    };

    void runModal(QMessageBox &box) override { record(box); }

    void open(QMessageBox &box) override
    {
        record(box);
        if (leaveOpen)
            Desktop::open(box);
        else
            box.done(QMessageBox::Ok);
    }

    void endProgram(int status) override { endings.append(status); }

    bool leaveOpen = false;
    QList<Box> boxes;
    QList<int> endings;

private:
    void record(const QMessageBox &box)
    {
        QList<QMessageBox::StandardButton> buttons;
        for (QAbstractButton *button : box.buttons())
            buttons.append(box.standardButton(button));
        bool markupTaken = false;
        for (const QLabel *label : box.findChildren<QLabel *>()) {
            markupTaken = markupTaken || label->textFormat() == Qt::RichText
                || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        }
        boxes.append({box.windowTitle(), box.text(), box.icon(), buttons, box.informativeText(), markupTaken});
    }
};

// The informative text of the failed start's box: why the start failed, then what its
// OK does.
inline QString failedStartDetail(const QString &why)
{
    return why
        + QString::fromUtf8("\n\nAo clicar em OK, o programa será encerrado; na próxima vez, será preciso carregar o "
                            "arquivo de novo.");
}

} // namespace quarvel::test
