#include "cli/parsertexts.h"
#include "cli/replaycli.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    // Qt's own event loop rather than GLib's, which has nothing to serve here: a tick,
    // one wake-up, costs about half as much of the processor.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    quarvel::cli::loadParserTexts(app);
    return quarvel::cli::runReplay(QCoreApplication::arguments().mid(1));
}
