#include "cli/parsertexts.h"
#include "cli/replaycli.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    quarvel::cli::loadParserTexts(app);
    return quarvel::cli::runReplay(QCoreApplication::arguments().mid(1));
}
