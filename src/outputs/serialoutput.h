#pragma once

#include "outputs/output.h"
#include "outputs/targets.h"

class QTimer;

namespace quarvel {
class MSComm;
}

namespace quarvel {

// A serial port through the window's own port component, which keeps what waits to go
// out bounded and skips lines whole for a device that reads slowly. A device that goes
// away is looked for again every second; while it is away its lines are lost, and once
// it is back it gets the current line at the next tick.
class SerialOutput : public Output
{
    Q_OBJECT

public:
    // Opens the port at once; throws Error when it cannot be opened.
    SerialOutput(const SerialTarget &target, int speed, QObject *parent = nullptr);

    void send(const QByteArray &wireLine) override;
    QString state() const override;
    void finish() override;
    bool drained() const override;

private:
    void onComm();
    void retry();

    MSComm *m_port = nullptr;
    QTimer *m_retry = nullptr;
    // The device, by its path.
    QString m_name;
    // What the last reopening that failed said.
    QString m_retryReason;
    int m_speed = 0;
};

} // namespace quarvel
