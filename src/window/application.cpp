#include "application.h"

#include "qttexts.h"
#include "quarvel/version.h"
#include "window/form1.h"

#include <QApplication>

namespace quarvel {

int runProgram(int &argc, char **argv)
{
    QApplication::setApplicationName(QLatin1String(kApplicationName));
    QApplication::setApplicationVersion(QLatin1String(kApplicationVersion));
    QApplication app(argc, argv);
    loadQtTexts(app);
    Form1 window;
    window.show();
    return app.exec();
}

} // namespace quarvel
