// What a program sets up before anything else: descriptors 0–2 that it was started
// without, on /dev/null, Qt's texts in Portuguese, and the stop signals as an event of
// the loop.

#include "common/error.h"
#include "common/qttexts.h"
#include "common/standarddescriptors.h"
#include "common/stopsignals.h"
#include "common/systemerror.h"
#include "support/eventloop.h"

#include <QCoreApplication>
#include <QDir>
#include <QObject>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Closes a standard descriptor for the scope, and gives it back at its end.
class ClosedDescriptor
{
public:
    explicit ClosedDescriptor(int descriptor)
        : m_descriptor(descriptor)
        , m_saved(::fcntl(descriptor, F_DUPFD_CLOEXEC, 10))
    {
        if (m_saved >= 0)
            ::close(descriptor);
    }
    ~ClosedDescriptor()
    {
        if (m_saved >= 0) {
            ::dup2(m_saved, m_descriptor);
            ::close(m_saved);
        }
    }
    ClosedDescriptor(const ClosedDescriptor &) = delete;
    ClosedDescriptor &operator=(const ClosedDescriptor &) = delete;

    bool isClosed() const { return m_saved >= 0 && ::fcntl(m_descriptor, F_GETFD) == -1; }

private:
    const int m_descriptor;
    const int m_saved;
};

qsizetype openDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
}

QByteArray target(int descriptor)
{
    char path[256];
    const ssize_t n = ::readlink(("/proc/self/fd/" + QByteArray::number(descriptor)).constData(), path, sizeof path);
    return n > 0 ? QByteArray(path, n) : QByteArray();
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    // A standard descriptor the program was started without is /dev/null, open the way
    // round it is used: input for reading, the outputs for writing.
    void aClosedDescriptorOpensOnDevNull_data()
    {
        QTest::addColumn<int>("descriptor");
        QTest::addColumn<int>("mode");
        QTest::newRow("standard input") << STDIN_FILENO << O_RDONLY;
        QTest::newRow("standard output") << STDOUT_FILENO << O_WRONLY;
        QTest::newRow("standard error") << STDERR_FILENO << O_WRONLY;
    }
    void aClosedDescriptorOpensOnDevNull()
    {
        QFETCH(int, descriptor);
        QFETCH(int, mode);
        QString failed;
        int opened = -1;
        QByteArray path;
        {
            ClosedDescriptor closed(descriptor);
            QVERIFY(closed.isClosed());
            failed = quarvel::openClosedStandardDescriptors();
            opened = ::fcntl(descriptor, F_GETFL);
            path = target(descriptor);
            ::close(descriptor);
        }
        QCOMPARE(failed, QString());
        QVERIFY(opened != -1);
        QCOMPARE(opened & O_ACCMODE, mode);
        QCOMPARE(path, QByteArray("/dev/null"));
    }

    // When /dev/null cannot be opened either, the message names why the opening failed.
    void aDescriptorThatCannotOpenSaysWhy()
    {
        rlimit before{};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &before) == 0);
        QString failed;
        {
            ClosedDescriptor closed(STDIN_FILENO);
            QVERIFY(closed.isClosed());
            rlimit none = before;
            none.rlim_cur = 0;
            QVERIFY(::setrlimit(RLIMIT_NOFILE, &none) == 0);
            failed = quarvel::openClosedStandardDescriptors();
            QVERIFY(::setrlimit(RLIMIT_NOFILE, &before) == 0);
        }
        QCOMPARE(failed, QStringLiteral("Não foi possível abrir /dev/null para a entrada padrão, que estava fechada: %1.")
                             .arg(quarvel::systemErrorText(EMFILE)));
    }

    // Qt's own texts speak Portuguese, and the application owns them: they go with it
    // rather than outlive it.
    void qtsTextsAreTheApplications()
    {
        QCoreApplication *app = QCoreApplication::instance();
        const qsizetype before = app->findChildren<QTranslator *>(Qt::FindDirectChildrenOnly).size();
        QVERIFY(quarvel::loadQtTexts(*app));
        QCOMPARE(app->findChildren<QTranslator *>(Qt::FindDirectChildrenOnly).size(), before + 1);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    }

    // Stop signals that come in a burst, before the loop looks, are one request to stop.
    void aBurstOfStopSignalsIsOneRequest()
    {
        quarvel::StopSignals stops;
        QSignalSpy requested(&stops, &quarvel::StopSignals::stopRequested);
        for (int k = 0; k < 40; ++k)
            QVERIFY(::raise(k % 2 ? SIGTERM : SIGINT) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(requested.count() > 0, 10000);
        quarvel::test::runEventLoopPasses();
        QCOMPARE(requested.count(), 1);
    }

    void aStopSignalAfterwardsIsIgnored_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT (Ctrl-C)") << int(SIGINT);
        QTest::newRow("SIGTERM (kill)") << int(SIGTERM);
        QTest::newRow("SIGHUP (a logout)") << int(SIGHUP);
    }
    // Once they are gone (the program's last step), a stop signal neither ends the
    // process nor runs a handler that has nobody left to tell.
    void aStopSignalAfterwardsIsIgnored()
    {
        QFETCH(int, signal);
        {
            const quarvel::StopSignals stops;
        }
        QVERIFY(::raise(signal) == 0);
        struct sigaction now{};
        QVERIFY(::sigaction(signal, nullptr, &now) == 0);
        QVERIFY(now.sa_handler == SIG_IGN);
    }

    // A process that has all the descriptors it may have open cannot make the pipe: the
    // error says so.
    void stopSignalsWithoutAFreeDescriptorSayWhy()
    {
        rlimit before{};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &before) == 0);
        QString failed;
        {
            rlimit none = before;
            none.rlim_cur = 0;
            QVERIFY(::setrlimit(RLIMIT_NOFILE, &none) == 0);
            try {
                const quarvel::StopSignals stops;
            } catch (const quarvel::Error &error) {
                failed = error.text();
            }
            QVERIFY(::setrlimit(RLIMIT_NOFILE, &before) == 0);
        }
        QCOMPARE(failed, QStringLiteral("Não foi possível preparar os sinais de parada: %1.")
                             .arg(quarvel::systemErrorText(EMFILE)));
    }

    // Gone, the stop signals leave no descriptor of theirs behind.
    void stopSignalsLeaveNoDescriptor()
    {
        const qsizetype before = openDescriptors();
        {
            quarvel::StopSignals stops;
            QVERIFY(openDescriptors() > before);
        }
        QCOMPARE(openDescriptors(), before);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
