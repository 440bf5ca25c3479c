#pragma once

#include "cli/options.h"
#include "cli/output.h"

#include <QList>

namespace quarvel::cli {

class TcpClient;
class TcpListener;

// Serves every connected client the same lines. Each client has its own backlog of whole
// lines; one that falls behind by more than kBacklog skips lines whole until it catches
// up, and one whose backlog has not moved at all from one tick to the next while over
// that bound has stopped reading and is dropped. Neither holds up the others. A client
// that has said all it will (a shut-down sending side) still gets the lines.
class TcpOutput : public Output
{
    Q_OBJECT

public:
    static constexpr qint64 kBacklog = 64 * 1024;
    static constexpr qint64 kSystemSendBuffer = 16 * 1024;

    // Listens at once; throws StartFailure.
    explicit TcpOutput(const TcpTarget &target, QObject *parent = nullptr);

    QString address() const;

    void send(const QByteArray &wireLine) override;
    QString state() const override;
    void finish() override;
    bool drained() const override;

private:
    void accept(qintptr descriptor);
    void forget(TcpClient *client);

    TcpListener *m_listener = nullptr;
    QList<TcpClient *> m_clients;
    // The clients are being let go at the end: their leaving is no news.
    bool m_finishing = false;
};

} // namespace quarvel::cli
