#pragma once

#include "outputs/output.h"

#include <QByteArray>
#include <QString>

class QSocketNotifier;
class QTimer;

namespace quarvel {

// A virtual serial port: a raw pseudo-terminal whose slave a symbolic link names, so a
// program on this machine (gpsd, a chart plotter) opens the link as it would a device.
//
// Lines go out only while some program has the slave open; with nobody there they
// would wait in the terminal and reach the next reader stale. When the reader leaves,
// what it did not read is thrown away, so the next one starts with a whole, current
// line. A reader that stops reading fills the terminal; while the line before has not
// gone out whole, each new line is skipped whole. The terminal carries the speed given,
// so a reader that asks for it (stty, a program that sets its own from it) sees it.
class PtyOutput : public Output
{
    Q_OBJECT

public:
    // Makes the terminal, at that speed in bit/s, and the link; throws Error. What is
    // already at that path is replaced (atomically) only when it is a symbolic link that
    // leads nowhere; any other thing there is left as it is.
    PtyOutput(const QString &link, int speed, QObject *parent = nullptr);
    // Removes the link, if it still names this terminal, and closes the terminal.
    ~PtyOutput() override;

    QString link() const { return m_link; }
    QString slavePath() const { return m_slavePath; }

    // Looks every few milliseconds for a program opening the slave, as the terminal gives
    // no event for one, until readerArrived() tells the first.
    void watchForReader();

    void send(const QByteArray &wireLine) override;
    QString state() const override;
    void finish() override;
    bool drained() const override;

signals:
    void readerArrived();

private:
    void makeLink();
    // Whether a program has the slave open now; on the change to no reader, throws away
    // what the last one left unread.
    bool checkReader();
    void readerLeft();
    void writePending();
    void readMaster();

    QString m_link;
    QString m_slavePath;
    int m_master = -1;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QTimer *m_readerWatch = nullptr;
    bool m_hasReader = false;
    // The line going out, and how much of it the terminal has taken.
    QByteArray m_pending;
    qsizetype m_written = 0;
    // Held open while the last lines drain, to see how much the reader has still to read.
    int m_drainSlave = -1;
};

} // namespace quarvel
