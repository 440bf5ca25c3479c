#pragma once

#include "cli/options.h"
#include "cli/output.h"

#include <QList>

class QTcpServer;
class QTcpSocket;

namespace quarvel::cli {

// Serves every connected client the same lines. Each client has its own backlog of whole
// lines; one that falls behind by more than kBacklog skips lines whole until it catches
// up, and one whose backlog has not moved at all from one tick to the next while over
// that bound has stopped reading and is dropped. Neither holds up the others.
class TcpOutput : public Output
{
    Q_OBJECT

public:
    static constexpr qint64 kBacklog = 64 * 1024;
    static constexpr qint64 kSystemSendBuffer = 16 * 1024;

    // Listens at once; throws StartFailure.
    explicit TcpOutput(const TcpTarget &target, QObject *parent = nullptr);

    // The port listened on, the one the system chose when 0 was asked for.
    quint16 port() const;
    QString address() const;

    void send(const QByteArray &wireLine) override;
    QString state() const override;
    void finish() override;
    bool drained() const override;

private:
    struct Client
    {
        QTcpSocket *socket = nullptr;
        QString peer;
        // The backlog just after the last line was queued, to see whether it moved since.
        qint64 backlogAfterLastTick = 0;
    };

    void accept();
    // The client's address, or nothing if the socket was no longer a client.
    QString forget(QTcpSocket *socket);
    void readClient(QTcpSocket *socket);

    QTcpServer *m_server = nullptr;
    QList<Client> m_clients;
    // The clients are being let go at the end: their leaving is no news.
    bool m_finishing = false;
};

} // namespace quarvel::cli
