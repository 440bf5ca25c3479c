#include "cli/argumentbytes.h"
#include "cli/parsertexts.h"
#include "cli/replaycli.h"
#include "errorwriter.h"
#include "standarddescriptors.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char *argv[])
{
    // Before anything opens a descriptor of its own.
    const QString closed = quarvel::openClosedStandardDescriptors();
    quarvel::ErrorWriter errors(QByteArrayLiteral("quarvel-replay"));
    if (!closed.isEmpty()) {
        errors.notice("quarvel-replay: " + closed.toLocal8Bit() + '\n');
        return 1;
    }
    errors.takeQtMessages();
    // Qt's own event loop rather than GLib's, which has nothing to serve here: a tick,
    // one wake-up, costs about half as much of the processor.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    quarvel::cli::loadParserTexts(app);
    // From argv itself: QCoreApplication::arguments() decodes them as UTF-8, which a file
    // name need not be.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << quarvel::cli::argumentText(argv[i]);
    return quarvel::cli::runReplay(arguments, errors);
}
