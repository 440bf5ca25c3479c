/*
 * Loads Qt's own translation and hands it to the application.
 */
#include "common/qttexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace quarvel {

bool loadQtTexts(QCoreApplication &app)
{
    auto texts = std::make_unique<QTranslator>();
    if (!texts->load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // The application owns the translator from here, as it must outlive this call; a failed load
    // frees it instead.
    texts->setParent(&app);
    return QCoreApplication::installTranslator(texts.release());
}

} // namespace quarvel
