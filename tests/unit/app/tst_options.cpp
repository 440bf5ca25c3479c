// quarvel-replay's command line: each argument's bytes read as text and back, what each
// option takes and what it refuses, read without the program, and the program's answer
// to a command line it refuses.

#include "app/replay/options.h"
#include "app/replay/parsertexts.h"
#include "common/argumentbytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTest>

using quarvel::argumentBytes;
using quarvel::argumentText;
using quarvel::CommandLine;
using quarvel::parseCommandLine;
using quarvel::ParserTexts;
using quarvel::ReplayOptions;
using quarvel::shownArgument;

namespace {

// The options read, one field a word, in a form a table row can spell out.
QString describe(const ReplayOptions &options)
{
    // The order here is fixed whatever the order on the command line: outputs by kind, then
    // settings, then files. So "-qp3 f" and "-qp 3 f" both read "port 3; quiet; files f". Within
    // one kind the given order is kept.
    QStringList parts;
    // A serial output is given either by number or by path; an empty path marks the first case.
    for (const auto &port : options.serialPorts)
        parts << (port.devicePath.isEmpty() ? QStringLiteral("port %1").arg(port.number)
                                            : QStringLiteral("device %1").arg(port.devicePath));
    for (const QString &link : options.ptyLinks)
        parts << QStringLiteral("pty %1").arg(link);
    // An IPv6 address is written without brackets, so [::1]:0 reads "tcp ::1:0".
    for (const auto &tcp : options.tcpServers)
        parts << QStringLiteral("tcp %1:%2").arg(tcp.address.toString()).arg(tcp.port);
    for (const auto &udp : options.udpTargets)
        parts << QStringLiteral("udp %1:%2").arg(udp.host).arg(udp.port);
    // Compared with a freshly made ReplayOptions, so the defaults are not repeated here, and a row
    // names only what its arguments changed.
    if (options.speed != ReplayOptions().speed)
        parts << QStringLiteral("speed %1").arg(options.speed);
    if (options.interval != ReplayOptions().interval)
        parts << QStringLiteral("interval %1").arg(options.interval.count());
    if (options.logTime)
        parts << QStringLiteral("log time");
    if (options.rate != ReplayOptions().rate)
        parts << QStringLiteral("rate %1").arg(options.rate);
    if (options.now)
        parts << QStringLiteral("now");
    if (options.check)
        parts << QStringLiteral("check");
    // Zero cannot be asked for, since "-c 0" is refused, so here it means the option was not
    // given.
    if (options.cycles != 0)
        parts << QStringLiteral("cycles %1").arg(options.cycles);
    if (options.quiet)
        parts << QStringLiteral("quiet");
    // Always present and last, so an unexpected or missing file shows up in each row.
    parts << QStringLiteral("files %1").arg(options.files.join(u','));
    return parts.join(QStringLiteral("; "));
}

} // namespace

// Most tests call parseCommandLine directly, with the arguments after the program's name, and
// compare either the options or the exact message. The last two start the built program, since
// exit status and the output streams can be seen only from outside.
class TestOptions : public QObject
{
    Q_OBJECT

private slots:
    // An argument is its UTF-8 where valid, every other byte a lone surrogate of its own,
    // and back to exactly the bytes given; a message shows it as UTF-8 or as Latin-1.
    void anArgumentIsItsBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // Builds the text expected for a single undecodable byte: 0xE9 becomes U+DCE9. Bytes under
        // 0x80 are always valid UTF-8, so the escapes lie between U+DC80 and U+DCFF.
        const auto escaped = [](const char *before, uchar byte, const char *after) {
            return QString::fromUtf8(before) + QChar(char16_t(0xDC00 + byte)) + QString::fromUtf8(after);
        };
        QTest::newRow("ASCII") << QByteArray("track.nmea") << "track.nmea" << "track.nmea";
        QTest::newRow("an accent") << QByteArray("rota-\xc3\xa7.nmea") << QString::fromUtf8("rota-ç.nmea")
                                   << QString::fromUtf8("rota-ç.nmea");
        QTest::newRow("CJK") << QByteArray("\xe8\x88\xaa\xe8\xbf\xb9.nmea") << QString::fromUtf8("航迹.nmea")
                             << QString::fromUtf8("航迹.nmea");
        // U+1F480 is the pair D83D DC80, whose low half is where the escapes are.
        QTest::newRow("an emoji whose low half looks like an escape")
            << QByteArray("track-\xf0\x9f\x92\x80.nmea") << QString::fromUtf8("track-💀.nmea") << QString::fromUtf8("track-💀.nmea");
        // U+1F4FF is the pair D83D DCFF, and DCFF alone would stand for the byte 0xFF. The high
        // half before it is what tells the two apart on the way back.
        QTest::newRow("an emoji at the top of the escapes' range")
            << QByteArray("\xf0\x9f\x93\xbf") << QString::fromUtf8("\U0001F4FF") << QString::fromUtf8("\U0001F4FF");
        // U+1F600 is the pair D83D DE00, whose low half cannot be mistaken for an escape.
        QTest::newRow("an emoji outside the escapes' range") << QByteArray("\xf0\x9f\x98\x80") << QString::fromUtf8("😀")
                                                            << QString::fromUtf8("😀");
        // Each length of UTF-8 at both ends of its lead bytes is text, not escapes.
        QTest::newRow("a degree sign, the first two-byte lead") << QByteArray("12\xc2\xb0") << QString::fromUtf8("12°")
                                                                 << QString::fromUtf8("12°");
        QTest::newRow("the last two-byte lead") << QByteArray("\xdf\xbf") << QString(QChar(0x07FF)) << QString(QChar(0x07FF));
        QTest::newRow("the first three-byte lead") << QByteArray("\xe0\xa4\x85") << QString(QChar(0x0905))
                                                   << QString(QChar(0x0905));
        // U+FFFD is what decoders put in place of bad bytes, but here it is really in the
        // argument. Code that looked for it in the decoded text to detect errors would escape
        // these three valid bytes.
        QTest::newRow("the last three-byte lead") << QByteArray("\xef\xbf\xbd") << QString(QChar(0xFFFD))
                                                  << QString(QChar(0xFFFD));
        QTest::newRow("the last code point, the last four-byte lead")
            << QByteArray("\xf4\x8f\xbf\xbf") << QString::fromUcs4(U"\U0010FFFF") << QString::fromUcs4(U"\U0010FFFF");
        // 0xE9 would open a three-byte sequence, but a "." follows, so it is escaped. From here on
        // the text and the shown form differ: the message reads the bytes as Latin-1 and gets "é".
        QTest::newRow("Latin-1") << QByteArray("caf\xe9.nmea") << escaped("caf", 0xE9, ".nmea") << QString::fromUtf8("café.nmea");
        QTest::newRow("a byte 0xFF, the top of the escapes") << QByteArray("a\xff") << escaped("a", 0xFF, "")
                                                              << QString::fromLatin1("a\xff");
        // The text is D83D DC80 DC80: the first DC80 belongs to the emoji, the second is the stray
        // byte. The escape touches one byte only, but the shown form is all Latin-1, since the
        // argument as a whole is not valid UTF-8.
        QTest::newRow("an emoji, then a stray byte")
            << QByteArray("\xf0\x9f\x92\x80\x80") << QString::fromUtf8("💀") + QChar(0xDC80) << QString::fromLatin1("\xf0\x9f\x92\x80\x80");
        // The fourth byte is missing, so each of the three present gets an escape of its own, and
        // none is lost or merged with its neighbours.
        QTest::newRow("an emoji cut short") << QByteArray("a\xf0\x9f\x92")
                                            << escaped("a", 0xF0, "") + QChar(0xDC9F) + QChar(0xDC92)
                                            << QString::fromLatin1("a\xf0\x9f\x92");
        // Decoded by the bit pattern, ED B2 80 would be U+DC80, the escape of the single byte
        // 0x80, and the way back would give one byte in place of three. UTF-8 does not allow
        // surrogates, so the three bytes are escaped one by one.
        QTest::newRow("a surrogate written as UTF-8 is no text")
            << QByteArray("\xed\xb2\x80") << QString() + QChar(0xDCED) + QChar(0xDCB2) + QChar(0xDC80)
            << QString::fromLatin1("\xed\xb2\x80");
        // C0 AF is "/" spread over two bytes, which UTF-8 forbids. Taking it as a slash would put
        // a folder separator in the text that the bytes do not have, and would not lead back to
        // them.
        QTest::newRow("an overlong slash") << QByteArray("\xc0\xaf") << QString() + QChar(0xDCC0) + QChar(0xDCAF)
                                           << QString::fromLatin1("\xc0\xaf");
    }
    void anArgumentIsItsBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(argumentText(bytes), text);
        // The way back matters as much as the way in: a file whose name is not UTF-8 can be opened
        // only with its exact bytes.
        QCOMPARE(argumentBytes(text), bytes);
        QCOMPARE(shownArgument(text), shown);
    }

    void takes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("options");
        // The bounds are included: 3600000 ms, one hour, passes here, and 3600001 is among the
        // refusals. The same pairing is used for the lower bound, 10 against 9.
        QTest::newRow("interval at its maximum") << QStringList{"-i", "3600000", "--pty", "l", "f"}
                                                 << "pty l; interval 3600000; files f";
        QTest::newRow("interval at its minimum") << QStringList{"--interval=10", "--pty", "l", "f"}
                                                 << "pty l; interval 10; files f";
        // A port alone means the loopback address, so other machines are not served unless an
        // address is given.
        QTest::newRow("tcp port at its maximum") << QStringList{"--tcp", "65535", "f"} << "tcp 127.0.0.1:65535; files f";
        QTest::newRow("tcp address and port") << QStringList{"--tcp", "0.0.0.0:10110", "f"} << "tcp 0.0.0.0:10110; files f";
        // The brackets keep the address's own colons apart from the one before the port. Port 0 is
        // accepted for TCP, while a UDP target with port 0 is refused.
        QTest::newRow("tcp v6 address") << QStringList{"--tcp", "[::1]:0", "f"} << "tcp ::1:0; files f";
        // The host stays as the text given: a UDP target may be a name, where a TCP address has to
        // be numeric.
        QTest::newRow("udp port at its maximum") << QStringList{"--udp", "gps.local:65535", "f"}
                                                 << "udp gps.local:65535; files f";
        QTest::newRow("cycles at their maximum") << QStringList{"-c", "1000000000", "--pty", "l", "f"}
                                                 << "pty l; cycles 1000000000; files f";
        QTest::newRow("value joined to a short option") << QStringList{"-p3", "f"} << "port 3; files f";
        // In a cluster, "q" takes no value and "p" takes the rest, "3". In the next row nothing is
        // left after "p", so its value is the next argument.
        QTest::newRow("flag and value joined") << QStringList{"-qp3", "f"} << "port 3; quiet; files f";
        QTest::newRow("flag and option joined, value apart") << QStringList{"-qp", "3", "f"} << "port 3; quiet; files f";
        // Negative numbers within the 16-bit range are taken here. Whether a port with that number
        // exists is not the parser's question.
        QTest::newRow("long option with =") << QStringList{"--port=-2", "f"} << "port -2; files f";
        // The option may be repeated with different numbers, and its two names feed one list in
        // the order written.
        QTest::newRow("short and long names, in order") << QStringList{"-p", "1", "--port", "2", "-p3", "f"}
                                                        << "port 1; port 2; port 3; files f";
        QTest::newRow("a device by its path") << QStringList{"-d", "/dev/ttyACM0", "f"} << "device /dev/ttyACM0; files f";
        // The speed rows also cover the three spellings: value apart, joined as in "-s38400", and
        // after "=" as in "--speed=57600".
        QTest::newRow("speed 4800") << QStringList{"-s", "4800", "-d", "/dev/x", "f"} << "device /dev/x; speed 4800; files f";
        QTest::newRow("speed 19200") << QStringList{"-s", "19200", "-d", "/dev/x", "f"} << "device /dev/x; speed 19200; files f";
        QTest::newRow("speed 38400") << QStringList{"-s38400", "-d", "/dev/x", "f"} << "device /dev/x; speed 38400; files f";
        QTest::newRow("speed 57600") << QStringList{"--speed=57600", "-d", "/dev/x", "f"} << "device /dev/x; speed 57600; files f";
        QTest::newRow("speed 115200") << QStringList{"-s", "115200", "-d", "/dev/x", "f"} << "device /dev/x; speed 115200; files f";
        QTest::newRow("log time") << QStringList{"-t", "--pty", "l", "f"} << "pty l; log time; files f";
        // A point and a comma both mark the decimals, whatever the system's language; "0,5" below
        // is read as 0.5.
        QTest::newRow("rate with a decimal point") << QStringList{"-t", "-r", "2.5", "--pty", "l", "f"}
                                                   << "pty l; log time; rate 2.5; files f";
        QTest::newRow("rate with a decimal comma") << QStringList{"--log-time", "--rate=0,5", "--pty", "l", "f"}
                                                   << "pty l; log time; rate 0.5; files f";
        // A flag and a value option in one cluster: "t" turns log time on, and "r" takes the next
        // argument.
        QTest::newRow("rate at its minimum") << QStringList{"-tr", "0.1", "--pty", "l", "f"} << "pty l; log time; rate 0.1; files f";
        QTest::newRow("rate at its maximum") << QStringList{"-t", "-r100", "--pty", "l", "f"} << "pty l; log time; rate 100; files f";
        // --now does not choose the pace, so it goes with an interval here and with log time in
        // the row below.
        QTest::newRow("now with the interval") << QStringList{"--now", "-i", "100", "--pty", "l", "f"}
                                               << "pty l; interval 100; now; files f";
        QTest::newRow("now with log time") << QStringList{"--now", "-t", "--pty", "l", "f"} << "pty l; log time; now; files f";
        // --check lifts the need for an output, though not for a file: without one it is refused.
        // An output given beside it is still read, as the next row shows.
        QTest::newRow("check alone, no output needed") << QStringList{"--check", "f"} << "check; files f";
        QTest::newRow("check with an output") << QStringList{"--check", "--udp", "h:1", "f", "g"} << "udp h:1; check; files f,g";
        // Arguments that are not options are collected in order wherever they stand; the first one
        // does not end the options.
        QTest::newRow("files between options") << QStringList{"a", "--pty", "l", "b", "-q", "c"}
                                               << "pty l; quiet; files a,b,c";
        // Port 0 lets the system pick a free port, so two of them do not clash and the check for
        // repeats must leave them alone.
        QTest::newRow("tcp port 0 twice: two free ports") << QStringList{"--tcp", "0", "--tcp", "0", "f"}
                                                         << "tcp 127.0.0.1:0; tcp 127.0.0.1:0; files f";
        // A repeat means the same address and the same port; sharing one of the two is not enough.
        // The next row applies this to UDP.
        QTest::newRow("one tcp port on two addresses") << QStringList{"--tcp", "10110", "--tcp", "[::1]:10110", "f"}
                                                       << "tcp 127.0.0.1:10110; tcp ::1:10110; files f";
        QTest::newRow("one udp port on two hosts") << QStringList{"--udp", "a:10110", "--udp", "b:10110", "f"}
                                                   << "udp a:10110; udp b:10110; files f";
        QTest::newRow("two virtual ports in one folder") << QStringList{"--pty", "/tmp/a", "--pty", "/tmp/b", "f"}
                                                         << "pty /tmp/a; pty /tmp/b; files f";
        // After "--" even the name of a real option, "-p", is a file, which is how a file whose
        // name starts with a dash can be given.
        QTest::newRow("-- ends the options") << QStringList{"--pty", "l", "--", "-p", "--x"} << "pty l; files -p,--x";
        QTest::newRow("- is a file") << QStringList{"--pty", "l", "-"} << "pty l; files -";
    }

    void takes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, options);
        const CommandLine commandLine = parseCommandLine(arguments);
        // Compared first, so that when a line is refused by mistake the test output shows the
        // reason and not just a different action.
        QCOMPARE(commandLine.error, QString());
        QCOMPARE(commandLine.action, CommandLine::Action::Replay);
        QCOMPARE(describe(commandLine.options), options);
    }

    void refuses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        // Both a file and an output are missing here, and the file is the one told.
        QTest::newRow("nothing at all") << QStringList() << "Nenhum arquivo foi informado.";
        QTest::newRow("no output") << QStringList{"f"} << "Nenhuma saída foi informada; use “-p”, “-d”, “--pty”, “--tcp” ou “--udp”.";
        // Repeating is refused even when the two values agree.
        QTest::newRow("speed twice") << QStringList{"-s", "4800", "-s", "4800", "--pty", "l", "f"}
                                     << "A opção “-s” foi informada mais de uma vez.";
        // The two names are one option, and the message uses the name of the second occurrence, as
        // the user wrote it.
        QTest::newRow("speed by both names") << QStringList{"-s", "4800", "--speed=9600", "--pty", "l", "f"}
                                             << "A opção “--speed” foi informada mais de uma vez.";
        QTest::newRow("interval twice") << QStringList{"-i", "50", "--interval", "60", "--pty", "l", "f"}
                                        << "A opção “--interval” foi informada mais de uma vez.";
        QTest::newRow("cycles twice") << QStringList{"-c", "1", "-c1", "--pty", "l", "f"}
                                      << "A opção “-c” foi informada mais de uma vez.";
        QTest::newRow("interval past its maximum") << QStringList{"-i", "3600001", "--pty", "l", "f"}
                                                   << "Intervalo inválido: “3600001”; use um número de milissegundos de 10 a 3.600.000.";
        QTest::newRow("interval under its minimum") << QStringList{"-i", "9", "--pty", "l", "f"}
                                                    << "Intervalo inválido: “9”; use um número de milissegundos de 10 a 3.600.000.";
        // One past the maximum that the accepting rows allow, 1000000000.
        QTest::newRow("cycles past their maximum") << QStringList{"-c", "1000000001", "--pty", "l", "f"}
                                                   << "Número de ciclos inválido: “1000000001”; use um número inteiro a partir de 1.";
        // 65536 is the first number that does not fit in 16 bits; it must be refused and not
        // wrapped round to 0.
        QTest::newRow("tcp port past its maximum") << QStringList{"--tcp", "65536", "f"}
                                                   << "Endereço TCP inválido: “65536”; use PORTA ou ENDEREÇO:PORTA, como 10110 ou 0.0.0.0:10110.";
        // An empty host is not read as the loopback or as all addresses: a bare port has to come
        // without the colon.
        QTest::newRow("tcp port with an empty host") << QStringList{"--tcp", ":10110", "f"}
                                                     << "Endereço TCP inválido: “:10110”; use PORTA ou ENDEREÇO:PORTA, como 10110 ou 0.0.0.0:10110.";
        QTest::newRow("udp port with an empty host") << QStringList{"--udp", ":10110", "f"}
                                                     << "Destino UDP inválido: “:10110”; use HOST:PORTA, como 127.0.0.1:10110.";
        QTest::newRow("udp port past its maximum") << QStringList{"--udp", "h:65536", "f"}
                                                   << "Destino UDP inválido: “h:65536”; use HOST:PORTA, como 127.0.0.1:10110.";
        QTest::newRow("a speed not offered") << QStringList{"-s", "1200", "--pty", "l", "f"}
                                             << "Velocidade inválida: “1200”; use 4800, 9600, 19200, 38400, 57600 ou 115200.";
        QTest::newRow("a speed past the fastest") << QStringList{"-s", "230400", "--pty", "l", "f"}
                                                  << "Velocidade inválida: “230400”; use 4800, 9600, 19200, 38400, 57600 ou 115200.";
        // The number is 9600, which is offered, but the value must be written as in the list. Port
        // numbers are looser: "+02" is read as 2.
        QTest::newRow("a speed with a leading zero") << QStringList{"-s", "09600", "--pty", "l", "f"}
                                                     << "Velocidade inválida: “09600”; use 4800, 9600, 19200, 38400, 57600 ou 115200.";
        // Log time sets the pace from the recording, so an interval beside it would contradict it.
        // The refusal does not depend on order or spelling: "--interval=200 --log-time", further
        // down, gets the same message with the short names.
        QTest::newRow("log time with an interval") << QStringList{"-t", "-i", "200", "--pty", "l", "f"}
                                                   << "Com “-t”, o ritmo é o do registro: não use “-i” junto.";
        QTest::newRow("a port twice") << QStringList{"-p", "1", "-p", "1", "f"} << "A porta 1 foi informada mais de uma vez.";
        // Ports are compared as numbers, so "+02" repeats 2, and the repeat is found although port
        // 3 stands between them.
        QTest::newRow("a port twice, written two ways") << QStringList{"-p", "2", "-p", "3", "--port=+02", "f"}
                                                        << "A porta 2 foi informada mais de uma vez.";
        QTest::newRow("a device twice") << QStringList{"-d", "/dev/ttyACM0", "--device=/dev/ttyACM0", "f"}
                                        << "O dispositivo “/dev/ttyACM0” foi informado mais de uma vez.";
        // The path holds an escape for the byte 0xE9, and the message must show "café" and not a
        // lone surrogate.
        QTest::newRow("a device twice, its name not UTF-8")
            << QStringList{"-d", argumentText("/dev/caf\xe9"), "-d", argumentText("/dev/caf\xe9"), "f"}
            << QString::fromUtf8("O dispositivo “/dev/café” foi informado mais de uma vez.");
        QTest::newRow("a virtual port twice") << QStringList{"--pty", "l", "--pty", "l", "f"}
                                              << "A porta virtual “l” foi informada mais de uma vez.";
        // Paths are tidied before they are compared, so "/tmp//./gps" is "/tmp/gps", but the
        // message repeats the second one as it was written.
        QTest::newRow("a virtual port twice, written two ways") << QStringList{"--pty", "/tmp/gps", "--pty=/tmp//./gps", "f"}
                                                                << "A porta virtual “/tmp//./gps” foi informada mais de uma vez.";
        // A relative path is compared as it stands from the current folder, so "gps" and its
        // absolute form are the same link.
        QTest::newRow("a virtual port twice, relative and absolute")
            << QStringList{"--pty", "gps", "--pty", QDir::current().absoluteFilePath(QStringLiteral("gps")), "f"}
            << QStringLiteral("A porta virtual “%1” foi informada mais de uma vez.")
                   .arg(QDir::current().absoluteFilePath(QStringLiteral("gps")));
        QTest::newRow("a tcp address twice, written two ways") << QStringList{"--tcp", "10110", "--tcp", "127.0.0.1:10110", "f"}
                                                               << "O endereço TCP 127.0.0.1:10110 foi informado mais de uma vez.";
        // Both spellings parse to the address ::1, which the message writes in its short form,
        // with brackets.
        QTest::newRow("a tcp v6 address twice, written two ways")
            << QStringList{"--tcp", "[::1]:10110", "--tcp=[0:0::1]:10110", "f"}
            << "O endereço TCP [::1]:10110 foi informado mais de uma vez.";
        QTest::newRow("a udp target twice") << QStringList{"--udp", "127.0.0.1:10110", "--udp", "127.0.0.1:10110", "f"}
                                            << "O destino UDP 127.0.0.1:10110 foi informado mais de uma vez.";
        QTest::newRow("a udp v6 target twice, written two ways") << QStringList{"--udp", "[::1]:10110", "--udp", "[0::1]:10110", "f"}
                                                                 << "O destino UDP [::1]:10110 foi informado mais de uma vez.";
        // Host names do not depend on case, so these are one target; the message keeps the case of
        // the second.
        QTest::newRow("a udp host name twice, in two cases")
            << QStringList{"--udp", "Plotter.local:10110", "--udp", "plotter.LOCAL:10110", "f"}
            << "O destino UDP plotter.LOCAL:10110 foi informado mais de uma vez.";
        // A port number is a signed 16-bit value. These two must be refused and not wrapped: 99999
        // cut to 16 bits would be -31073.
        QTest::newRow("a port number out of range") << QStringList{"-p", "99999", "f"}
                                                    << "O número de porta 99999 está fora do intervalo de -32.768 a 32.767.";
        // "-40000" starts with a dash but follows "-p", so it is taken as its value and not as a
        // cluster of options.
        QTest::newRow("a port number far below") << QStringList{"-p", "-40000", "f"}
                                                 << "O número de porta -40000 está fora do intervalo de -32.768 a 32.767.";
        QTest::newRow("an interval with log time after it") << QStringList{"--interval=200", "--log-time", "--pty", "l", "f"}
                                                            << "Com “-t”, o ritmo é o do registro: não use “-i” junto.";
        // The rate speeds up or slows down the recorded times, so it has no meaning when they are
        // not followed.
        QTest::newRow("rate without log time") << QStringList{"-r", "2", "--pty", "l", "f"}
                                               << "A opção “-r” só vale com “-t”, o ritmo do registro.";
        QTest::newRow("rate under its minimum") << QStringList{"-t", "-r", "0.09", "--pty", "l", "f"}
                                                << "Fator de ritmo inválido: “0.09”; use um número de 0,1 a 100, como 2 ou 0,5.";
        // The value is quoted as typed, with its comma, not as the number it was read as.
        QTest::newRow("rate past its maximum") << QStringList{"-t", "-r", "100,5", "--pty", "l", "f"}
                                               << "Fator de ritmo inválido: “100,5”; use um número de 0,1 a 100, como 2 ou 0,5.";
        QTest::newRow("rate of zero") << QStringList{"-t", "-r", "0", "--pty", "l", "f"}
                                      << "Fator de ritmo inválido: “0”; use um número de 0,1 a 100, como 2 ou 0,5.";
        QTest::newRow("rate not a number") << QStringList{"-t", "-r", "2x", "--pty", "l", "f"}
                                           << "Fator de ritmo inválido: “2x”; use um número de 0,1 a 100, como 2 ou 0,5.";
        // 1e1 is 10, inside the range, so the refusal is for the form; "+2" below is refused for
        // the same reason.
        QTest::newRow("rate with an exponent") << QStringList{"-t", "-r", "1e1", "--pty", "l", "f"}
                                               << "Fator de ritmo inválido: “1e1”; use um número de 0,1 a 100, como 2 ou 0,5.";
        QTest::newRow("rate with a sign") << QStringList{"-t", "-r", "+2", "--pty", "l", "f"}
                                          << "Fator de ritmo inválido: “+2”; use um número de 0,1 a 100, como 2 ou 0,5.";
        QTest::newRow("rate twice") << QStringList{"-t", "-r", "2", "-r", "2", "--pty", "l", "f"}
                                    << "A opção “-r” foi informada mais de uma vez.";
        QTest::newRow("check, no file") << QStringList{"--check"} << "Nenhum arquivo foi informado.";
        // "--device=" does carry a value, an empty one, so this is not the "missing value" case;
        // the row below does the same with a separate empty argument.
        QTest::newRow("empty device path") << QStringList{"--device=", "f"} << "A opção “--device” precisa de um caminho.";
        QTest::newRow("empty link") << QStringList{"--pty", "", "f"} << "A opção “--pty” precisa de um caminho.";
        QTest::newRow("port not a number") << QStringList{"-p", "COM1", "f"} << "“COM1” não é um número de porta.";
        // Both values are bad, and only the first in the order of the command line is told.
        QTest::newRow("first value refused is the one told") << QStringList{"-i", "5", "-c", "0", "--pty", "l", "f"}
                                                             << "Intervalo inválido: “5”; use um número de milissegundos de 10 a 3.600.000.";
        // A bad value before --help wins over it. With --help first, as in answersAtOnce_data, the
        // help is given and the bad value is not looked at.
        QTest::newRow("a refused value before --help") << QStringList{"-i", "5", "--help"}
                                                       << "Intervalo inválido: “5”; use um número de milissegundos de 10 a 3.600.000.";
    }

    void refuses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const CommandLine commandLine = parseCommandLine(arguments);
        QCOMPARE(commandLine.action, CommandLine::Action::BadUsage);
        QCOMPARE(commandLine.error, error);
    }

    // Command lines answered without a replay: neither a file nor an output is asked for. Only the
    // action is compared.
    void answersAtOnce_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<CommandLine::Action>("action");
        QTest::newRow("help alone") << QStringList{"-h"} << CommandLine::Action::Help;
        QTest::newRow("help before a refused value") << QStringList{"--help", "-i", "5"} << CommandLine::Action::Help;
        // An unknown option does not hide the help even when it comes first, unlike a refused
        // value.
        QTest::newRow("help beside an unknown option") << QStringList{"--bogus", "--help"} << CommandLine::Action::Help;
        QTest::newRow("version") << QStringList{"--version", "f"} << CommandLine::Action::Version;
        QTest::newRow("list of ports, no file needed") << QStringList{"--list-ports"} << CommandLine::Action::ListPorts;
    }

    void answersAtOnce()
    {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLine::Action, action);
        QCOMPARE(parseCommandLine(arguments).action, action);
    }

    // The parser's messages in our words, each option as it was written, in “ ” quotes.
    void ourTranslationOfTheParser_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown long option") << QStringList{"--baud", "9600", "f"} << "Opção desconhecida: “--baud”.";
        QTest::newRow("unknown short option") << QStringList{"-x", "f"} << "Opção desconhecida: “-x”.";
        // Two or more take the plural wording, and the names are listed in the order given.
        QTest::newRow("two unknown options") << QStringList{"-x", "--baud", "f"} << "Opções desconhecidas: “-x”, “--baud”.";
        // The dashes are kept as typed, so "--x" is not reported as "-x", which is a different
        // option.
        QTest::newRow("unknown long option of one letter") << QStringList{"--x", "f"} << "Opção desconhecida: “--x”.";
        // Only the unknown letter is named, with a dash of its own, since "q" is a valid flag.
        QTest::newRow("unknown option in a cluster") << QStringList{"-qx", "f"} << "Opção desconhecida: “-x”.";
        // Here the whole cluster is quoted, as the value is missing after the argument "-qs" as it
        // was written.
        QTest::newRow("value missing in a cluster") << QStringList{"f", "-qs"} << "Falta o valor depois de “-qs”.";
        QTest::newRow("value missing") << QStringList{"f", "--pty"} << "Falta o valor depois de “--pty”.";
        QTest::newRow("value on a flag") << QStringList{"--quiet=yes", "--pty", "l", "f"} << "A opção “--quiet” não aceita valor.";
    }

    void ourTranslationOfTheParser()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        // The parser's own messages pass through Qt's translation, so the replacement texts act
        // only while this translator is installed. It is removed right after the parse, before the
        // comparisons, because a failed one leaves the function at once.
        ParserTexts texts;
        QVERIFY(QCoreApplication::installTranslator(&texts));
        const CommandLine commandLine = parseCommandLine(arguments);
        QCoreApplication::removeTranslator(&texts);
        QCOMPARE(commandLine.action, CommandLine::Action::BadUsage);
        QCOMPARE(commandLine.error, error);
    }

    // The program itself: exit status 2, the reason and the pointer to --help on standard
    // error, nothing on standard output. The parser's messages in our words whether or not
    // Qt's own Portuguese, worded otherwise, is installed.
    void theProgramRefuses_data()
    {
        // Many of these repeat cases from refuses_data, this time through the whole program, to
        // show that the message reaches the user unchanged.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("nothing at all") << QStringList() << "Nenhum arquivo foi informado.";
        QTest::newRow("no output") << QStringList{"f.nmea"} << "Nenhuma saída foi informada; use “-p”, “-d”, “--pty”, “--tcp” ou “--udp”.";
        QTest::newRow("unknown long option") << QStringList{"--baud", "9600", "f"} << "Opção desconhecida: “--baud”.";
        QTest::newRow("unknown short option") << QStringList{"-x", "f"} << "Opção desconhecida: “-x”.";
        QTest::newRow("value missing") << QStringList{"f", "--pty"} << "Falta o valor depois de “--pty”.";
        QTest::newRow("value on a flag") << QStringList{"--quiet=yes", "--pty", "l", "f"} << "A opção “--quiet” não aceita valor.";
        QTest::newRow("port not a number") << QStringList{"-p", "COM1", "f"} << "“COM1” não é um número de porta.";
        QTest::newRow("port out of range") << QStringList{"-p", "99999", "f"}
                                           << "O número de porta 99999 está fora do intervalo de -32.768 a 32.767.";
        QTest::newRow("port twice") << QStringList{"-p", "1", "-p", "1", "f"} << "A porta 1 foi informada mais de uma vez.";
        QTest::newRow("device twice") << QStringList{"-d", "/dev/ttyUSB0", "-d", "/dev/ttyUSB0", "f"}
                                      << "O dispositivo “/dev/ttyUSB0” foi informado mais de uma vez.";
        QTest::newRow("virtual port twice") << QStringList{"--pty", "l", "--pty", "l", "f"}
                                            << "A porta virtual “l” foi informada mais de uma vez.";
        QTest::newRow("speed not offered") << QStringList{"-s", "1200", "--pty", "l", "f"}
                                           << "Velocidade inválida: “1200”; use 4800, 9600, 19200, 38400, 57600 ou 115200.";
        QTest::newRow("log time with an interval") << QStringList{"-t", "-i", "200", "--pty", "l", "f"}
                                                   << "Com “-t”, o ritmo é o do registro: não use “-i” junto.";
        QTest::newRow("rate without log time") << QStringList{"-r", "2", "--pty", "l", "f"}
                                               << "A opção “-r” só vale com “-t”, o ritmo do registro.";
        QTest::newRow("rate out of range") << QStringList{"-t", "-r", "101", "--pty", "l", "f"}
                                           << "Fator de ritmo inválido: “101”; use um número de 0,1 a 100, como 2 ou 0,5.";
        QTest::newRow("speed twice") << QStringList{"-s", "4800", "-s", "4800", "--pty", "l", "f"}
                                     << "A opção “-s” foi informada mais de uma vez.";
        QTest::newRow("interval too short") << QStringList{"-i", "9", "--pty", "l", "f"}
                                            << "Intervalo inválido: “9”; use um número de milissegundos de 10 a 3.600.000.";
        QTest::newRow("interval too long") << QStringList{"--interval=3600001", "--pty", "l", "f"}
                                           << "Intervalo inválido: “3600001”; use um número de milissegundos de 10 a 3.600.000.";
        // The value must be a bare number: a unit is not read, and "1s" is not cut down to 1.
        QTest::newRow("interval not a number") << QStringList{"-i", "1s", "--pty", "l", "f"}
                                               << "Intervalo inválido: “1s”; use um número de milissegundos de 10 a 3.600.000.";
        // Zero does not ask for an endless replay; leaving the option out is the way to set no
        // count.
        QTest::newRow("no cycles") << QStringList{"-c", "0", "--pty", "l", "f"}
                                   << "Número de ciclos inválido: “0”; use um número inteiro a partir de 1.";
        QTest::newRow("interval twice") << QStringList{"-i", "50", "-i", "60", "--pty", "l", "f"}
                                        << "A opção “-i” foi informada mais de uma vez.";
        QTest::newRow("tcp port out of range") << QStringList{"--tcp", "65536", "f"}
                                               << "Endereço TCP inválido: “65536”; use PORTA ou ENDEREÇO:PORTA, como 10110 ou 0.0.0.0:10110.";
        QTest::newRow("tcp port with an empty host") << QStringList{"--tcp", ":10110", "f"}
                                                     << "Endereço TCP inválido: “:10110”; use PORTA ou ENDEREÇO:PORTA, como 10110 ou 0.0.0.0:10110.";
        // The program listens on the TCP address, so it has to be numeric, and a name is refused
        // without being looked up.
        QTest::newRow("tcp address not an address") << QStringList{"--tcp", "here:10110", "f"}
                                                    << "Endereço TCP inválido: “here:10110”; use PORTA ou ENDEREÇO:PORTA, como 10110 ou 0.0.0.0:10110.";
        QTest::newRow("udp without a port") << QStringList{"--udp", "127.0.0.1", "f"}
                                            << "Destino UDP inválido: “127.0.0.1”; use HOST:PORTA, como 127.0.0.1:10110.";
        // A datagram needs a real port to go to, so the 0 that TCP accepts as "any free port" is
        // refused here.
        QTest::newRow("udp port zero") << QStringList{"--udp", "127.0.0.1:0", "f"}
                                       << "Destino UDP inválido: “127.0.0.1:0”; use HOST:PORTA, como 127.0.0.1:10110.";
    }

    void theProgramRefuses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        QProcess replay;
        replay.start(QStringLiteral(QUARVEL_REPLAY_BINARY), arguments);
        // Also false when the program could not be started. The 30 seconds only bound a program
        // that hangs, for instance by starting a replay it should have refused.
        QVERIFY(replay.waitForFinished(30000));
        // Checked before the exit code, which has no meaning after a crash.
        QCOMPARE(replay.exitStatus(), QProcess::NormalExit);
        QCOMPARE(replay.exitCode(), 2);
        // Compared whole, line ends included, so an extra warning on standard error fails the row
        // too.
        QCOMPARE(QString::fromUtf8(replay.readAllStandardError()),
                 QStringLiteral("quarvel-replay: %1\nUse “quarvel-replay --help” para ver as opções.\n").arg(error));
        QCOMPARE(replay.readAllStandardOutput(), QByteArray());
    }

    // An answer that cannot reach standard output is a failure, said on standard error.
    void anAnswerThatCannotBeWrittenFails_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("help") << QStringList{"--help"};
        QTest::newRow("version") << QStringList{"--version"};
        QTest::newRow("list of ports") << QStringList{"--list-ports"};
    }

    void anAnswerThatCannotBeWrittenFails()
    {
        QFETCH(QStringList, arguments);
        QProcess replay;
        // On Linux, writing to /dev/full always fails for lack of space, which is the reason the
        // message gives.
        replay.setStandardOutputFile(QStringLiteral("/dev/full"));
        replay.start(QStringLiteral(QUARVEL_REPLAY_BINARY), arguments);
        QVERIFY(replay.waitForFinished(30000));
        QCOMPARE(replay.exitStatus(), QProcess::NormalExit);
        // 1 tells a failure at run time from the 2 given for a refused command line.
        QCOMPARE(replay.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(replay.readAllStandardError()),
                 QStringLiteral("quarvel-replay: Não foi possível escrever na saída padrão: não há espaço livre no "
                                "dispositivo.\n"));
    }
};

// A core application is enough: it is needed for installing the translator and for QProcess, and
// no window is opened.
QTEST_GUILESS_MAIN(TestOptions)
#include "tst_options.moc"
