// The UDP output in this process: a datagram the system refuses is told once for its
// cause and counted in the output's state, and the lines go on being sent.

#include "common/systemerror.h"
#include "outputs/udpoutput.h"
#include "support/timeout.h"
#include "support/udpreceiver.h"

#include <QTest>

#include <cerrno>

using quarvel::UdpOutput;
using quarvel::UdpTarget;
using quarvel::test::kTimeoutMs;
using quarvel::test::UdpReceiver;

namespace {

// Port 0 is no port to send to: the system refuses every datagram for it at once, with
// nothing leaving the machine.
const UdpTarget kRefusing{QStringLiteral("127.0.0.1"), 0};

} // namespace

class TestUdpOutput : public QObject
{
    Q_OBJECT

private slots:
    void aRefusedDatagramIsToldOnceAndCounted_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("asEpoch");
        QTest::addColumn<QString>("state");
        QTest::newRow("one line") << 1 << false << QStringLiteral("udp 127.0.0.1:0 (1 linha descartada)");
        QTest::newRow("line after line") << 1234 << false << QStringLiteral("udp 127.0.0.1:0 (1.234 linhas descartadas)");
        QTest::newRow("an epoch, a datagram a line") << 3 << true << QStringLiteral("udp 127.0.0.1:0 (3 linhas descartadas)");
    }

    void aRefusedDatagramIsToldOnceAndCounted()
    {
        QFETCH(int, lines);
        QFETCH(bool, asEpoch);
        QFETCH(QString, state);
        UdpOutput output(kRefusing);
        QStringList notices;
        connect(&output, &UdpOutput::notice, this, [&notices](const QString &text) { notices << text; });
        const QList<QByteArray> wireLines(lines, QByteArrayLiteral("$GPGSA,A,3*00\r\n"));
        if (asEpoch) {
            output.sendEpoch(wireLines);
        } else {
            for (const QByteArray &line : wireLines)
                output.send(line);
        }
        // Qt sends a datagram for port 0 with no address at all, which a socket that is
        // connected to nobody cannot send.
        const QStringList told{QStringLiteral("O sistema recusou um datagrama para UDP 127.0.0.1:0: %1. A linha foi "
                                              "descartada e o envio continua; as recusas seguintes pelo mesmo motivo "
                                              "não são avisadas, só contadas na linha de estado.")
                                   .arg(quarvel::systemErrorText(EDESTADDRREQ))};
        QCOMPARE(notices, told);
        QCOMPARE(output.state(), state);
    }

    // A line too long for a datagram is left out before the system sees it, and told at
    // the start: no refusal.
    void aLineTooLongIsNoRefusal()
    {
        UdpOutput output(kRefusing);
        output.send(QByteArray(UdpOutput::kMaxDatagram + 1, 'x'));
        QCOMPARE(output.state(), QStringLiteral("udp 127.0.0.1:0"));
    }

    void aReceiverGetsEveryLineAndNothingIsTold()
    {
        UdpReceiver receiver;
        QVERIFY(receiver.isBound());
        const quint16 port = quint16(receiver.target().section(u':', -1).toUInt());
        UdpOutput output(UdpTarget{QStringLiteral("127.0.0.1"), port});
        QStringList notices;
        connect(&output, &UdpOutput::notice, this, [&notices](const QString &text) { notices << text; });
        const QList<QByteArray> lines{"$A,1\r\n", "$B,2\r\n", "$C,3\r\n"};
        output.send(lines[0]);
        output.sendEpoch(lines.mid(1));
        QTRY_COMPARE_WITH_TIMEOUT(receiver.datagrams(), lines, kTimeoutMs);
        QVERIFY(notices.isEmpty());
        QCOMPARE(output.state(), QStringLiteral("udp 127.0.0.1:%1").arg(port));
    }
};

QTEST_GUILESS_MAIN(TestUdpOutput)
#include "tst_udpoutput.moc"
