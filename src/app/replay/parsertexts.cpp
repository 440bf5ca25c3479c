#include "parsertexts.h"

#include "common/qttexts.h"

#include <QCoreApplication>

#include <cstring>

namespace quarvel {

namespace {

struct Text
{
    const char *source;
    const char *portuguese;
};

// The messages QCommandLineParser::errorText() gives for an argument as it was written,
// dashes included. Unknown options come back without their dashes and are told by the
// option reader instead.
constexpr Text kTexts[] = {
    {"Missing value after '%1'.", "Falta o valor depois de “%1”."},
    {"Unexpected value after '%1'.", "A opção “%1” não aceita valor."},
};

} // namespace

QString ParserTexts::translate(const char *context, const char *sourceText, const char *, int) const
{
    if (std::strcmp(context, "QCommandLineParser") != 0)
        return QString();
    for (const Text &text : kTexts) {
        if (std::strcmp(sourceText, text.source) == 0)
            return QString::fromUtf8(text.portuguese);
    }
    return QString();
}

void loadParserTexts(QCoreApplication &app)
{
    // The translator installed last is asked first: ours goes on top of Qt's, whose
    // wording and quotes are not the program's.
    loadQtTexts(app);
    QCoreApplication::installTranslator(new ParserTexts(&app));
}

} // namespace quarvel
