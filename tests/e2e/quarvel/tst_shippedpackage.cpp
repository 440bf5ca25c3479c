// The packaged program, unpacked into a scratch root by the install_and_package test.

#include "shippedtest.h"

#include "support/ptydevice.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace quarvel::test;

class TestShippedPackage : public ShippedTest
{
    Q_OBJECT

private slots:
    // Its default path names the sample installed beside it, so the first "Carregar
    // Arquivo" just works.
    void theInstalledProgramLoadsItsSample()
    {
        const QString installed = qEnvironmentVariable("QUARVEL_INSTALLED");
        if (installed.isEmpty() || !QFileInfo(installed).isExecutable())
            QSKIP("no installed program to run (CTest's install_and_package test makes one)");
        if (!PrivateDev::available())
            QSKIP(qPrintable(PrivateDev::why()));
        PtyDevice device;
        QVERIFY2(launch(&device, installed), qPrintable(m_program.readAllStandardError()));
        loadAndTransfer();
        QTRY_VERIFY_WITH_TIMEOUT(countLines(device.received()) >= 1, kTimeoutMs);

        QFile sample(QFileInfo(installed).absolutePath() + QStringLiteral("/../share/quarvel/sample.nmea"));
        QVERIFY(sample.open(QIODevice::ReadOnly));
        const QByteArray first = sample.readLine();
        QCOMPARE(device.received().left(first.size()), first);
    }
};

QTEST_GUILESS_MAIN(TestShippedPackage)
#include "tst_shippedpackage.moc"
