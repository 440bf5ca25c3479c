/*
 * Carries out the window's requests with Qt's message boxes and event loop.
 */
#include "desktop.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace quarvel {

void Desktop::runModal(QMessageBox &box)
{
    box.exec();
}

void Desktop::open(QMessageBox &box)
{
    box.setWindowModality(Qt::NonModal);
    box.show();
}

void Desktop::endProgram(int status)
{
    // Returns to the caller; the event loop ends afterwards.
    QCoreApplication::exit(status);
}

} // namespace quarvel
