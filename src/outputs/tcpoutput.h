#pragma once

#include "outputs/output.h"
#include "outputs/targets.h"

#include <QList>

#include <chrono>

namespace quarvel {

class TcpClient;
class TcpListener;

// Serves every connected client the same lines. Each client has its own backlog of whole
// lines; one that falls behind by more than kBacklog skips lines whole until it catches
// up, and one whose backlog has not moved at all from one tick to the next while over
// that bound has stopped reading and is dropped. Neither holds up the others. A client
// that has said all it will (a shut-down sending side) still gets the lines.
//
// The listener's queue is as long as the system allows, so a burst of clients (all of
// them coming back after the network does) is taken whole. When the descriptors run
// out, that is told once; the clients already connected go on, the new ones wait in the
// queue, and they are taken as soon as a descriptor is free again.
class TcpOutput : public Output
{
    Q_OBJECT

public:
    static constexpr qint64 kBacklog = 64 * 1024;
    static constexpr qint64 kSystemSendBuffer = 16 * 1024;
    // How often a listener that ran out of descriptors looks again, when none of our
    // own clients has left to free one (another program may have).
    static constexpr std::chrono::seconds kAcceptRetry{1};

    // Listens at once; throws Error.
    explicit TcpOutput(const TcpTarget &target, QObject *parent = nullptr);

    QString address() const;

    void send(const QByteArray &wireLine) override;
    QString state() const override;
    void finish() override;
    bool drained() const override;

private:
    void accept(int descriptor);
    void cannotAccept(int error);
    void forget(TcpClient *client);

    TcpListener *m_listener = nullptr;
    QList<TcpClient *> m_clients;
    // What last kept new clients waiting, as told.
    int m_acceptErrorTold = 0;
    // The clients are being let go at the end: their leaving is no news.
    bool m_finishing = false;
};

} // namespace quarvel
