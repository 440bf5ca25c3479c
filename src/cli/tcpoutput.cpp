/*
 * Serves the replayed lines to TCP clients and drops those that stop reading. accept adds each
 * connection to m_clients, send writes a line to every client that keeps up, and what clients send
 * back goes out through received. A client leaves the list through forget, whether it hung up or
 * was dropped. finish closes the server and the connections, and drained then waits for the list
 * to empty.
 */
#include "tcpoutput.h"

#include "numbertext.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

#include <sys/socket.h>

namespace quarvel::cli {

namespace {

// An IPv6 address goes in brackets, as its own colons would run into the one before the port.
QString endpoint(const QHostAddress &address, quint16 port)
{
    return address.protocol() == QAbstractSocket::IPv6Protocol
        ? QStringLiteral("[%1]:%2").arg(address.toString()).arg(port)
        : QStringLiteral("%1:%2").arg(address.toString()).arg(port);
}

// Qt's own texts are English; the user reads Portuguese.
QString listenFailureText(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::AddressInUseError:
        return QStringLiteral("a porta já está em uso por outro programa");
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("sem permissão (portas abaixo de 1024 pedem privilégios)");
    case QAbstractSocket::SocketAddressNotAvailableError:
        return QStringLiteral("o endereço não pertence a esta máquina");
    case QAbstractSocket::UnsupportedSocketOperationError:
        return QStringLiteral("esta máquina não tem esse tipo de endereço");
    default:
        return QStringLiteral("erro de rede %1").arg(int(error));
    }
}

} // namespace

TcpOutput::TcpOutput(const TcpTarget &target, QObject *parent)
    : Output(parent)
    , m_server(new QTcpServer(this))
{
    // A refused port or address ends the construction with StartFailure, so an output that exists
    // is already listening.
    if (!m_server->listen(target.address, target.port)) {
        throw StartFailure{QStringLiteral("Não foi possível escutar em TCP %1: %2.")
                               .arg(endpoint(target.address, target.port), listenFailureText(m_server->serverError()))};
    }
    connect(m_server, &QTcpServer::newConnection, this, &TcpOutput::accept);
}

quint16 TcpOutput::port() const
{
    return m_server->serverPort();
}

// Asked of the server rather than the target: with port 0 the system picks the port, and this
// shows the one picked.
QString TcpOutput::address() const
{
    return endpoint(m_server->serverAddress(), m_server->serverPort());
}

void TcpOutput::accept()
{
    // One newConnection can stand for several waiting clients, so they are taken until none is
    // left.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        // Each line leaves as soon as it is written, not when an acknowledgement comes.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // The system's own queue for a client stays small too, so one that stops reading
        // reaches the backlog bound, and is dropped, in minutes rather than hours.
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, int(kSystemSendBuffer));
        // Kept as text, since Qt gives the peer's address only while the socket is connected and
        // the notice of leaving comes later.
        const QString peer = endpoint(socket->peerAddress(), socket->peerPort());
        m_clients.append(Client{socket, peer, 0});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readClient(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            const QString peer = forget(socket);
            if (!peer.isEmpty() && !m_finishing)
                emit notice(QStringLiteral("Cliente TCP %1 saiu.").arg(peer));
        });
        emit notice(QStringLiteral("Cliente TCP %1 conectado em %2.").arg(peer, address()));
    }
}

void TcpOutput::readClient(QTcpSocket *socket)
{
    const QByteArray bytes = socket->readAll();
    if (!bytes.isEmpty())
        emit received(bytes);
}

// Removes a client once and returns its name; a second call for the same socket returns an empty
// string, which keeps the disconnected handler silent. The socket is deleted later because this
// can run inside its own signal.
QString TcpOutput::forget(QTcpSocket *socket)
{
    const auto client = std::find_if(m_clients.begin(), m_clients.end(),
                                     [socket](const Client &c) { return c.socket == socket; });
    if (client == m_clients.end())
        return QString();
    const QString peer = client->peer;
    m_clients.erase(client);
    socket->deleteLater();
    return peer;
}

void TcpOutput::send(const QByteArray &wireLine)
{
    QList<QTcpSocket *> stalled;
    for (Client &client : m_clients) {
        QTcpSocket *socket = client.socket;
        if (socket->state() != QAbstractSocket::ConnectedState)
            continue;
        const qint64 backlog = socket->bytesToWrite();
        if (backlog > kBacklog) {
            // Over the bound, a client is dropped only if its backlog has not shrunk since the
            // last tick. If both figures are over the bound, 90,000 bytes then and 90,000 now drop
            // it, while 89,000 now spares it. A spared client misses this line whole, never a part
            // of it.
            if (backlog >= client.backlogAfterLastTick) {
                emit notice(QStringLiteral("Cliente TCP %1 desconectado: parou de ler (%2 bytes esperando).")
                                .arg(client.peer, countText(backlog)));
                // Only noted here, as forget erases from the list this loop walks.
                stalled.append(socket);
                continue;
            }
            client.backlogAfterLastTick = backlog;
            continue;
        }
        qint64 taken = 0;
        // With bytes still queued, a direct send would put this line ahead of older ones.
        if (backlog == 0) {
            // Nothing of ours waits for this client, so the line may go straight to the
            // system, as a flush would send it, without the socket's buffering and
            // notifiers; only what the system does not take is left to the socket.
            const ssize_t sent = ::send(int(socket->socketDescriptor()), wireLine.constData(), size_t(wireLine.size()),
                                        MSG_DONTWAIT | MSG_NOSIGNAL);
            // A failed send returns -1 and counts as nothing taken, so the whole line goes to the
            // socket. If the system takes 40 of 60 bytes, the socket gets the last 20.
            taken = std::max<qint64>(sent, 0);
        }
        if (taken < wireLine.size())
            socket->write(wireLine.constData() + taken, wireLine.size() - taken);
        client.backlogAfterLastTick = socket->bytesToWrite();
    }
    for (QTcpSocket *socket : std::as_const(stalled)) {
        // Forgotten before the abort, which emits disconnected: the handler then finds no client
        // and adds no second notice.
        forget(socket);
        socket->abort();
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
    // Set before the connections close, so their handlers empty the list without a notice for each
    // client.
    m_finishing = true;
    m_server->close();
    for (const Client &client : std::as_const(m_clients))
        client.socket->disconnectFromHost();
}

// Each client leaves the list when its socket disconnects, which Qt does after writing what it
// still holds. One that no longer reads can keep this false; the replayer's drain timeout ends
// that wait.
bool TcpOutput::drained() const
{
    return m_clients.isEmpty();
}

} // namespace quarvel::cli
