#pragma once

// quarvel-replay's play loop in the test's process, as the program makes it from its
// options, on a clock the test steps by hand; what each tick sent, as the tables write it.

#include "app/replay/options.h"
#include "nmea/logclock.h"
#include "outputs/output.h"
#include "replay/linestore.h"
#include "replay/replayfile.h"
#include "replay/replayer.h"
#include "replay/replayreport.h"
#include "support/fakeclock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>

namespace quarvel::test {


using Ms = std::chrono::milliseconds;
using namespace std::chrono_literals;

inline qint64 msOf(std::chrono::nanoseconds time)
{
    return std::chrono::duration_cast<Ms>(time).count();
}

// What a tick sent, as the tables write it: the time in ms, then its lines without their
// CR LF, joined by " + " when an epoch sends several.
inline QByteArray sent(qint64 ms, const QList<QByteArray> &lines)
{
    return QByteArray::number(ms) + ' ' + lines.join(" + ");
}

// An output that takes every line at once and drains when the test says.
class StubOutput : public Output
{
public:
    StubOutput(const FakeClock &clock, std::optional<Ms> drainsAfter)
        : m_clock(clock)
        , m_drainsAfter(drainsAfter)
    {
    }

    void send(const QByteArray &wireLine) override
    {
        QList<QByteArray> lines = wireLine.split('\n');
        lines.removeLast();
        for (QByteArray &line : lines)
            line.chop(1);
        sends << sent(msOf(m_clock.now()), lines);
    }
    QString state() const override { return QStringLiteral("stub"); }
    void finish() override { finishedAt = msOf(m_clock.now()); }
    bool drained() const override { return m_drained; }

    // The time moves on to now: drained once drainsAfter has passed since finish().
    void look()
    {
        if (finishedAt >= 0 && m_drainsAfter && !m_drained && msOf(m_clock.now()) >= finishedAt + m_drainsAfter->count()) {
            m_drained = true;
            emit handedOn();
        }
    }

    QList<QByteArray> sends;
    qint64 finishedAt = -1;

private:
    const FakeClock &m_clock;
    std::optional<Ms> m_drainsAfter;
    bool m_drained = false;
};

class StubReport : public ReplayReport
{
public:
    void copyReceived(const QByteArray &) override {}
    void message(const QString &text) override { messages << text; }
    bool showsStatus() const override { return true; }
    void setStatus(const QString &text) override { statuses << text; }

    QStringList messages;
    QStringList statuses;
};

// One replay as quarvel-replay makes it from its options, on the fake clock.
struct Rig
{
    Rig(const QStringList &options, const QList<QByteArray> &lines, std::optional<Ms> drainsAfter = Ms(0))
        : output(clock, drainsAfter)
    {
        for (const QByteArray &line : lines)
            store.insertFront(line);
        play(options);
    }

    // The same, the lines read from files with these contents as they play.
    struct Streamed
    {
    };
    Rig(const QStringList &options, const QList<QByteArray> &contents, Streamed)
        : output(clock, Ms(0))
    {
        const QList<FileStream::File> files = writeFiles(contents);
        stream = std::make_unique<FileStream>(files, [this](const QString &text) { report.message(text); });
        // The clock is the program's choice at the start, from the files' lines.
        for (const FileStream::File &file : files)
            quarvel::loadReplayFile(file.path, clockLines);
        play(options);
    }

    QList<FileStream::File> writeFiles(const QList<QByteArray> &contents)
    {
        QList<FileStream::File> files;
        for (const QByteArray &content : contents) {
            const QString path = dir.filePath(QStringLiteral("%1.nmea").arg(files.size() + 1));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
                qFatal("cannot write %s", qPrintable(path));
            files.append(FileStream::File{QFile::encodeName(path), path});
        }
        return files;
    }

    void play(const QStringList &options)
    {
        const CommandLine commandLine = parseCommandLine(options + QStringList{"--udp", "127.0.0.1:9", "log.nmea"});
        valid = commandLine.action == CommandLine::Action::Replay;
        const quarvel::ReplayOptions &o = commandLine.options;
        replayer = std::make_unique<Replayer>(store, o.logTime ? Ms(0) : o.interval, o.cycles, report, clock);
        if (o.logTime)
            replayer->paceByLog(LogClock::of(stream ? clockLines : store, o.clock)->source, o.rate);
        if (o.strip)
            replayer->stripLoggerParts();
        if (o.now)
            replayer->moveToNow();
        if (stream)
            replayer->playFrom(*stream);
        replayer->addOutput(&output);
        QObject::connect(replayer.get(), &Replayer::finished, replayer.get(), [this] {
            ++finishes;
            finishedAt = msOf(clock.now());
        });
        replayer->start();
        clock.advanceBy(0ms);
    }

    // The time moves on a millisecond at a time, so the stub output can drain on its own.
    void runTo(qint64 ms)
    {
        while (msOf(clock.now()) < ms) {
            clock.advanceBy(1ms);
            output.look();
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<FileStream> stream;
    FakeClock clock;
    LineStore store;
    LineStore clockLines;
    StubReport report;
    StubOutput output;
    std::unique_ptr<Replayer> replayer;
    bool valid = false;
    int finishes = 0;
    qint64 finishedAt = -1;
};


} // namespace quarvel::test
