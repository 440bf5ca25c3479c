#include "app/replay/parsertexts.h"
#include "app/replay/replaycli.h"
#include "common/argumentbytes.h"
#include "common/errorwriter.h"
#include "common/standarddescriptors.h"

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
    quarvel::loadParserTexts(app);
    // From argv itself: QCoreApplication::arguments() decodes them as UTF-8, which a file
    // name need not be.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << quarvel::argumentText(argv[i]);
    return quarvel::runReplay(arguments, errors);
}
