#pragma once

#include <QObject>

namespace quarvel {

// Turns SIGINT, SIGTERM and SIGHUP (kill, Ctrl-C, a logout) into a signal of the event
// loop: the handler only writes a byte to a pipe, and the program stops between two of
// its own steps, so it can close its ports and remove what it made (a lock file, a
// link). SIGPIPE is ignored: a reader that went away shows as a failed write. One at a
// time in a process; a failure to set it up throws Error.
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
};

} // namespace quarvel
