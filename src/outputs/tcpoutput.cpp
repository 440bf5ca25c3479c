#include "tcpoutput.h"

#include "common/numbertext.h"
#include "common/systemerror.h"
#include "outputs/endpointtext.h"
#include "outputs/tcpclient.h"
#include "outputs/tcplistener.h"

#include <QHostAddress>

#include <algorithm>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quarvel {

namespace {

QString peerOf(int descriptor)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(descriptor, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return QStringLiteral("?");
    QHostAddress address(reinterpret_cast<const sockaddr *>(&peer));
    const quint16 port = ntohs(peer.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6 &>(peer).sin6_port
                                                          : reinterpret_cast<const sockaddr_in &>(peer).sin_port);
    return endpointText(address, port);
}

// Makes a just accepted connection ready to serve; 0, or the error of the call that
// failed.
int setUpClient(int descriptor)
{
    // Each line leaves as soon as it is written, not when an acknowledgement comes.
    const int on = 1;
    if (::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
        return errno;
    // The system's own queue for a client stays small too, so one that stops reading
    // reaches the backlog bound, and is dropped, in minutes rather than hours.
    const int sendBuffer = int(TcpOutput::kSystemSendBuffer);
    if (::setsockopt(descriptor, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer) != 0)
        return errno;
    return 0;
}

// What keeps new clients waiting, and what becomes of them.
QString acceptFailureText(int error)
{
    rlimit files{};
    switch (error) {
    case EMFILE:
        if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
            return QStringLiteral("Novos clientes TCP esperam na fila: este processo chegou ao seu limite de %1 "
                                  "arquivos abertos (ulimit -n). Os já conectados continuam recebendo as linhas, "
                                  "e os que esperam são aceitos assim que houver descritores livres.")
                .arg(countText(qint64(files.rlim_cur)));
        }
        return QStringLiteral("Novos clientes TCP esperam na fila: este processo chegou ao seu limite de arquivos "
                              "abertos (ulimit -n). Os já conectados continuam recebendo as linhas, e os que "
                              "esperam são aceitos assim que houver descritores livres.");
    case ENFILE:
        return QStringLiteral("Novos clientes TCP esperam na fila: o sistema chegou ao seu limite de arquivos "
                              "abertos (/proc/sys/fs/file-max). Os já conectados continuam recebendo as linhas, "
                              "e os que esperam são aceitos assim que houver descritores livres.");
    default:
        return QStringLiteral("Novos clientes TCP esperam na fila: não foi possível aceitá-los (%1). Os já "
                              "conectados continuam recebendo as linhas, e a tentativa se repete a cada segundo.")
            .arg(systemErrorText(error));
    }
}

} // namespace

TcpOutput::TcpOutput(const TcpTarget &target, QObject *parent)
    : Output(parent)
    , m_listener(new TcpListener(this))
{
    if (!m_listener->start(target.address, target.port)) {
        throw Error(ErrorCode::OutputUnavailable,
                    QStringLiteral("Não foi possível escutar em TCP %1: %2.")
                        .arg(endpointText(target.address, target.port), socketErrorText(m_listener->serverError())));
    }
    connect(m_listener, &TcpListener::connection, this, &TcpOutput::accept);
    connect(m_listener, &TcpListener::cannotAccept, this, &TcpOutput::cannotAccept);
}

QString TcpOutput::address() const
{
    return endpointText(m_listener->serverAddress(), m_listener->serverPort());
}

void TcpOutput::accept(int descriptor)
{
    if (m_finishing) {
        ::close(descriptor);
        return;
    }
    const QString peer = peerOf(descriptor);
    if (const int error = setUpClient(descriptor); error != 0) {
        ::close(descriptor);
        emit notice(QStringLiteral("Cliente TCP %1 recusado: não foi possível preparar a conexão: %2.")
                        .arg(peer, systemErrorText(error)));
        return;
    }
    auto *client = new TcpClient(descriptor, peer, this);
    m_clients.append(client);
    // Its descriptor is closed by now: a listener that ran out of them takes the next
    // client waiting.
    connect(client, &QObject::destroyed, m_listener, &TcpListener::resume);
    connect(client, &TcpClient::received, this, &Output::received);
    connect(client, &TcpClient::left, this, [this, client] {
        forget(client);
        if (m_finishing)
            emit handedOn();
        else
            emit notice(QStringLiteral("Cliente TCP %1 saiu.").arg(client->peer()));
    });
    connect(client, &TcpClient::handedOn, this, &Output::handedOn);
    emit notice(QStringLiteral("Cliente TCP %1 conectado em %2.").arg(client->peer(), address()));
}

// Told once for each cause, not at each look at the queue.
void TcpOutput::cannotAccept(int error)
{
    if (error == m_acceptErrorTold)
        return;
    m_acceptErrorTold = error;
    emit notice(acceptFailureText(error));
}

void TcpOutput::forget(TcpClient *client)
{
    if (m_clients.removeOne(client))
        client->deleteLater();
}

void TcpOutput::send(const QByteArray &wireLine)
{
    // A copy: a client whose connection fails as it is handed the line leaves the list.
    const QList<TcpClient *> clients = m_clients;
    QList<TcpClient *> stalled;
    for (TcpClient *client : clients) {
        const qint64 backlog = client->backlog();
        if (backlog > kBacklog) {
            if (backlog >= client->backlogAfterLastTick)
                stalled.append(client);
            else
                client->backlogAfterLastTick = backlog;
            continue;
        }
        client->queue(wireLine);
        client->backlogAfterLastTick = client->backlog();
    }
    for (TcpClient *client : std::as_const(stalled)) {
        emit notice(QStringLiteral("Cliente TCP %1 desconectado: parou de ler (%2 bytes acumulados).")
                        .arg(client->peer(), countText(client->backlog())));
        forget(client);
    }
}

QString TcpOutput::state() const
{
    const qsizetype clients = m_clients.size();
    return QStringLiteral("tcp %1 (%2 %3)")
        .arg(address(), countText(clients), clients == 1 ? QStringLiteral("cliente") : QStringLiteral("clientes"));
}

void TcpOutput::finish()
{
    m_finishing = true;
    m_listener->stop();
    // A copy: a client that fails as it is handed its last bytes leaves the list.
    const QList<TcpClient *> clients = m_clients;
    for (TcpClient *client : clients)
        client->finish();
}

bool TcpOutput::drained() const
{
    return std::all_of(m_clients.cbegin(), m_clients.cend(), [](const TcpClient *client) { return client->handedOnAll(); });
}

} // namespace quarvel
