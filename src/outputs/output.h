#pragma once

#include "common/error.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

namespace quarvel {

// One place the lines go. Every tick hands each output the same bytes; an output never
// blocks the tick: what it cannot pass on at once it queues, boundedly, or drops, and
// then only whole lines.
class Output : public QObject
{
    Q_OBJECT

public:
    // What one wake-up reads of the far side at most, so a reader that floods us cannot
    // hold up the tick.
    static constexpr qsizetype kReadPerWakeUp = 64 * 1024;

    using QObject::QObject;

    // One tick's line, whole, as it goes on the wire.
    virtual void send(const QByteArray &wireLine) = 0;
    // One epoch of a log paced by its clock: its lines back to back, whole, as they go on
    // the wire. A stream takes them in one piece, so no wake-up of the reader splits them.
    virtual void sendEpoch(const QList<QByteArray> &wireLines) { send(wireLines.join()); }
    // A few words for the status line, such as "pty /tmp/gps (sem leitor)".
    virtual QString state() const = 0;
    // After the last tick of the last cycle: hand on what is still queued. drained()
    // says when nothing of it is left; handedOn() tells when that may have changed.
    virtual void finish() {}
    virtual bool drained() const { return true; }

protected:
    // For an output whose queue empties without a word from the system (a terminal's
    // reader, a serial driver): after finish(), looks every few milliseconds.
    void pollUntilDrained();

signals:
    // Bytes the far side sent back, exactly as they came.
    void received(const QByteArray &bytes);
    // Something the user should know, one sentence.
    void notice(const QString &text);
    // After finish(): some of what was queued has been handed on completely.
    void handedOn();
};

} // namespace quarvel
