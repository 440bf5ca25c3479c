// What the user reads of an error: the one message each program makes of it, and the
// phrases that name a cause by its code.

#include "common/error.h"
#include "common/systemerror.h"

#include <QObject>
#include <QTest>

#include <cerrno>

using quarvel::Error;
using quarvel::ErrorCode;
using quarvel::MessageForm;

namespace {

// Checks the Portuguese wording of errors at two levels. The userMessage pair builds an Error from
// a code and a text and compares its two forms, numbered for a box and as a sentence of its own.
// The phrase pair sends numeric causes from the system, the serial port and sockets through
// phraseFor, which uses CodeFamily to pick the function that words them. The family travels beside
// the code because the same number can mean different causes in different families. Each _data
// slot fills the table that its namesake reads row by row, by column name.
enum class CodeFamily { System, SerialPort, Socket };

// Turns the plain int of the table back into the enum that the family's function expects; system
// codes stay int.
QString phraseFor(CodeFamily family, int code)
{
    // Without a default, a compiler that warns about unhandled enumerators can point out a new
    // family. Socket breaks to the return below, which gives every path a value; a family added
    // without a case would be worded as a socket code.
    switch (family) {
    case CodeFamily::System:
        return quarvel::systemErrorText(code);
    case CodeFamily::SerialPort:
        return quarvel::serialPortErrorText(QSerialPort::SerialPortError(code));
    case CodeFamily::Socket:
        break;
    }
    return quarvel::socketErrorText(QAbstractSocket::SocketError(code));
}

} // namespace

class TestErrorText : public QObject
{
    Q_OBJECT

private slots:
    // The window's box leads with the number; quarvel-replay's console, which shows no
    // number, makes the same text a sentence of its own.
    void userMessage_data()
    {
        // Rows pass the enumerator, and its number is written out only in the expected box text,
        // so renumbering a code makes its row fail.
        QTest::addColumn<ErrorCode>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("sentence");

        // The text opens in lower case to follow “Erro 101: ”. The sentence form raises that first
        // letter, não to Não, and leaves the rest as it was.
        QTest::newRow("file, worded to follow the number")
            << ErrorCode::FileOpenFailed
            << QStringLiteral("não foi possível abrir o arquivo “a.nmea”: o arquivo não existe.")
            << QStringLiteral("Erro 101: não foi possível abrir o arquivo “a.nmea”: o arquivo não existe.")
            << QStringLiteral("Não foi possível abrir o arquivo “a.nmea”: o arquivo não existe.");
        // The text opens with a quotation mark, which has no capital, so the sentence equals the
        // text: the n of não further in must stay lower case.
        QTest::newRow("port number, a sentence already")
            << ErrorCode::PortNumberInvalid << QStringLiteral("“COM1” não é um número de porta.")
            << QStringLiteral("Erro 201: “COM1” não é um número de porta.")
            << QStringLiteral("“COM1” não é um número de porta.");
        // A text that already opens with a capital is kept in both forms, so the box has a capital
        // after its colon: “Erro 202: A porta”.
        QTest::newRow("port, a sentence already")
            << ErrorCode::PortNotFound << QStringLiteral("A porta 4 não existe.")
            << QStringLiteral("Erro 202: A porta 4 não existe.") << QStringLiteral("A porta 4 não existe.");
        QTest::newRow("port opening")
            << ErrorCode::PortOpenFailed << QStringLiteral("a porta 1 (/dev/ttyUSB0) não pôde ser aberta: sem permissão de acesso.")
            << QStringLiteral("Erro 203: a porta 1 (/dev/ttyUSB0) não pôde ser aberta: sem permissão de acesso.")
            << QStringLiteral("A porta 1 (/dev/ttyUSB0) não pôde ser aberta: sem permissão de acesso.");
        QTest::newRow("output to a closed port")
            << ErrorCode::PortNotOpen << QStringLiteral("a porta serial não está aberta; nada foi enviado.")
            << QStringLiteral("Erro 204: a porta serial não está aberta; nada foi enviado.")
            << QStringLiteral("A porta serial não está aberta; nada foi enviado.");
        QTest::newRow("device settings refused")
            << ErrorCode::SettingsRejected << QStringLiteral("a porta 1 recusou a configuração 4800,n,8,1.")
            << QStringLiteral("Erro 206: a porta 1 recusou a configuração 4800,n,8,1.")
            << QStringLiteral("A porta 1 recusou a configuração 4800,n,8,1.");
        QTest::newRow("stop signals")
            << ErrorCode::StopSignalsUnavailable
            << QStringLiteral("Não foi possível preparar os sinais de parada: falta memória.")
            << QStringLiteral("Erro 301: Não foi possível preparar os sinais de parada: falta memória.")
            << QStringLiteral("Não foi possível preparar os sinais de parada: falta memória.");
        QTest::newRow("output at the start, opening with a quote")
            << ErrorCode::OutputUnavailable
            << QStringLiteral("“/tmp/gps” já existe e é uma pasta, não um link simbólico.")
            << QStringLiteral("Erro 401: “/tmp/gps” já existe e é uma pasta, não um link simbólico.")
            << QStringLiteral("“/tmp/gps” já existe e é uma pasta, não um link simbólico.");
        QTest::newRow("clock of the lines")
            << ErrorCode::TickClockUnavailable
            << QStringLiteral("Não foi possível criar o relógio das linhas: falta memória.")
            << QStringLiteral("Erro 402: Não foi possível criar o relógio das linhas: falta memória.")
            << QStringLiteral("Não foi possível criar o relógio das linhas: falta memória.");
        // The literals break at different places because the prefix shifts the text. Adjacent
        // literals join with nothing between them, so the space at each break must stay inside one
        // of the parts.
        QTest::newRow("clock of the log")
            << ErrorCode::LogClockMissing
            << QStringLiteral("O registro não tem o relógio pedido com “--clock”: nenhuma linha traz o horário das "
                              "sentenças GPZDA.")
            << QStringLiteral("Erro 403: O registro não tem o relógio pedido com “--clock”: nenhuma linha traz o "
                              "horário das sentenças GPZDA.")
            << QStringLiteral("O registro não tem o relógio pedido com “--clock”: nenhuma linha traz o horário das "
                              "sentenças GPZDA.");
    }

    void userMessage()
    {
        QFETCH(ErrorCode, code);
        QFETCH(QString, text);
        QFETCH(QString, box);
        QFETCH(QString, sentence);
        const Error error(code, text);
        QCOMPARE(quarvel::userMessage(error, MessageForm::Box), box);
        QCOMPARE(quarvel::userMessage(error, MessageForm::Sentence), sentence);
    }

    // The system's and Qt's codes in words; a cause without words of its own is named
    // by its code, never in English.
    void phrase_data()
    {
        QTest::addColumn<CodeFamily>("family");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("phrase");

        // Phrases start in lower case and have no full stop, so they can close a longer message,
        // as “sem permissão de acesso” does in the port opening row of userMessage_data.
        QTest::newRow("system: missing") << CodeFamily::System << ENOENT << QStringLiteral("não existe");
        // EPERM and EACCES are separate codes that must read the same to the user.
        QTest::newRow("system: not allowed") << CodeFamily::System << EPERM
                                             << QStringLiteral("sem permissão de acesso");
        QTest::newRow("system: no access") << CodeFamily::System << EACCES
                                           << QStringLiteral("sem permissão de acesso");
        QTest::newRow("system: busy") << CodeFamily::System << EBUSY
                                      << QStringLiteral("está em uso por outro programa");
        QTest::newRow("system: input/output")
            << CodeFamily::System << EIO
            << QStringLiteral("falha de entrada e saída; o dispositivo foi desconectado ou deixou de responder");
        QTest::newRow("system: no route") << CodeFamily::System << ENETUNREACH
                                          << QStringLiteral("a rede do destino não está acessível (sem rota)");
        QTest::newRow("system: network buffers full") << CodeFamily::System << ENOBUFS
                                                      << QStringLiteral("o sistema ficou sem espaço nos buffers de rede");
        // ECHILD represents the codes without a phrase of their own. Its number goes in through
        // arg because errno values can differ between platforms; on Linux the text ends in
        // “(código 10)”.
        QTest::newRow("system: other") << CodeFamily::System << ECHILD
                                       << QStringLiteral("erro do sistema (código %1)").arg(ECHILD);
        QTest::newRow("serial port: missing")
            << CodeFamily::SerialPort << int(QSerialPort::DeviceNotFoundError) << QStringLiteral("não existe");
        // A permission error from the serial port is worded as a device in use, the phrase of
        // EBUSY, and not as missing permission, the phrase of EACCES.
        QTest::newRow("serial port: held by another")
            << CodeFamily::SerialPort << int(QSerialPort::PermissionError)
            << QStringLiteral("está em uso por outro programa");
        // Same words as the second half of the EIO phrase, without its opening about input and
        // output.
        QTest::newRow("serial port: gone")
            << CodeFamily::SerialPort << int(QSerialPort::ResourceError)
            << QStringLiteral("o dispositivo foi desconectado ou deixou de responder");
        QTest::newRow("serial port: other")
            << CodeFamily::SerialPort << int(QSerialPort::TimeoutError)
            << QStringLiteral("erro da porta serial (código %1)").arg(int(QSerialPort::TimeoutError));
        // This phrase brings its own subject, “a porta”, while the serial port's “está em uso por
        // outro programa” leaves the subject to the message around it.
        QTest::newRow("socket: address in use")
            << CodeFamily::Socket << int(QAbstractSocket::AddressInUseError)
            << QStringLiteral("a porta já está em uso por outro programa");
        QTest::newRow("socket: privileged port")
            << CodeFamily::Socket << int(QAbstractSocket::SocketAccessError)
            << QStringLiteral("sem permissão (as portas abaixo de 1024 exigem privilégios)");
        // Each fallback names its family, “erro de rede” here against “erro da porta serial” and
        // “erro do sistema” above, so the bare number can be looked up in the right list.
        QTest::newRow("socket: other")
            << CodeFamily::Socket << int(QAbstractSocket::HostNotFoundError)
            << QStringLiteral("erro de rede (código %1)").arg(int(QAbstractSocket::HostNotFoundError));
    }

    void phrase()
    {
        QFETCH(CodeFamily, family);
        QFETCH(int, code);
        QFETCH(QString, phrase);
        QCOMPARE(phraseFor(family, code), phrase);
    }
};

QTEST_GUILESS_MAIN(TestErrorText)
#include "tst_errortext.moc"
