#pragma once

#include <QObject>

namespace quarvel {

// Turns SIGINT, SIGTERM and SIGHUP (kill, Ctrl-C, a logout) into a signal of the event
// loop: the handler only writes a byte to a pipe, and the program stops between two of
// its own steps, so it can close its ports and remove what it made (a lock file, a
// link). SIGPIPE is ignored: a reader that went away shows as a failed write. One at a
// time in a process; a failure to set it up throws Error.
//
// It is to outlive everything that must be let go at the end: a stop signal during that
// teardown only writes its byte, nobody reads it, and the teardown goes on to the end.
// Once it is gone, the stop signals are ignored.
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
    void closePipe();
};

} // namespace quarvel
