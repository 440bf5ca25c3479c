#pragma once

#include <QByteArray>
#include <QList>

namespace quarvel::test {

// A sentence with its checksum, worked out here: "GPGGA,..." becomes "$GPGGA,...*hh".
inline QByteArray nmea(const QByteArray &body)
{
    unsigned char sum = 0;
    for (const char c : body)
        sum ^= static_cast<unsigned char>(c);
    return '$' + body + '*' + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0');
}

inline QByteArray rmc(const QByteArray &time, const QByteArray &date = "221226")
{
    return nmea("GPRMC," + time + ",A,4807.038,N,01131.000,E,022.4,084.4," + date + ",003.1,W");
}

inline QByteArray gga(const QByteArray &time)
{
    return nmea("GPGGA," + time + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
}

inline const QByteArray kGsa = nmea("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1");
inline const QByteArray kGsv1 = nmea("GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45");
inline const QByteArray kGsv2 = nmea("GPGSV,2,2,08,15,36,050,43,18,63,291,44,21,20,147,41,22,17,177,40");

// An AIS message in two sentences, as a receiver sends a ship's static data.
inline const QByteArray kAisPart1 = "!AIVDM,2,1,3,A,56=nR7D00003A<I@E=@TmDh637OS60mA:222220N1@6427?P00888888,0*66";
inline const QByteArray kAisPart2 = "!AIVDM,2,2,3,A,888888888888880,2*27";

// A receiver's fix at 1 Hz: RMC, GGA, GSA and two GSV.
inline QList<QByteArray> fix(const QByteArray &time, const QByteArray &date = "221226")
{
    return {rmc(time, date), gga(time), kGsa, kGsv1, kGsv2};
}

} // namespace quarvel::test
