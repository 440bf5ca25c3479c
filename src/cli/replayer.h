#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>

#include <chrono>

class QTimer;

namespace quarvel {
class LineStore;
}

namespace quarvel::cli {

class Console;
class Output;
class TickGrid;

// The window's replay without the window: at each tick of the grid, the next line of
// the cycle (every stored line in load order, then the last one once more) goes to
// every output, the same bytes to each.
class Replayer : public QObject
{
    Q_OBJECT

public:
    // cycles 0: never ends by itself. Throws StartFailure when the grid cannot be made.
    Replayer(const LineStore &store, std::chrono::milliseconds interval, qint64 cycles, Console &console,
             QObject *parent = nullptr);

    void addOutput(Output *output);
    // Throws StartFailure when the system refuses the timer.
    void start();

signals:
    // The last cycle has been sent and handed on as far as the outputs could.
    void finished();

private:
    void tick();
    // wrapTick: the tick sent the cycle's last line once more.
    void showStatus(bool wrapTick);
    void waitForOutputs();

    const LineStore &m_store;
    Console &m_console;
    TickGrid *m_grid = nullptr;
    QTimer *m_drainCheck = nullptr;
    QDeadlineTimer m_drainDeadline;
    QList<Output *> m_outputs;
    qint64 m_ticksToSend = 0;
    qint64 m_ticks = 0;
    qint16 m_lineCursor = 0;
    // The line on show: what every tick sends, the wrap tick again.
    QByteArray m_shown;
};

} // namespace quarvel::cli
