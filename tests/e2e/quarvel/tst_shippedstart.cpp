// The shipped program's start where it cannot start: a standard descriptor it was given
// closed, and no /dev/null to open in its place. It ends before it shows anything, so no
// X server is needed.

#include "common/systemerror.h"
#include "support/privatedev.h"

#include <QProcess>
#include <QTest>

#include <cerrno>

using quarvel::test::PrivateDev;

class TestShippedStart : public QObject
{
    Q_OBJECT

private slots:
    void aClosedDescriptorWithNoDevNullEndsTheStart()
    {
        if (!PrivateDev::available())
            QSKIP(qPrintable(PrivateDev::why()));
        QProcess program;
        // A /dev of its own with nothing in it, and standard input closed.
        program.start(QStringLiteral("unshare"),
                      {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                       QStringLiteral("sh"), QStringLiteral("-c"),
                       QStringLiteral("mount -t tmpfs tmpfs /dev && exec \"$0\" <&-"), QStringLiteral(QUARVEL_BINARY)});
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()),
                 QStringLiteral("quarvel: Não foi possível abrir /dev/null para a entrada padrão, que estava fechada: %1.\n")
                     .arg(quarvel::systemErrorText(ENOENT)));
    }
};

QTEST_GUILESS_MAIN(TestShippedStart)
#include "tst_shippedstart.moc"
