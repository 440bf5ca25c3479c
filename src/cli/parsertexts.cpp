/*
 * Answers the command line parser's error messages from a small fixed table, matched by context
 * and by the exact English source text.
 */
#include "parsertexts.h"

#include "qttexts.h"

#include <QCoreApplication>

#include <cstring>

namespace quarvel::cli {

namespace {

struct Text
{
    // The %1 has to stay in both texts, as the parser fills it in after translation.
    const char *source;
    const char *portuguese;
};

// The messages QCommandLineParser::errorText() gives for the options we declare.
constexpr Text kTexts[] = {
    {"Unknown option '%1'.", "Opção desconhecida '%1'."},
    {"Unknown options: %1.", "Opções desconhecidas: %1."},
    {"Missing value after '%1'.", "Faltando valor após '%1'."},
    {"Unexpected value after '%1'.", "Valor inesperado após '%1'."},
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
    // A null string means no translation here, so Qt asks the next translator and in the end shows
    // the source text.
    return QString();
}

void loadParserTexts(QCoreApplication &app)
{
    // The translator installed last is asked first.
    QCoreApplication::installTranslator(new ParserTexts(&app));
    loadQtTexts(app);
}

} // namespace quarvel::cli
