#pragma once

#include <QByteArray>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTime>

namespace quarvel::test {

// gpsd started for one test: in the foreground (-N), reading its device at once (-n)
// and never writing to it (-b), with a control socket in a folder of its own and a
// free loopback port, as root in an IPC namespace of its own so its shared-memory
// exports meet no other gpsd. Never the machine's gpsd service. The gpsd is the one
// unpacked into the build tree when the test registration names it (QUARVEL_GPSD_ROOT),
// else one installed on the machine. It lives no longer than the test: `timeout` is its
// parent, ends it on the test's end or death, and in any case after ten minutes.
class Gpsd : public QObject
{
    Q_OBJECT

public:
    ~Gpsd() override;

    // Empty when gpsd and the tools to run it are here; else why not.
    static QString missing();

    // Starts gpsd on the tty at devicePath; false (and errors() says why) if it does not
    // come up and take a client watching its reports.
    bool start(const QString &devicePath);
    void stop();

    QByteArray errors() const { return m_errors; }
    // Every JSON report gpsd sent since start(), in order.
    const QList<QJsonObject> &reports() const { return m_reports; }

private:
    bool connectClient();
    void readReports();

    QTemporaryDir m_dir;
    QProcess m_process;
    QTcpSocket m_client;
    quint16 m_port = 0;
    QByteArray m_errors;
    QList<QJsonObject> m_reports;
};

// What a GPS receiver reading a file of NMEA 0183 sentences should report: the fixes of
// its valid RMC and GGA sentences (time of day and position), the dates of its RMC, the
// headings of its HDT and the number of satellites in view its GSV sets give.
struct NmeaFixes
{
    struct Fix
    {
        QTime time; // invalid for a sentence without one
        QPointF position; // x longitude, y latitude, in degrees, west and south negative
    };
    QList<Fix> fixes;
    QList<QDate> dates;
    QList<double> headings; // degrees true
    int satellitesInView = 0; // of the last GSV sentence

    static NmeaFixes parse(const QByteArray &sentences);
    // Whether a sentence gives this position (at this time of day, when time is valid).
    bool has(const QPointF &position, const QTime &time) const;
    bool hasHeading(double heading) const;
};

} // namespace quarvel::test
