/*
 * Turns errno values and Qt's serial port and socket error codes into the Portuguese phrases of
 * the messages, with one switch for each kind and no shared state. The serial switch calls the
 * errno one where the two name the same cause. Codes without a case of their own end in codedText,
 * which names the kind of error and prints the number.
 */
#include "common/systemerror.h"

#include <QString>

#include <cerrno>

namespace quarvel {

namespace {

// A cause without a phrase of its own: what it is an error of, and its code.
QString codedText(const char *what, int code)
{
    // The first arg() fills %1 and the second %2, so what must hold no "%1"-like marker of its
    // own. The callers pass fixed texts without one, and 5 reads as "erro do sistema (código 5)".
    return QStringLiteral("%1 (código %2)").arg(QString::fromUtf8(what)).arg(code);
}

} // namespace

QString systemErrorText(int error)
{
    // Causes that ask the same of the user share a phrase, as EACCES and EPERM do, so the text
    // can't be turned back into the code.
    switch (error) {
    case ENOENT:
        return QStringLiteral("não existe");
    case ENOTDIR:
        return QStringLiteral("uma parte do caminho não é uma pasta");
    case EISDIR:
        return QStringLiteral("é uma pasta, não um arquivo");
    case ENAMETOOLONG:
        return QStringLiteral("o caminho ou um dos nomes nele é longo demais");
    case EACCES:
    case EPERM:
        return QStringLiteral("sem permissão de acesso");
    case EBUSY:
        return QStringLiteral("está em uso por outro programa");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("o dispositivo não está presente");
    case EIO:
        return QStringLiteral("falha de entrada e saída; o dispositivo foi desconectado ou deixou de "
                              "responder");
    case EAGAIN:
        return QStringLiteral("o dispositivo não aceita dados no momento");
    case ENOTTY:
        return QStringLiteral("não é uma porta serial");
    case ELOOP:
        return QStringLiteral("há links simbólicos demais no caminho");
    case ENOMEM:
        return QStringLiteral("falta memória");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("há arquivos abertos demais");
    case ENOSPC:
        return QStringLiteral("não há espaço livre no dispositivo");
    case EPIPE:
        return QStringLiteral("a outra ponta já foi fechada");
    case ENOBUFS:
        return QStringLiteral("o sistema ficou sem espaço nos buffers de rede");
    case ENETUNREACH:
        return QStringLiteral("a rede do destino não está acessível (sem rota)");
    case EHOSTUNREACH:
        return QStringLiteral("o destino não está acessível na rede");
    case ENETDOWN:
        return QStringLiteral("a interface de rede está desativada");
    case EADDRNOTAVAIL:
        return QStringLiteral("o endereço não pertence a esta máquina");
    case EMSGSIZE:
        return QStringLiteral("a mensagem é grande demais para a rede");
    // Zero lands here too: a caller that passes an errno nobody set gets "erro do sistema (código
    // 0)", not an empty text.
    default:
        return codedText("erro do sistema", error);
    }
}

QString serialPortErrorText(QSerialPort::SerialPortError error)
{
    // Qt's codes name the system's causes more coarsely; where one is the same cause, it
    // reads the same.
    switch (error) {
    // A constant is passed, not the current errno, which other calls may have changed since the
    // port failed.
    case QSerialPort::DeviceNotFoundError:
        return systemErrorText(ENOENT);
    // This takes the phrase of EBUSY, not that of EACCES, so a new wording for EBUSY changes what
    // a refused port says.
    case QSerialPort::PermissionError:
        return systemErrorText(EBUSY);
    case QSerialPort::OpenError:
        return QStringLiteral("este programa já a abriu");
    case QSerialPort::ResourceError:
        return QStringLiteral("o dispositivo foi desconectado ou deixou de responder");
    case QSerialPort::ReadError:
        return QStringLiteral("a leitura falhou");
    case QSerialPort::WriteError:
        return QStringLiteral("a escrita falhou");
    case QSerialPort::UnsupportedOperationError:
        return QStringLiteral("o dispositivo não aceita a configuração de uma porta serial");
    // NoError has no case and reads as code 0, so ask for a text after a failure, not to find out
    // whether there was one.
    default:
        return codedText("erro da porta serial", int(error));
    }
}

QString socketErrorText(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::AddressInUseError:
        return QStringLiteral("a porta já está em uso por outro programa");
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("sem permissão (as portas abaixo de 1024 exigem privilégios)");
    case QAbstractSocket::SocketAddressNotAvailableError:
        return QStringLiteral("o endereço não pertence a esta máquina");
    case QAbstractSocket::UnsupportedSocketOperationError:
        return QStringLiteral("esta máquina não tem esse tipo de endereço");
    // Qt's unknown socket error is -1, which prints as "erro de rede (código -1)".
    default:
        return codedText("erro de rede", int(error));
    }
}

} // namespace quarvel
