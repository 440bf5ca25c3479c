#include "quarvel/version.h"
#include "window/form1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication::setApplicationName(QLatin1String(quarvel::kApplicationName));
    QApplication::setApplicationVersion(QLatin1String(quarvel::kApplicationVersion));
    QApplication app(argc, argv);
    quarvel::Form1 window;
    window.show();
    return app.exec();
}
