#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace quarvel {

// One connected client: what of the lines the system has not taken yet, sent as it makes
// room, and what the client sends, read as it comes.
class TcpClient : public QObject
{
    Q_OBJECT

public:
    // Takes over a descriptor made ready to serve (TCP_NODELAY, a small send buffer).
    TcpClient(int descriptor, QString peer, QObject *parent);
    ~TcpClient() override;

    const QString &peer() const { return m_peer; }
    qint64 backlog() const { return m_queue.size(); }
    bool gone() const { return m_gone; }
    // The backlog just after the last line was queued, to see whether it moved since.
    qint64 backlogAfterLastTick = 0;

    // After the bytes already waiting, never before them: with none waiting, straight to
    // the system, and only what it does not take waits.
    void queue(const QByteArray &bytes);
    // Whatever is queued still goes out; then the client reads the end of the stream.
    void finish();
    bool handedOnAll() const { return m_gone || (m_finishing && m_queue.isEmpty()); }

signals:
    void received(const QByteArray &bytes);
    // It has closed, or its connection failed; whatever is queued for it is lost.
    void left();
    // After finish(): all it had queued has gone to the system.
    void handedOn();

private:
    void read();
    // As much as the system takes now, in one call; -1 when the client has gone.
    qsizetype sendNow(QByteArrayView bytes);
    void write();
    void endStream();
    void leave();

    const int m_descriptor;
    const QString m_peer;
    QSocketNotifier *m_readable = nullptr;
    QSocketNotifier *m_writable = nullptr;
    QByteArray m_queue;
    bool m_finishing = false;
    bool m_gone = false;
};

} // namespace quarvel
