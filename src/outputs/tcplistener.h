#pragma once

#include <QTcpServer>

#include <memory>

class QHostAddress;
class QSocketNotifier;
class QTimer;

namespace quarvel {

// Takes the connections itself and hands on each as it is, a descriptor: a QTcpSocket
// would end the connection when the client shuts down its sending side, although it
// still reads. Qt's own taking of connections does not survive running out of
// descriptors: once it has found the queue empty, it takes every later failure for an
// empty queue and goes on looking at a listener that stays ready, at full load. Qt
// listens, here, and nothing more.
class TcpListener : public QTcpServer
{
    Q_OBJECT

public:
    // How many connections one wake-up takes at most, so a burst of them cannot hold up
    // the tick; the rest are taken at the next turn of the loop.
    static constexpr int kAcceptPerWakeUp = 64;

    explicit TcpListener(QObject *parent);
    ~TcpListener() override;

    // Listens with the system's longest queue, and takes what comes from then on.
    bool start(const QHostAddress &address, quint16 port);
    void stop();
    // After a failure: the clients that wait are tried again, now that a descriptor
    // may be free.
    void resume();

signals:
    void connection(int descriptor);
    // Clients wait, by this error, until resume() or a while later.
    void cannotAccept(int error);

private:
    void takeWaiting();

    QTimer *m_retry = nullptr;
    // A member, not a child: it goes before the listening socket closes.
    std::unique_ptr<QSocketNotifier> m_waiting;
};

} // namespace quarvel
