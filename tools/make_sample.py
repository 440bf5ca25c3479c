#!/usr/bin/env python3
"""Writes resources/sample.nmea, the replay file quarvel offers by default.

A vessel leaving the Santos channel on course 045 at 8 knots, one fix a second for
twelve seconds, each fix as GGA, RMC, VTG, ZDA and HDT sentences (NMEA 0183, CR LF line
ends, every checksum correct). Run it to regenerate the file; the output is committed.
"""
import datetime
import math
import pathlib

OUT = pathlib.Path(__file__).resolve().parent.parent / "resources" / "sample.nmea"

START = datetime.datetime(2026, 12, 1, 12, 0, 0)
LAT0, LON0 = -23.9875, -46.3031   # degrees, south and west negative
COURSE, SPEED_KN = 45.0, 8.0
MAG_VAR = 21.5                    # degrees west
FIXES = 12


def sentence(body):
    checksum = 0
    for ch in body.encode("ascii"):
        checksum ^= ch
    return f"${body}*{checksum:02X}\r\n"


def angle(value, degree_digits, positive, negative):
    hemisphere = positive if value >= 0 else negative
    value = abs(value)
    degrees = int(value)
    minutes = (value - degrees) * 60
    return f"{degrees:0{degree_digits}d}{minutes:07.4f},{hemisphere}"


def main():
    lines = []
    metres_per_second = SPEED_KN * 1852 / 3600
    for k in range(FIXES):
        t = START + datetime.timedelta(seconds=k)
        north = metres_per_second * k * math.cos(math.radians(COURSE))
        east = metres_per_second * k * math.sin(math.radians(COURSE))
        lat = LAT0 + north / 111_320
        lon = LON0 + east / (111_320 * math.cos(math.radians(LAT0)))
        hms = t.strftime("%H%M%S") + ".00"
        pos = f"{angle(lat, 2, 'N', 'S')},{angle(lon, 3, 'E', 'W')}"
        heading = COURSE + 1.2 * math.sin(k / 2)
        lines += [
            sentence(f"GPGGA,{hms},{pos},1,09,0.9,4.1,M,-5.2,M,,"),
            sentence(f"GPRMC,{hms},A,{pos},{SPEED_KN:.1f},{COURSE:.1f},{t:%d%m%y},{MAG_VAR:.1f},W,A"),
            sentence(f"GPVTG,{COURSE:.1f},T,{COURSE + MAG_VAR:.1f},M,{SPEED_KN:.1f},N,"
                     f"{SPEED_KN * 1.852:.1f},K,A"),
            sentence(f"GPZDA,{hms},{t:%d},{t:%m},{t:%Y},-03,00"),
            sentence(f"HEHDT,{heading:.1f},T"),
        ]
    OUT.write_bytes("".join(lines).encode("ascii"))


if __name__ == "__main__":
    main()
