#!/usr/bin/env python3
"""Writes resources/sample.nmea, the replay file quarvel offers by default.

quarvel sends one line a second, so the file is shaped for that pace: line k is what a
receiver on board would say k seconds after the start, and the time in its RMC and GGA
sentences is the start plus k seconds. A receiver fed from it sees a clock that keeps
real time and a boat that makes the speed its sentences report.

The track: a vessel leaving the port of Santos, 15 minutes from off Ponta da Praia
southward across the bay towards the open sea, at 8 to 9 knots, with a turn to port and
one back to starboard, the heading swinging a degree or two about the course.
Every 20 lines: RMC every 4 s, GGA and VTG every 8 s or so, HDT in most of the seconds
between (a radar wants heading often), GSA and a complete set of three GSV sentences.
The heading is a satellite compass's, $GPHDT, which radars and gpsd both take (gpsd
leaves $HEHDT, a gyro's, out). NMEA 0183 sentences, CR LF line ends, every checksum
correct.

The file ends on an RMC: at the wrap quarvel sends the last line once more, and a
repeated RMC is harmless where a repeated GSV would break its set and the satellite
count a receiver reports.

Run it to regenerate the file; the output is committed.
"""
import datetime
import math
import pathlib

OUT = pathlib.Path(__file__).resolve().parent.parent / "resources" / "sample.nmea"

START = datetime.datetime(2026, 12, 1, 12, 0, 0)
LAT0, LON0 = -23.9960, -46.3120    # degrees, south and west negative: off Ponta da Praia
MAG_VAR = 21.5                     # degrees west
SECONDS = 15 * 60 + 1              # one line per second; the last opens a frame, with an RMC

# The course over ground along the track: (from second, course in degrees, knots).
# Between two legs the course turns evenly over TURN seconds.
LEGS = [(0, 196.0, 8.0), (300, 168.0, 8.5), (600, 181.0, 9.0)]
TURN = 60

# One 20-second frame of sentences; "gsv" stands for the next sentence of the GSV set.
FRAME = ["rmc", "hdt", "gga", "hdt", "rmc", "hdt", "vtg", "hdt", "rmc", "hdt",
         "gga", "hdt", "rmc", "hdt", "gsa", "hdt", "rmc", "gsv", "gsv", "gsv"]

# Satellites in view: PRN, elevation, azimuth; the first nine are used in the fix.
SATELLITES = [(2, 61, 40), (5, 34, 112), (7, 12, 251), (9, 48, 305), (13, 27, 178), (15, 71, 210),
              (18, 19, 66), (20, 40, 349), (24, 8, 140), (27, 15, 22), (29, 5, 287), (30, 52, 93)]
USED = 9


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


def course_and_speed(second):
    """The course over ground and the speed at a second of the track."""
    course, speed = LEGS[0][1], LEGS[0][2]
    for start, leg_course, leg_speed in LEGS[1:]:
        if second >= start + TURN:
            course, speed = leg_course, leg_speed
        elif second > start:
            share = (second - start) / TURN
            course += (leg_course - course) * share
            speed += (leg_speed - speed) * share
    return course % 360, speed


def track():
    """Position, course and speed at each second, dead-reckoned from the start."""
    lat, lon = LAT0, LON0
    for second in range(SECONDS):
        course, speed = course_and_speed(second)
        yield lat, lon, course, speed
        metres = speed * 1852 / 3600
        lat += metres * math.cos(math.radians(course)) / 111_320
        lon += metres * math.sin(math.radians(course)) / (111_320 * math.cos(math.radians(lat)))


def gsv_set(second):
    """The three GSV sentences of the satellites in view, signal strengths wavering."""
    bodies = []
    for part in range(3):
        fields = [f"GPGSV,3,{part + 1},{len(SATELLITES):02d}"]
        for prn, elevation, azimuth in SATELLITES[part * 4:part * 4 + 4]:
            snr = 20 + elevation // 3 + round(3 * math.sin(second / 37 + prn))
            fields.append(f"{prn:02d},{elevation:02d},{azimuth:03d},{snr:02d}")
        bodies.append(",".join(fields))
    return bodies


def main():
    lines = []
    gsv = []
    for second, (lat, lon, course, speed) in enumerate(track()):
        t = START + datetime.timedelta(seconds=second)
        hms = t.strftime("%H%M%S") + ".00"
        pos = f"{angle(lat, 2, 'N', 'S')},{angle(lon, 3, 'E', 'W')}"
        kind = FRAME[second % len(FRAME)]
        if kind == "rmc":
            body = (f"GPRMC,{hms},A,{pos},{speed:.1f},{course:.1f},{t:%d%m%y},{MAG_VAR:.1f},W,A")
        elif kind == "gga":
            body = f"GPGGA,{hms},{pos},1,{USED:02d},0.9,4.1,M,-5.2,M,,"
        elif kind == "vtg":
            body = (f"GPVTG,{course:.1f},T,{(course + MAG_VAR) % 360:.1f},M,{speed:.1f},N,"
                    f"{speed * 1.852:.1f},K,A")
        elif kind == "hdt":
            # The bow swings about the course made good: sea from the south-east, a little yaw.
            heading = (course - 1.5 + 1.8 * math.sin(second / 7)) % 360
            body = f"GPHDT,{heading:.1f},T"
        elif kind == "gsa":
            used = ",".join(f"{prn:02d}" for prn, _, _ in SATELLITES[:USED])
            body = f"GPGSA,A,3,{used},,,,1.6,0.9,1.3"
        else:
            if not gsv:
                gsv = gsv_set(second)
            body = gsv.pop(0)
        lines.append(sentence(body))
    assert lines[-1].startswith("$GPRMC,")
    OUT.write_bytes("".join(lines).encode("ascii"))


if __name__ == "__main__":
    main()
