#include "application.h"

#include "quarvel/version.h"
#include "window/form1.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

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

bool loadQtTexts(QCoreApplication &app)
{
    auto texts = std::make_unique<QTranslator>();
    if (!texts->load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    texts->setParent(&app);
    return QCoreApplication::installTranslator(texts.release());
}

} // namespace quarvel
