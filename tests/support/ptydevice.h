#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace quarvel::test {

// A serial "device" for tests: an in-process pseudo-terminal pair. The program opens
// the slave side like any serial port; the test reads and writes the master side.
// Whatever arrives on the master is collected in received() as the event loop runs,
// so tests wait for it with QTRY_*.
class PtyDevice : public QObject
{
    Q_OBJECT

public:
    explicit PtyDevice(QObject *parent = nullptr);
    ~PtyDevice() override;

    // The slave's path, /dev/pts/N.
    QString slavePath() const { return m_slavePath; }

    const QByteArray &received() const { return m_received; }
    void clearReceived() { m_received.clear(); }

    // Sends bytes to the program, as the device would.
    void write(QByteArrayView bytes);

    // A device that stops reading: nothing more is taken off the line until reading is
    // switched on again, so what the program sends piles up in the pseudo-terminal.
    void setReading(bool reading);
    // Takes at most count bytes off the line into received(), as a slow device would;
    // returns how many it took.
    qsizetype readAtMost(qsizetype count);

    // The line speed the program set, read back from the terminal settings.
    int baudRate() const;

    // The size a terminal tells the program on the slave side, as a resized window
    // would set it.
    void setColumns(unsigned short columns);

    // Puts a mark in the line's terminal settings that only opening the port afresh wipes
    // out: a read timeout (VTIME), which a program reading without blocking never uses
    // and which changing the speed, parity or the like leaves alone. Qt SerialPort sets
    // VTIME at every opening and puts back the old settings at every close, so a port
    // closed and reopened behind the program's back shows as a lost mark.
    void markSettings();
    bool settingsMarked() const;

    // The cable pulled: the master side goes away and the slave hangs up.
    void closeMaster();

    // Whether another process has the slave open, as the program holds its port: known
    // without waiting for anything to happen.
    bool isOpenIn(qint64 pid) const;

    // Takes in what the master has to read now; the event loop does it as it runs.
    void readPending() { readMaster(); }

signals:
    void bytesArrived();

private:
    void readMaster();

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_received;
};

} // namespace quarvel::test
