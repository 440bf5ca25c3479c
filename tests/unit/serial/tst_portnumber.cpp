/*
 * Runs Qt Test cases for two steps: turning typed text into a port number, and turning a port
 * number into a serial device. The parsing tests call parsePortNumber alone. The others fill a
 * test::DeviceDir with nodes, UART types and USB attributes, then ask its ports() for the device
 * list, one device or a description. Each of these builds its own directory, so the only state
 * shared between runs is the default locale, which one test changes and puts back. Failures are
 * expected as an Error whose Portuguese text matches exactly, so a change of wording has to be
 * made here too.
 */
#include "common/error.h"
#include "serial/portnumber.h"
#include "support/devicedir.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QScopeGuard>
#include <QTest>

using namespace quarvel;

// Qt Test runs the private slots. A slot ending in _data fills the table for the slot of the same
// name, which then runs once per row in a fresh call.
class TestPortNumber : public QObject
{
    Q_OBJECT

private slots:
    void acceptsPlainDecimals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::newRow("one") << "1" << 1;
        QTest::newRow("spaces around") << "  12\t" << 12;
        QTest::newRow("plus sign") << "+3" << 3;
        QTest::newRow("leading zeros") << "007" << 7;
        QTest::newRow("zero") << "0" << 0;
        // Parsing checks only the form and the range. Zero and negative numbers pass here and are
        // refused later, when deviceFor() looks them up.
        QTest::newRow("negative") << "-4" << -4;
        // Both ends of the range are included; 32768 and -32769 are refused in the next table.
        QTest::newRow("largest") << "32767" << 32767;
        QTest::newRow("smallest") << "-32768" << -32768;
    }
    void acceptsPlainDecimals()
    {
        // QFETCH finds a column by the variable's name and type, so both must agree with
        // addColumn.
        QFETCH(QString, text);
        QFETCH(int, number);
        QCOMPARE(int(parsePortNumber(text)), number);
    }

    void refusesEverythingElse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("says");
        QTest::newRow("empty") << "" << "Nenhum número de porta foi informado.";
        // Spaces are stripped before the check for emptiness, so this gives the same message as no
        // text at all.
        QTest::newRow("only spaces") << "   " << "Nenhum número de porta foi informado.";
        QTest::newRow("port name") << "COM1" << "“COM1” não é um número de porta.";
        // The message quotes the text after trimming, without the space and the tab.
        QTest::newRow("port name with spaces around") << " COM1\t" << "“COM1” não é um número de porta.";
        QTest::newRow("device path") << "/dev/ttyUSB0" << "“/dev/ttyUSB0” não é um número de porta.";
        QTest::newRow("fraction") << "1.5" << "“1.5” não é um número de porta.";
        QTest::newRow("exponent") << "1e2" << "“1e2” não é um número de porta.";
        QTest::newRow("hexadecimal") << "0x10" << "“0x10” não é um número de porta.";
        QTest::newRow("sign alone") << "-" << "“-” não é um número de porta.";
        QTest::newRow("two signs") << "+-1" << "“+-1” não é um número de porta.";
        QTest::newRow("space inside") << "1 2" << "“1 2” não é um número de porta.";
        // A well-formed number outside the range gets a message of its own. It repeats the number
        // as typed, without the grouping point that the limits carry.
        QTest::newRow("one past the largest") << "32768"
                                              << "O número de porta 32768 está fora do intervalo de -32.768 a 32.767.";
        QTest::newRow("one past the smallest") << "-32769"
                                               << "O número de porta -32769 está fora do intervalo de -32.768 a 32.767.";
        QTest::newRow("five nines") << " 99999 " << "O número de porta 99999 está fora do intervalo de -32.768 a 32.767.";
        QTest::newRow("far below") << "-40000" << "O número de porta -40000 está fora do intervalo de -32.768 a 32.767.";
        // Twenty digits exceed even 64 bits. The text is still a decimal number, so a failed
        // conversion must be reported as out of range and not as "não é um número".
        QTest::newRow("far too long") << "99999999999999999999"
                                      << "O número de porta 99999999999999999999 está fora do intervalo de -32.768 a 32.767.";
        // U+0661 is a digit in Unicode, but only ASCII digits count.
        QTest::newRow("non-ASCII digits") << QString::fromUtf8("\u0661")
                                          << QString::fromUtf8("“\u0661” não é um número de porta.");
        // The NUL is appended as a QChar because converting a C string would stop at it and leave
        // a plain, valid "1".
        const QString withNul = QStringLiteral("1") + QChar(u'\0');
        QTest::newRow("a NUL after the digits") << withNul << QStringLiteral("“%1” não é um número de porta.").arg(withNul);
    }
    void refusesEverythingElse()
    {
        QFETCH(QString, text);
        QFETCH(QString, says);
        try {
            // If this returns, QFAIL records the failure and ends the row; the checks in the
            // handler run only when an Error was thrown.
            parsePortNumber(text);
            QFAIL("accepted");
        } catch (const Error &error) {
            QCOMPARE(error.code(), ErrorCode::PortNumberInvalid);
            QCOMPARE(error.text(), says);
        }
    }

    void numbersThePortsPresent_data()
    {
        QTest::addColumn<QStringList>("nodes");
        QTest::addColumn<QStringList>("uarts"); // ttyS entries with hardware behind them
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("locale"); // the user's, where it matters

        // ttyS entries without hardware are left out, and tty0 and console belong to no listed
        // family, so the adapter becomes port 1.
        QTest::newRow("one USB adapter, no real UART")
            << QStringList{"ttyS0", "ttyS1", "ttyS2", "ttyUSB0", "tty0", "console"} << QStringList{}
            << QStringList{"ttyUSB0"} << "";
        QTest::newRow("a real COM port comes first")
            << QStringList{"ttyS0", "ttyS1", "ttyUSB0"} << QStringList{"ttyS0"}
            << QStringList{"ttyS0", "ttyUSB0"} << "";
        // Expected order is ttyS, ttyUSB, ttyACM, ttyAMA, rfcomm, which is not alphabetical.
        // Within a family the number decides: ttyUSB2 comes before ttyUSB10, where a plain text
        // sort would put "10" first.
        const QStringList mixed{"rfcomm0", "ttyAMA0", "ttyACM1", "ttyUSB10", "ttyUSB2", "ttyACM0", "ttyS10", "ttyS2"};
        const QStringList inOrder{"ttyS2", "ttyS10", "ttyUSB2", "ttyUSB10", "ttyACM0", "ttyACM1", "ttyAMA0", "rfcomm0"};
        QTest::newRow("families in order, numbers by value")
            << mixed << QStringList{"ttyS10", "ttyS2"} << inOrder << "pt_BR";
        QTest::newRow("numbers by value in the C locale") << mixed << QStringList{"ttyS10", "ttyS2"} << inOrder << "C";
        // A name must be a known prefix followed by digits and nothing else: a missing number, a
        // letter, text in front or a suffix each rule it out.
        QTest::newRow("names that only look alike are not ports")
            << QStringList{"ttyUSB", "ttyUSBx", "xttyUSB0", "ttyUSB0.bak", "pts"} << QStringList{}
            << QStringList{} << "";
        QTest::newRow("empty directory") << QStringList{} << QStringList{} << QStringList{} << "";
    }
    void numbersThePortsPresent()
    {
        QFETCH(QStringList, nodes);
        QFETCH(QStringList, uarts);
        QFETCH(QStringList, expected);
        QFETCH(QString, locale);
        // A default-constructed QLocale holds the current default, kept here so that it can be
        // restored.
        const QLocale before;
        if (!locale.isEmpty())
            QLocale::setDefault(QLocale(locale));
        // The guard restores the locale on every way out, including the early return of a failed
        // QCOMPARE; otherwise later rows would run under this row's locale.
        const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });

        test::DeviceDir dir;
        for (const QString &node : nodes) {
            dir.addNode(node);
            // Matches ttyS0 but not ttyUSB0, whose fourth letter is U. Nodes listed in uarts get
            // type 4, the other ttyS nodes type 0, which keeps them off the list.
            if (node.startsWith("ttyS"))
                dir.setUartType(node, uarts.contains(node) ? 4 : 0);
        }
        QStringList devices;
        for (const QString &name : expected)
            devices.append(dir.devPath() + "/" + name);

        QCOMPARE(dir.ports().devices(), devices);
        // Port numbers start at 1 and list indexes at 0, so port 1 is devices.at(0).
        for (int n = 1; n <= devices.size(); ++n)
            QCOMPARE(dir.ports().deviceFor(n), devices.at(n - 1));
    }

    // Here ttyS0 has a node but no UART type was ever set, unlike the type 0 entries above. It
    // must be skipped without an error and must not use up a number: ttyUSB0 is alone in the list.
    void aUartWithoutSysfsEntryIsLeftOut()
    {
        test::DeviceDir dir;
        dir.addNode("ttyS0");
        dir.addNode("ttyUSB0");
        QCOMPARE(dir.ports().devices(), QStringList{dir.devPath() + "/ttyUSB0"});
    }

    void numbersOutsideTheListFail_data()
    {
        QTest::addColumn<QStringList>("nodes");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("says"); // %1 is the device directory
        const QStringList two{"ttyUSB0", "ttyACM0"};
        QTest::newRow("past the end")
            << two << 3 << "A porta 3 não existe; as portas encontradas são 1 = %1/ttyUSB0, 2 = %1/ttyACM0.";
        // Zero must not reach index -1 of the list; it fails with the same message as a number
        // past the end.
        QTest::newRow("zero") << two << 0 << "A porta 0 não existe; as portas encontradas são 1 = %1/ttyUSB0, 2 = %1/ttyACM0.";
        QTest::newRow("negative")
            << two << -1 << "A porta -1 não existe; as portas encontradas são 1 = %1/ttyUSB0, 2 = %1/ttyACM0.";
        QTest::newRow("one port") << QStringList{"ttyUSB0"} << 2
                                  << "A porta 2 não existe; as portas encontradas são 1 = %1/ttyUSB0.";
        QTest::newRow("no port at all") << QStringList{} << 1
                                        << "A porta 1 não existe; nenhuma porta serial foi encontrada.";
    }
    void numbersOutsideTheListFail()
    {
        QFETCH(QStringList, nodes);
        QFETCH(int, number);
        QFETCH(QString, says);
        test::DeviceDir dir;
        for (const QString &node : nodes)
            dir.addNode(node);
        try {
            dir.ports().deviceFor(number);
            QFAIL("a device was named");
        } catch (const Error &error) {
            QCOMPARE(error.code(), ErrorCode::PortNotFound);
            // arg() replaces every %1, so one call fills in the directory for both ports of a
            // two-port message.
            QCOMPARE(error.text(), says.arg(dir.devPath()));
        }
    }

    void describesEachPortByWhatTheSystemKnows()
    {
        test::DeviceDir dir;
        // Checked before anything is plugged in, since an empty list has its own sentence.
        QCOMPARE(dir.ports().describe(), QStringLiteral("Nenhuma porta serial foi encontrada."));

        // The two adapters sit at different depths, 1-1:1.0/ttyUSB0 and 1-2:1.0, and both must
        // lead to their USB attributes.
        dir.plugUsb(QStringLiteral("ttyUSB0"), QStringLiteral("1-1"), QStringLiteral("1-1:1.0/ttyUSB0"),
                    {{"idVendor", "067b"},
                     {"idProduct", "2303"},
                     {"manufacturer", "Prolific Technology Inc."},
                     {"product", "USB-Serial Controller"},
                     {"serial", "A1B2C3"}});
        // With no maker, product or serial strings, the description falls back to the two ids,
        // "USB 1546:01a8".
        dir.plugUsb(QStringLiteral("ttyACM0"), QStringLiteral("1-2"), QStringLiteral("1-2:1.0"),
                    {{"idVendor", "1546"}, {"idProduct", "01a8"}});
        // Added last but expected as port 1, because the order comes from the family and not from
        // when a node appeared.
        dir.addNode(QStringLiteral("ttyS0"));
        dir.setUartType(QStringLiteral("ttyS0"), 4);
        // A built-in UART's device in sysfs has no USB device above it, and says nothing.
        const QString uart = dir.sysPath() + QStringLiteral("/devices/platform/serial8250");
        QVERIFY(QDir().mkpath(uart));
        // QFile::link does not create directories, so the class/tty/ttyS0 entry must exist by now.
        QVERIFY(QFile::link(uart, dir.sysPath() + QStringLiteral("/class/tty/ttyS0/device")));
        QVERIFY(QDir().mkpath(dir.devPath() + QStringLiteral("/serial/by-id")));
        const QString byId = dir.devPath() + QStringLiteral("/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_"
                                                            "Controller_A1B2C3-if00-port0");
        // The relative target is resolved from the by-id directory: two levels up is the device
        // directory, so the link leads to ttyUSB0. The description shows the link's own path.
        QVERIFY(QFile::link(QStringLiteral("../../ttyUSB0"), byId));

        const QString expected = QStringLiteral("1 = %1/ttyS0\n"
                                                "2 = %1/ttyUSB0 (Prolific Technology Inc. USB-Serial Controller, "
                                                "nº de série A1B2C3, %2)\n"
                                                "3 = %1/ttyACM0 (USB 1546:01a8)")
                                     .arg(dir.devPath(), byId);
        QCOMPARE(dir.ports().describe(), expected);
        // A number outside the list names the same ports the same way.
        try {
            dir.ports().deviceFor(4);
            QFAIL("a device was named");
        } catch (const Error &error) {
            // The error lists the ports as describe() does, with ", " in place of line breaks. The
            // copy is needed because replace() changes the string in place.
            QCOMPARE(error.text(), QStringLiteral("A porta 4 não existe; as portas encontradas são %1.")
                                       .arg(QString(expected).replace(u'\n', QStringLiteral(", "))));
        }
    }

    // Whoever made the adapter wrote its strings: they show as data, by name where a
    // character would break, hide or reorder the text, cut at 64 characters, and never
    // make a port of their own in the list.
    void showsWhatAnAdapterSaysAsData_data()
    {
        // Each row replaces one string of an adapter that otherwise reads Acme, Cabo, S1, so the
        // rest of the line must stay unchanged.
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown"); // the first port's line

        const QString ellipsis(QChar(0x2026));
        // Shown raw, the line feed would start a second line that looks like a real port 2.
        QTest::newRow("a port of its own in the maker") << "manufacturer" << QByteArray("Acme\n2 = /dev/ttyUSB9")
                                                        << "1 = %1/ttyUSB0 (Acme<LF>2 = /dev/ttyUSB9 Cabo, nº de série S1)";
        QTest::newRow("CR LF in the product") << "product" << QByteArray("Cabo\r\n2 = /dev/ttyUSB9 (x)")
                                              << "1 = %1/ttyUSB0 (Acme Cabo<CR><LF>2 = /dev/ttyUSB9 (x), nº de série S1)";
        QTest::newRow("a terminal's colour in the serial") << "serial" << QByteArray("\x1b[31mS1\x1b[0m")
                                                           << "1 = %1/ttyUSB0 (Acme Cabo, nº de série <ESC>[31mS1<ESC>[0m)";
        // The literal is split because a hex escape takes in every hex digit that follows;
        // unsplit, the 2 would join \x9b.
        QTest::newRow("a C1 escape in UTF-8") << "product" << QByteArray("\xc2\x9b" "2J")
                                              << "1 = %1/ttyUSB0 (Acme <CSI>2J, nº de série S1)";
        QTest::newRow("a right-to-left override") << "manufacturer" << QByteArray("Acme\xe2\x80\xae" "21")
                                                  << "1 = %1/ttyUSB0 (Acme<RLO>21 Cabo, nº de série S1)";
        QTest::newRow("a line separator") << "product" << QByteArray("Ca\xe2\x80\xa8" "bo")
                                          << "1 = %1/ttyUSB0 (Acme Ca<LS>bo, nº de série S1)";
        QTest::newRow("markup stays text") << "product" << QByteArray("<b>x</b> &amp;")
                                           << "1 = %1/ttyUSB0 (Acme <b>x</b> &amp;, nº de série S1)";
        // A lone \xe9 is not valid UTF-8, so the bytes are read as Latin-1, giving é.
        QTest::newRow("Latin-1") << "manufacturer" << QByteArray("Jos\xe9") << "1 = %1/ttyUSB0 (José Cabo, nº de série S1)";
        QTest::newRow("300 characters") << "manufacturer" << QByteArray(300, 'M')
                                        << "1 = %1/ttyUSB0 (" + QString(64, u'M') + ellipsis + " Cabo, nº de série S1)";
        // Exactly 64 characters fit, so no ellipsis is added.
        QTest::newRow("64 characters, whole") << "serial" << QByteArray(64, '7')
                                              << "1 = %1/ttyUSB0 (Acme Cabo, nº de série " + QString(64, u'7') + ")";
        // The bound counts the characters shown, and a name is never cut: twelve <ESC> make 60,
        // and a thirteenth would make 65.
        QTest::newRow("names across the bound") << "serial" << QByteArray(300, '\x1b')
                                                << "1 = %1/ttyUSB0 (Acme Cabo, nº de série " + QStringLiteral("<ESC>").repeated(12)
                + ellipsis + ")";
        // A sysfs attribute is a page at most: past it nothing is read, here the last
        // character's second byte, so what was read is no UTF-8 and shows as Latin-1.
        QTest::newRow("a string past a page is read to the page")
            << "manufacturer" << "\xc3\xa9" + QByteArray(4093, 'M') + "\xc3\xa9"
            << "1 = %1/ttyUSB0 (" + QString::fromLatin1("\xc3\xa9") + QString(62, u'M') + ellipsis + " Cabo, nº de série S1)";
        // The last character takes two UTF-16 units, so 63 + 2 = 65 passes the bound. It is
        // dropped whole, as half a surrogate pair would be broken text.
        QTest::newRow("a character past the BMP across the bound")
            << "product" << QByteArray(63, 'x') + "\xf0\x9f\x92\x80"
            << "1 = %1/ttyUSB0 (Acme " + QString(63, u'x') + ellipsis + ", nº de série S1)";
    }
    void showsWhatAnAdapterSaysAsData()
    {
        QFETCH(QString, attribute);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);

        test::DeviceDir dir;
        QMap<QString, QByteArray> attributes{
            {"idVendor", "067b"}, {"idProduct", "2303"}, {"manufacturer", "Acme"}, {"product", "Cabo"}, {"serial", "S1"}};
        // Overwrites one of the defaults. A misspelt name in a row would add a new key instead and
        // leave the defaults as they were.
        attributes[attribute] = bytes;
        dir.plugUsb(QStringLiteral("ttyUSB0"), QStringLiteral("1-1"), QStringLiteral("1-1:1.0/ttyUSB0"), attributes);
        // A second, plain port shows that nothing in the first one's strings adds a line or shifts
        // the numbering: it must remain port 2.
        dir.addNode(QStringLiteral("ttyACM0"));

        const QStringList lines{shown.arg(dir.devPath()), QStringLiteral("2 = %1/ttyACM0").arg(dir.devPath())};
        // Splitting at line feeds must give exactly two entries, so an unescaped one fails the
        // comparison.
        QCOMPARE(dir.ports().describe().split(u'\n'), lines);
        try {
            dir.ports().deviceFor(3);
            QFAIL("a device was named");
        } catch (const Error &error) {
            QCOMPARE(error.text(), QStringLiteral("A porta 3 não existe; as portas encontradas são %1.").arg(lines.join(QStringLiteral(", "))));
        }
    }
};

// Supplies a main() with a QCoreApplication, so no display is needed. The .moc include after it is
// required because a Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestPortNumber)
#include "tst_portnumber.moc"
