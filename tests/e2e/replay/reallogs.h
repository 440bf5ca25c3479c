#pragma once

// The real logs the tests read where the folder of them is (QUARVEL_REALLOGS), with what
// --check finds in each and whether -t plays it whole.

#include <QDir>
#include <QString>

namespace quarvel::test {

// What --check finds in each log, counted apart from the program by the rules: errors
// are lines a device would not take, warnings the sentences past 82 characters and the
// messages in parts incomplete or out of order. A line that does not start with "$" or "!"
// is an error and no sentence, however long; a hub's fields after a good checksum are no
// error. playGroup: for a log with a clock, the test program that plays it by -t -r 100
// (1 to kPlayGroups), the logs shared so that each program plays some 4 s of them; 0 for
// a log without a clock. headOnly: a log whose recorded time at a hundred times its pace
// is 10 s or more plays its first kHeadLines lines alone.
constexpr int kPlayGroups = 6;
constexpr int kHeadLines = 1000;

struct RealLog
{
    const char *path;
    int errors;
    int warnings;
    int comments;
    int exitCode;
    int playGroup;
    bool headOnly = false;
};

inline const RealLog kRealLogs[] = {
    {"gfw-ais-tools/ee-multiline.nmea", 0, 0, 0, 0, 4},
    {"gfw-ais-tools/errors.nmea", 2, 0, 0, 1, 2},
    {"gfw-ais-tools/mixed_types.nmea", 0, 0, 0, 0, 0},
    {"gfw-ais-tools/multi-part.nmea", 0, 0, 0, 0, 0},
    {"gfw-ais-tools/sample.nmea", 1, 0, 0, 1, 1},
    {"gfw-ais-tools/spire-test.nmea", 2, 4, 0, 1, 3},
    {"gpsd/GPSmap-76S.log", 0, 0, 5, 0, 4},
    {"gpsd/ac12.log", 0, 0, 12, 0, 2},
    {"gpsd/ais-nmea-type6-fid55.log", 0, 8, 0, 0, 0},
    {"gpsd/ais_unpack_sixbit.log", 1, 1, 0, 1, 0},
    {"gpsd/ait250.log", 0, 0, 13, 0, 3},
    {"gpsd/bu353-glonass.log", 0, 0, 9, 0, 1},
    {"gpsd/bundg_zeus_9.log", 0, 0, 8, 0, 3},
    {"gpsd/garmin-geko201.log", 1, 0, 10, 1, 3},
    {"gpsd/haicom-305N.log", 0, 0, 10, 0, 3},
    {"gpsd/hemi.log", 0, 0, 2, 0, 2},
    {"gpsd/mt3339.log", 0, 30, 7, 0, 4},
    {"gpsd/navika-100-fix.log", 0, 0, 6, 0, 4},
    {"gpsd/neo-m8n.log", 0, 0, 5, 0, 4},
    {"gpsd/passthrough.log", 3, 0, 5, 1, 0},
    {"gpsd/sample.aivdm", 7, 3, 1001, 1, 0},
    {"gpsd/sirfstarv-nmea.log", 0, 0, 10, 0, 2},
    {"gpsd/skytraq-err.log", 6, 0, 8, 1, 0},
    {"gpsd/sounder.log", 0, 0, 4, 0, 1},
    {"gpsd/tcp-torture.log", 1, 0, 10, 1, 3},
    {"gpsd/telit-he910.log", 0, 0, 10, 0, 2},
    {"gpsd/ublox-8.log", 2, 0, 9, 1, 1},
    {"libais/tagblock.nmea", 0, 0, 0, 0, 2},
    {"libais/typeexamples.nmea", 0, 1, 0, 0, 4},
    {"opencpn/stupan.se-10112-tcp.log", 3, 0, 397, 1, 3},
    {"openrvdas/NBP1406_gp02-2014-08-01", 5000, 0, 0, 1, 5, true},
    {"openrvdas/NBP1406_gyr1-2014-08-01", 0, 0, 0, 0, 6, true},
    {"pynmea2/data.log", 1, 0, 0, 1, 4},
    {"pynmeagps/pygpsdata-maritime.log", 0, 1, 0, 0, 0},
    {"pynmeagps/pygpsdata-mixed.log", 14, 0, 0, 1, 0},
    {"pynmeagps/pygpsdata-nmea4.log", 0, 2, 0, 0, 4},
    {"pynmeagps/pygpsdata-nmeabadck.log", 2, 0, 0, 1, 4},
    {"pynmeagps/trimble_nmea.log", 0, 3, 0, 0, 0},
    {"pynmeagps/unicore_nmea.log", 0, 4, 0, 0, 0},
    {"signalk-server/gofree-merrimac.log", 0, 331, 0, 0, 4},
    {"signalk-server/gps.log", 0, 0, 0, 0, 6, true},
    {"signalk-server/n2kd-183-merrimac.log", 0, 0, 0, 0, 0},
    {"signalk-server/nais300-merrimac.log", 0, 0, 0, 0, 2},
    {"signalk-server/nais400-merrimac.log", 0, 0, 0, 0, 3},
};

inline QString realLogPath(const char *log)
{
    return QDir(QStringLiteral(QUARVEL_REALLOGS)).filePath(QString::fromUtf8(log));
}

} // namespace quarvel::test
