#include "application.h"

#include "common/error.h"
#include "common/errorwriter.h"
#include "common/qttexts.h"
#include "common/standarddescriptors.h"
#include "quarvel/version.h"

#include <QApplication>

#include <optional>

namespace quarvel {

int runProgram(char **argv)
{
    // Before anything opens a descriptor of its own.
    const QString closed = openClosedStandardDescriptors();
    // Qt's messages and ours, from the start; the window never waits on standard error.
    ErrorWriter errors(QByteArrayLiteral("quarvel"));
    if (!closed.isEmpty()) {
        errors.notice("quarvel: " + closed.toLocal8Bit() + '\n');
        return 1;
    }
    errors.takeQtMessages();
    QApplication::setApplicationName(QLatin1String(kApplicationName));
    QApplication::setApplicationVersion(QLatin1String(kApplicationVersion));
    // Qt sees the program's name alone, so none of its own options (-stylesheet,
    // -platform, -reverse, ...) reaches the window. The display comes from DISPLAY and
    // QT_QPA_PLATFORM.
    int argc = 1;
    QApplication app(argc, argv);
    std::optional<Program> program;
    try {
        program.emplace();
    } catch (const Error &error) {
        qCritical("%s", qPrintable(userMessage(error, MessageForm::Sentence)));
        return 1;
    }
    program->window().show();
    return app.exec();
}

Program::Program()
{
    loadQtTexts(*QCoreApplication::instance());
    QObject::connect(&m_stopSignals, &StopSignals::stopRequested, QCoreApplication::instance(),
                     &QCoreApplication::quit);
}

} // namespace quarvel
