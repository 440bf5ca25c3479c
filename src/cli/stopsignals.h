#pragma once

#include <QObject>

class QSocketNotifier;

namespace quarvel::cli {

// Turns SIGINT, SIGTERM and SIGHUP into a signal of the event loop: the handler only
// writes a byte to a pipe, and the program stops between two of its own steps, so it
// can close its outputs and remove its link. SIGPIPE is ignored: a reader that went
// away shows as a failed write.
class StopSignals : public QObject
{
    Q_OBJECT

public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

signals:
    void stopRequested();

private:
    void drain();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace quarvel::cli
