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
// error. played: the log has a clock and -t -r 100 plays it whole in a few seconds.
struct RealLog
{
    const char *path;
    int errors;
    int warnings;
    int comments;
    int exitCode;
    bool played;
};

inline const RealLog kRealLogs[] = {
    {"gfw-ais-tools/ee-multiline.nmea", 0, 0, 0, 0, true},
    {"gfw-ais-tools/errors.nmea", 2, 0, 0, 1, true},
    {"gfw-ais-tools/mixed_types.nmea", 0, 0, 0, 0, false},
    {"gfw-ais-tools/multi-part.nmea", 0, 0, 0, 0, false},
    {"gfw-ais-tools/sample.nmea", 1, 0, 0, 1, true},
    {"gfw-ais-tools/spire-test.nmea", 2, 4, 0, 1, true},
    {"gpsd/GPSmap-76S.log", 0, 0, 5, 0, true},
    {"gpsd/ac12.log", 0, 0, 12, 0, true},
    {"gpsd/ais-nmea-type6-fid55.log", 0, 8, 0, 0, false},
    {"gpsd/ais_unpack_sixbit.log", 1, 1, 0, 1, false},
    {"gpsd/ait250.log", 0, 0, 13, 0, true},
    {"gpsd/bu353-glonass.log", 0, 0, 9, 0, true},
    {"gpsd/bundg_zeus_9.log", 0, 0, 8, 0, true},
    {"gpsd/garmin-geko201.log", 1, 0, 10, 1, true},
    {"gpsd/haicom-305N.log", 0, 0, 10, 0, true},
    {"gpsd/hemi.log", 0, 0, 2, 0, true},
    {"gpsd/mt3339.log", 0, 30, 7, 0, true},
    {"gpsd/navika-100-fix.log", 0, 0, 6, 0, true},
    {"gpsd/neo-m8n.log", 0, 0, 5, 0, true},
    {"gpsd/passthrough.log", 3, 0, 5, 1, false},
    {"gpsd/sample.aivdm", 7, 3, 1001, 1, false},
    {"gpsd/sirfstarv-nmea.log", 0, 0, 10, 0, true},
    {"gpsd/skytraq-err.log", 6, 0, 8, 1, false},
    {"gpsd/sounder.log", 0, 0, 4, 0, true},
    {"gpsd/tcp-torture.log", 1, 0, 10, 1, true},
    {"gpsd/telit-he910.log", 0, 0, 10, 0, true},
    {"gpsd/ublox-8.log", 2, 0, 9, 1, true},
    {"libais/tagblock.nmea", 0, 0, 0, 0, true},
    {"libais/typeexamples.nmea", 0, 1, 0, 0, true},
    {"opencpn/stupan.se-10112-tcp.log", 3, 0, 397, 1, true},
    {"openrvdas/NBP1406_gp02-2014-08-01", 5000, 0, 0, 1, false},  // its recorded time ÷ 100 is past what one program may take
    {"openrvdas/NBP1406_gyr1-2014-08-01", 0, 0, 0, 0, false},  // its recorded time ÷ 100 is past what one program may take
    {"pynmea2/data.log", 1, 0, 0, 1, true},
    {"pynmeagps/pygpsdata-maritime.log", 0, 1, 0, 0, false},
    {"pynmeagps/pygpsdata-mixed.log", 14, 0, 0, 1, false},
    {"pynmeagps/pygpsdata-nmea4.log", 0, 2, 0, 0, true},
    {"pynmeagps/pygpsdata-nmeabadck.log", 2, 0, 0, 1, true},
    {"pynmeagps/trimble_nmea.log", 0, 3, 0, 0, false},
    {"pynmeagps/unicore_nmea.log", 0, 4, 0, 0, false},
    {"signalk-server/gofree-merrimac.log", 0, 331, 0, 0, true},
    {"signalk-server/gps.log", 0, 0, 0, 0, false},  // its recorded time ÷ 100 is past what one program may take
    {"signalk-server/n2kd-183-merrimac.log", 0, 0, 0, 0, false},
    {"signalk-server/nais300-merrimac.log", 0, 0, 0, 0, true},
    {"signalk-server/nais400-merrimac.log", 0, 0, 0, 0, true},
};

inline QString realLogPath(const char *log)
{
    return QDir(QStringLiteral(QUARVEL_REALLOGS)).filePath(QString::fromUtf8(log));
}

} // namespace quarvel::test
