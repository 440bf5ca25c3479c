#!/usr/bin/env python3
"""Checks a replay file shaped for quarvel's pace of one line a second.

    check_sample.py FILE

Every line is an NMEA 0183 sentence with a correct checksum and a CR LF end; RMC, GGA,
VTG, HDT, GSA and GSV are all there, RMC at least every 10 lines; the times of the
RMC and GGA sentences never go back and advance one second per line, give or take 10 %,
over a track of at least 10 minutes.

What consumers take whole: the heading comes as $GPHDT (gpsd leaves $HEHDT out), and
gpsdecode reports a heading for every one of them; each GSV set is complete and in
order; the last line is an RMC, which the wrap sends twice without harm, where a
repeated GSV would break its set. gpsdecode is the one unpacked for the tests
(QUARVEL_GPSD_ROOT), else one on the PATH; without it that check is left out, and said so.
"""
import glob
import json
import os
import re
import shutil
import subprocess
import sys

SENTENCE = re.compile(rb"^\$([A-Z]{2})([A-Z]{3}),([ -~]*)\*([0-9A-F]{2})\r\n$")
KINDS = {b"RMC", b"GGA", b"VTG", b"HDT", b"GSA", b"GSV"}
MAX_RMC_GAP = 10
MIN_SECONDS = 600


def seconds_of_day(hhmmss):
    return int(hhmmss[0:2]) * 3600 + int(hhmmss[2:4]) * 60 + float(hhmmss[4:])


def gpsdecode():
    """The command that runs gpsdecode, and its environment; None without one."""
    root = os.environ.get("QUARVEL_GPSD_ROOT")
    environment = dict(os.environ)
    if root:
        libraries = glob.glob(os.path.join(root, "usr/lib/*-linux-*"))
        environment["LD_LIBRARY_PATH"] = ":".join(libraries + [environment.get("LD_LIBRARY_PATH", "")])
        program = os.path.join(root, "usr/bin/gpsdecode")
        return ([program, "-j"], environment) if os.access(program, os.X_OK) else None
    program = shutil.which("gpsdecode")
    return ([program, "-j"], environment) if program else None


def decoded_headings(lines):
    """How many headings gpsdecode reports for the sentences; None without gpsdecode."""
    command = gpsdecode()
    if command is None:
        return None
    program, environment = command
    result = subprocess.run(program, input=b"".join(lines), capture_output=True, env=environment, check=True,
                            timeout=60)
    reports = (json.loads(line) for line in result.stdout.splitlines() if line.strip())
    return sum(1 for report in reports if report.get("class") == "ATT" and "heading" in report)


def main(path):
    with open(path, "rb") as sample:
        lines = sample.read().splitlines(keepends=True)
    problems = []
    seen = set()
    times = []  # (line index, time in seconds, continuing over midnight)
    last_rmc = -1
    day = 0.0
    headings = 0
    gsv_next = 1  # the part of a GSV set that comes next
    for index, line in enumerate(lines):
        match = SENTENCE.match(line)
        if not match:
            problems.append(f"line {index + 1}: not a sentence ending in CR LF: {line!r}")
            continue
        checksum = 0
        for byte in line[1:line.index(b"*")]:
            checksum ^= byte
        if checksum != int(match.group(4), 16):
            problems.append(f"line {index + 1}: checksum {match.group(4).decode()}, should be {checksum:02X}")
        talker, kind = match.group(1), match.group(2)
        seen.add(kind)
        if kind == b"HDT":
            headings += 1
            if talker != b"GP":
                problems.append(f"line {index + 1}: ${talker.decode()}HDT, which gpsd leaves out; $GPHDT it takes")
        fields = match.group(3).split(b",")
        if kind == b"GSV":
            if fields[1] != str(gsv_next).encode():
                problems.append(f"line {index + 1}: GSV part {fields[1].decode()} where part {gsv_next} should come")
            gsv_next = 1 if fields[1] == fields[0] else int(fields[1]) + 1
        elif gsv_next != 1:
            problems.append(f"line {index + 1}: the GSV set before it ends at part {gsv_next - 1}")
            gsv_next = 1
        if kind == b"RMC":
            if index - last_rmc > MAX_RMC_GAP:
                problems.append(f"line {index + 1}: {index - last_rmc} lines since the last RMC")
            last_rmc = index
        if kind in (b"RMC", b"GGA"):
            t = seconds_of_day(match.group(3).split(b",")[0].decode()) + day
            if times and t < times[-1][1]:
                if times[-1][1] - t > 43200:  # past midnight
                    day += 86400
                    t += 86400
                else:
                    problems.append(f"line {index + 1}: the time goes back")
            times.append((index, t))
    if lines and SENTENCE.match(lines[-1]) and SENTENCE.match(lines[-1]).group(2) != b"RMC":
        problems.append("the last line is no RMC: the wrap sends it twice")
    decoded = decoded_headings(lines)
    if decoded is None:
        print("no gpsdecode: whether it takes the headings was not checked")
    elif decoded != headings:
        problems.append(f"gpsdecode reports {decoded} headings for {headings} HDT sentences")
    missing = KINDS - seen
    if missing:
        problems.append("no " + ", ".join(sorted(k.decode() for k in missing)) + " sentence")
    if len(times) < 2:
        problems.append("fewer than two timed sentences")
    else:
        (first_line, first_time), (last_line, last_time) = times[0], times[-1]
        pace = (last_time - first_time) / (last_line - first_line)
        if not 0.9 <= pace <= 1.1:
            problems.append(f"the clock advances {pace:.3f} s per line, not about 1 s")
        if last_time - first_time < MIN_SECONDS:
            problems.append(f"the track lasts {last_time - first_time:.0f} s, less than {MIN_SECONDS} s")
        print(f"{len(lines)} sentences, {last_time - first_time:.0f} s of track, {pace:.3f} s per line")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
