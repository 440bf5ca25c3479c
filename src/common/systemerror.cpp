#include "common/systemerror.h"

#include <QString>

#include <cerrno>

namespace quarvel {

QString systemErrorText(int error)
{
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
    default:
        return QStringLiteral("erro do sistema (código %1)").arg(error);
    }
}

} // namespace quarvel
