#!/usr/bin/env python3
"""Mutation runner: how many small faults in the code the test suite notices.

Each mutant is one change to one place of the source (a comparison flipped or moved
by one, + and - swapped, && and || swapped, a condition negated, a call deleted, a
returned or literal constant changed). The runner applies one mutant at a time in a
scratch git worktree of its own, builds incrementally, runs the test programs (all but
the shipped-binary ones, up to the first failure) with a timeout each, and records what
became of the mutant:

  killed         a test failed
  survived       every test passed, the shipped-binary ones too
  timeout        the tests ran out of time (counted as killed: the fault was noticed)
  build-failure  the mutant does not compile (not counted)

Survivors are then read by hand: an equivalent mutant (the program behaves the same)
is listed in an equivalents file and not counted; the others are real gaps.

  tools/dev mutate list   --rooms replay,serial
  tools/dev mutate run    --commit main --rooms replay --per-room 50 --workers 3 --out run.jsonl
  tools/dev mutate report run.jsonl --equivalent tools/mutation-equivalents/*.txt
  tools/dev mutate apply  src/nmea/sentence.cpp:120:9:relational run.jsonl [--revert]
  tools/dev mutate run    --per-room 0 --survivors-of run.jsonl --out again.jsonl

Scratch worktrees are made under --scratch (default build/mutate/mut-N, inside the build
folder git ignores) from the commit measured; nothing else is touched. Each worker
builds with --jobs build jobs.
"""

import argparse
import concurrent.futures
import fnmatch
import json
import os
import random
import signal
import re
import subprocess
import sys
import threading
import time
from dataclasses import asdict, dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# The rooms of the tree, each with the test programs most likely to notice a fault in
# it. A mutant meets those first, then every other test program but the shipped-binary
# ones (tst_shipped* and the packaging take minutes), stopping at the first
# failure; a survivor meets the shipped-binary ones too before it counts as one.
ROOMS = {
    "common": (["src/common/*.cpp", "src/common/*.h"],
               ["tst_errorwriter", "fuzz_arguments", "tst_options", "tst_statusline"]),
    "nmea": (["src/nmea/*.cpp", "src/nmea/*.h"],
             ["fuzz_sentence", "fuzz_tagblock", "fuzz_lineclock", "fuzz_logclock", "fuzz_timeshift",
              "fuzz_sentencecheck", "tst_logtime", "tst_logformats"]),
    "serial": (["src/serial/*.cpp", "src/serial/*.h"],
               ["fuzz_portnumber", "fuzz_linesettings", "fuzz_lockfile", "tst_portnumber", "tst_linesettings",
                "tst_mscomm", "tst_fielddevice", "tst_lockneighbours"]),
    "outputs": (["src/outputs/*.cpp", "src/outputs/*.h"],
                ["tst_endpoints", "tst_tcpoutput", "tst_udpoutput", "tst_tcpclients", "tst_replaynet", "tst_replaypty",
                 "tst_replayptywait"]),
    "replay": (["src/replay/*.cpp", "src/replay/*.h"],
               ["fuzz_linesplitter", "tst_linesplitter", "tst_replayfile", "tst_tickgrid", "tst_loading",
                "tst_lifecycle", "tst_replayer", "tst_logpace", "tst_reallogreplay", "tst_replaylog"]),
    "window": (["src/window/*.cpp", "src/window/*.h"],
               ["tst_window", "tst_loading", "tst_transfer", "tst_look", "tst_speedreceive", "tst_fielddevice"]),
    # Each program's main, quarvel-replay's options, console and run.
    "app": (["src/app/*/*.cpp", "src/app/*/*.h"],
            ["tst_options", "tst_statusline", "tst_replaysignals", "tst_replayterminal", "tst_replayptywait",
             "tst_lifecycle", "tst_replaylog", "tst_tcpclients"]),
}
SHIPPED_TESTS = ["tst_shippedwindow", "tst_shippedtransfer", "tst_shippedstop", "tst_shippedcable", "tst_shippedending",
                 "tst_shippedgpsd", "tst_shippedpackage", "install_and_package"]
PROGRAMS = ["quarvel", "quarvel-replay"]
# The test programs that start each program, which a mutant reaches through it.
STARTERS = {"quarvel": r"^(tst_shipped.*|install_and_package)$",
            "quarvel-replay": r"^(tst_replay.*|tst_lifecycle|tst_tcpclients|tst_lockneighbours|tst_logformats|"
                              r"tst_reallog.*)$"}
SLOW_TESTS = ["tst_replaygpsd", "tst_replaylog", "tst_look"]
SHIPPED = "^(" + "|".join(SHIPPED_TESTS) + ")$"

KEYWORDS = {"return", "if", "while", "for", "switch", "case", "else", "do", "delete", "throw", "new", "sizeof",
            "static_assert", "Q_ASSERT", "Q_ASSERT_X", "Q_UNUSED", "Q_OBJECT", "Q_EMIT", "goto", "using", "typedef",
            "template", "namespace", "class", "struct", "enum", "operator", "default", "break", "continue"}


@dataclass
class Mutant:
    path: str
    line: int
    column: int
    operator: str
    original: str
    replacement: str
    offset: int  # in the file's text

    @property
    def key(self):
        return f"{self.path}:{self.line}:{self.column}:{self.operator}:{self.replacement.strip()}"


def code_mask(text):
    """For each character, whether it is code: not in a comment, a string or a character literal."""
    mask = [True] * len(text)
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            for k in range(i, j):
                mask[k] = False
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            for k in range(i, j):
                mask[k] = False
            i = j
        elif c == '"' or c == "'":
            if c == "'" and i > 0 and (text[i - 1].isalnum()):  # digit separators, u8'...'
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            for k in range(i, min(j + 1, n)):
                mask[k] = False
            i = j + 1
        else:
            i += 1
    # Preprocessor lines and assertions, compiled out in the measured build, are not code to mutate.
    for m in re.finditer(r"^[ \t]*#.*$|^.*\bQ_ASSERT(_X)?\b.*$|^.*\bstatic_assert\b.*$", text, re.M):
        for k in range(m.start(), m.end()):
            mask[k] = False
    return mask


def matching_paren(text, mask, open_at):
    depth = 0
    for k in range(open_at, len(text)):
        if not mask[k]:
            continue
        if text[k] == "(":
            depth += 1
        elif text[k] == ")":
            depth -= 1
            if depth == 0:
                return k
    return -1


SWAPS = [
    # (operator name, pattern, replacements)
    ("relational", r"(?<=\s)==(?=\s)", ["!="]),
    ("relational", r"(?<=\s)!=(?=\s)", ["=="]),
    ("relational", r"(?<=\s)<(?=\s)", [">"]),
    ("relational", r"(?<=\s)>(?=\s)", ["<"]),
    ("relational", r"(?<=\s)<=(?=\s)", [">="]),
    ("relational", r"(?<=\s)>=(?=\s)", ["<="]),
    ("boundary", r"(?<=\s)<(?=\s)", ["<="]),
    ("boundary", r"(?<=\s)<=(?=\s)", ["<"]),
    ("boundary", r"(?<=\s)>(?=\s)", [">="]),
    ("boundary", r"(?<=\s)>=(?=\s)", [">"]),
    ("arithmetic", r"(?<=\s)\+(?=\s)", ["-"]),
    ("arithmetic", r"(?<=\s)-(?=\s)", ["+"]),
    ("arithmetic", r"(?<=\s)\+=(?=\s)", ["-="]),
    ("arithmetic", r"(?<=\s)-=(?=\s)", ["+="]),
    ("arithmetic", r"\+\+", ["--"]),
    ("arithmetic", r"(?<![-\w>])--(?!>)", ["++"]),
    ("logical", r"(?<=\s)&&(?=\s)", ["||"]),
    ("logical", r"(?<=\s)\|\|(?=\s)", ["&&"]),
    ("constant", r"\btrue\b", ["false"]),
    ("constant", r"\bfalse\b", ["true"]),
]

CALL_STATEMENT = re.compile(
    r"^(?P<indent>[ \t]*)(?P<stmt>(?:emit\s+)?(?:::)?[A-Za-z_~][\w:]*(?:\s*(?:\.|->)\s*[A-Za-z_~][\w:]*|\(\))*\s*\(.*\)\s*;)[ \t]*$",
    re.M)
INT_LITERAL = re.compile(r"(?<![\w.])(\d+)(?![\w.])")
RETURN_CONST = re.compile(r"\breturn\s+(true|false|-?\d+)\s*;")


def mutants_of(path, text):
    mask = code_mask(text)
    line_starts = [0] + [m.end() for m in re.finditer("\n", text)]

    def where(offset):
        lo, hi = 0, len(line_starts) - 1
        while lo < hi:
            mid = (lo + hi + 1) // 2
            if line_starts[mid] <= offset:
                lo = mid
            else:
                hi = mid - 1
        return lo + 1, offset - line_starts[lo] + 1

    found = []

    def add(operator, start, end, replacement):
        if not all(mask[start:end]):
            return
        line, column = where(start)
        found.append(Mutant(path, line, column, operator, text[start:end], replacement, start))

    for operator, pattern, replacements in SWAPS:
        for m in re.finditer(pattern, text):
            # Templates and streams have no spaces around < and >; the shift operators are left alone.
            before = text[m.start() - 1] if m.start() > 0 else ""
            after = text[m.end()] if m.end() < len(text) else ""
            if m.group(0) in ("<", ">") and (before in "<>" or after in "<>="):
                continue
            for r in replacements:
                add(operator, m.start(), m.end(), r)

    # Negated conditions.
    for m in re.finditer(r"\b(if|while)\s*\(", text):
        open_at = m.end() - 1
        if not mask[m.start()]:
            continue
        close = matching_paren(text, mask, open_at)
        if close < 0:
            continue
        cond = text[open_at + 1:close]
        add("negate", open_at + 1, close, f"!({cond})")

    # Deleted calls: a statement of its own that is only a call.
    for m in CALL_STATEMENT.finditer(text):
        stmt = m.group("stmt")
        first = re.match(r"(?:emit\s+)?(?:::)?([A-Za-z_~]\w*)", stmt).group(1)
        if first in KEYWORDS or stmt.count("(") != stmt.count(")"):
            continue
        # Not the continuation of a statement begun on an earlier line.
        previous = text[:m.start()].rstrip()
        if previous and previous[-1] not in ";{}:)":
            continue
        add("delete-call", m.start("stmt"), m.end("stmt"), "{}")

    # Returned constants, and integer literals moved by one.
    for m in RETURN_CONST.finditer(text):
        value = m.group(1)
        if value in ("true", "false"):
            continue  # covered by the constant swap
        add("return-constant", m.start(1), m.end(1), str(int(value) + 1) if value != "1" else "0")
    for m in INT_LITERAL.finditer(text):
        value = int(m.group(1))
        start = m.start(1)
        if text.startswith("0x", start) or text.startswith("0X", start):
            continue
        add("literal", start, m.end(1), str(value + 1))
    return found


def list_mutants(rooms, root=ROOT):
    result = {}
    for room in rooms:
        ms = []
        for pattern in ROOMS[room][0]:
            for p in sorted(root.glob(pattern)):
                rel = str(p.relative_to(root))
                ms.extend(mutants_of(rel, p.read_text(encoding="utf-8")))
        result[room] = ms
    return result


def run(cmd, cwd, timeout=None):
    """Runs cmd; on timeout ends it with everything it started, and returns None for its status."""
    p = subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                         errors="replace", start_new_session=True)
    try:
        out, _ = p.communicate(timeout=timeout)
        return p.returncode, out
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        out, _ = p.communicate()
        return None, out


class Worker:
    def __init__(self, index, commit, scratch, jobs):
        self.tree = Path(f"{scratch}-{index}")
        self.build = self.tree / "build"
        self.jobs = jobs
        self.commit = commit

    def prepare(self):
        if not self.tree.exists():
            subprocess.run(["git", "-C", str(ROOT), "worktree", "add", "--detach", str(self.tree), self.commit],
                           check=True, stdout=subprocess.DEVNULL)
        else:
            subprocess.run(["git", "-C", str(self.tree), "checkout", "--quiet", "--detach", "--force", self.commit],
                           check=True)
            subprocess.run(["git", "-C", str(self.tree), "clean", "-fdq", "-e", "build"], check=True)
        # Optimised a little and without debug information, linked by lld: a mutant's
        # rebuild is most of its cost.
        gpsd = os.environ.get("QUARVEL_GPSD_ROOT", str(ROOT / "build" / "gpsd-root"))
        subprocess.run(["cmake", "-S", str(self.tree), "-B", str(self.build), "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Debug", "-DCMAKE_CXX_FLAGS_DEBUG=-O1",
                        "-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld", "-DBUILD_TESTING=ON",
                        f"-DQUARVEL_GPSD_ROOT={gpsd}", f"-DQUARVEL_REALLOGS={ROOT.parent / 'shared' / 'reallogs'}"],
                       check=True, stdout=subprocess.DEVNULL)
        rc, out = run(["cmake", "--build", str(self.build), "--parallel", str(self.jobs)], self.tree)
        if rc != 0:
            raise RuntimeError(f"the unmutated tree does not build in {self.tree}:\n{out[-3000:]}")
        # Each test program's file, to see which of them a mutant's build made again.
        shown = json.loads(subprocess.run(["ctest", "--test-dir", str(self.build), "--show-only=json-v1"],
                                          check=True, stdout=subprocess.PIPE, text=True).stdout)
        self.files = {}
        for test in shown["tests"]:
            ours = [a for a in test.get("command", []) if a.startswith(str(self.build))]
            # A script (the install test) has no program of its own to watch.
            self.files[test["name"]] = Path(ours[0]) if ours else None
        for program in PROGRAMS:
            found = list(self.build.glob(f"src/app/*/{program}"))
            if found:
                self.files[program] = found[0]

    def stamps(self):
        return {name: (f.stat().st_mtime_ns if f and f.exists() else 0) for name, f in self.files.items()}

    def affected(self, before):
        """The test programs a build may have changed: made again, or starting a program that was."""
        after = self.stamps()
        changed = {name for name in after if after[name] != before.get(name)}
        names = set(changed)
        for program, pattern in STARTERS.items():
            if program in changed:
                names |= {name for name in after if re.match(pattern, name)}
        return names - set(PROGRAMS)

    def tests(self, selection, budget, parallel=2):
        """killed, timeout or survived: the selected test programs, a few at a time, up to the first failure."""
        rc, out = run(["ctest", "--test-dir", str(self.build), *selection, "--parallel", str(parallel), "--stop-on-failure",
                       "--output-on-failure"], self.tree, timeout=budget)
        self.end_leftovers()
        if rc is None or "***Timeout" in out:
            return "timeout", out
        if "No tests were found" in out:
            return "survived", ""
        return ("survived" if rc == 0 else "killed"), out

    def end_leftovers(self):
        """Ends what a mutant's tests left running: a program a test started, spinning after the test was stopped."""
        for entry in Path("/proc").iterdir():
            if not entry.name.isdigit():
                continue
            try:
                program = (entry / "cmdline").read_bytes().split(b"\0")[0].decode(errors="replace")
            except OSError:
                continue
            if program.startswith(str(self.build) + "/"):
                try:
                    os.kill(int(entry.name), signal.SIGKILL)
                except OSError:
                    pass

    def try_mutant(self, mutant, primary, budget, confirm):
        source = self.tree / mutant.path
        original = source.read_text(encoding="utf-8")
        here = original[mutant.offset:mutant.offset + len(mutant.original)]
        if here != mutant.original:
            return "stale", f"expected {mutant.original!r} at {mutant.key}, found {here!r}"
        source.write_text(original[:mutant.offset] + mutant.replacement
                          + original[mutant.offset + len(mutant.original):], encoding="utf-8")
        before = self.stamps()
        try:
            pattern = lambda names: "^(" + "|".join(names) + ")$"
            # The room's own test programs first, built alone with the two programs they may
            # start: most mutants fall there, long before the whole tree would have relinked.
            if primary:
                rc, out = run(["cmake", "--build", str(self.build), "--parallel", str(self.jobs), "--target",
                               *primary, *PROGRAMS], self.tree, timeout=1200)
                if rc != 0:
                    return "build-failure", out[-2000:]
                outcome, out = self.tests(["-R", pattern(primary)], budget)
                if outcome != "survived":
                    return outcome, failing_tests(out)
            rc, out = run(["cmake", "--build", str(self.build), "--parallel", str(self.jobs)], self.tree,
                          timeout=1200)
            if rc != 0:
                return "build-failure", out[-2000:]
            # A test program the mutant's build left as it was, starting no program that
            # changed, runs the same code as on the unmutated tree: it cannot notice.
            affected = self.affected(before)
            keep = lambda names: [n for n in names if n in affected]
            # The slow programs last: ctest waits for a running program however soon another fails.
            rest = keep(sorted(set(self.files) - set(primary + SLOW_TESTS + SHIPPED_TESTS)))
            stages = [rest] if rest else []
            slow = keep([t for t in SLOW_TESTS if t not in primary])
            if slow:
                stages.append(slow)
            shipped = keep(SHIPPED_TESTS)
            if confirm and shipped:
                stages.append(shipped)
            for names in stages:
                selection = ["-R", pattern(names)]
                # Most of the rest wait on sockets and terminals rather than compute: more at once.
                outcome, out = self.tests(selection, budget, parallel=5)
                if outcome != "survived":
                    return outcome, failing_tests(out)
            return "survived", ""
        finally:
            source.write_text(original, encoding="utf-8")


def failing_tests(out):
    lines = [l for l in out.splitlines() if "FAIL!" in l or "***Failed" in l or "***Timeout" in l
             or "Exception" in l]
    return "\n".join(lines[:6])


def command_list(args):
    rooms = args.rooms.split(",")
    for room, ms in list_mutants(rooms).items():
        by_op = {}
        for m in ms:
            by_op[m.operator] = by_op.get(m.operator, 0) + 1
        print(f"{room}: {len(ms)} mutants {by_op}")
        if args.verbose:
            for m in ms:
                print(f"  {m.key}  {m.original!r} -> {m.replacement!r}")


def command_run(args):
    rooms = args.rooms.split(",")
    commit = subprocess.run(["git", "-C", str(ROOT), "rev-parse", args.commit], check=True,
                            stdout=subprocess.PIPE, text=True).stdout.strip()
    workers = [Worker(i + 1, commit, args.scratch, args.jobs) for i in range(args.workers)]
    print(f"preparing {len(workers)} scratch trees at {commit[:12]}", flush=True)
    with concurrent.futures.ThreadPoolExecutor(len(workers)) as pool:
        list(pool.map(lambda w: w.prepare(), workers))

    # The mutants come from the measured commit's own text.
    chosen = []
    rng = random.Random(args.seed)
    done = set()
    # Again, at another commit, only what survived a measure: the mutants whose keys (their
    # place and change) a results file records as survivors, where the text still holds them.
    again = None
    if args.survivors_of:
        again = set()
        for name in args.survivors_of:
            with open(name) as f:
                again |= {json.loads(l)["key"] for l in f if l.strip() and json.loads(l)["outcome"] == "survived"}
    if args.out and os.path.exists(args.out) and args.resume:
        with open(args.out) as f:
            done = {json.loads(l)["key"] for l in f if l.strip()}
    for room, ms in list_mutants(rooms, workers[0].tree).items():
        if args.only:
            ms = [m for m in ms if any(fnmatch.fnmatch(m.path, p) for p in args.only.split(","))]
        if again is not None:
            ms = [m for m in ms if m.key in again]
        sample = ms if args.per_room <= 0 or len(ms) <= args.per_room else rng.sample(ms, args.per_room)
        chosen.extend((room, m) for m in sample if m.key not in done)
    print(f"{len(chosen)} mutants to try", flush=True)

    lock = threading.Lock()
    free = list(workers)
    out = open(args.out, "a") if args.out else sys.stdout
    counter = [0]

    def one(item):
        room, mutant = item
        with lock:
            worker = free.pop()
        try:
            started = time.monotonic()
            outcome, detail = worker.try_mutant(mutant, ROOMS[room][1], args.timeout, not args.no_confirm)
            record = dict(asdict(mutant), key=mutant.key, room=room, outcome=outcome, detail=detail,
                          commit=commit, seconds=round(time.monotonic() - started, 1))
            with lock:
                counter[0] += 1
                out.write(json.dumps(record) + "\n")
                out.flush()
                print(f"[{counter[0]}/{len(chosen)}] {outcome:13} {mutant.key} "
                      f"{mutant.original!r}->{mutant.replacement[:40]!r}", flush=True)
        finally:
            with lock:
                free.append(worker)

    with concurrent.futures.ThreadPoolExecutor(len(workers)) as pool:
        list(pool.map(one, chosen))


def command_report(args):
    records = {}
    for name in args.results:
        with open(name) as f:
            for l in f:
                if l.strip():
                    r = json.loads(l)
                    records[r["key"]] = r
    equivalent = set()
    for name in args.equivalent or []:
        with open(name) as f:
            equivalent |= {l.split("#")[0].strip() for l in f if l.split("#")[0].strip()}
    rooms = {}
    for r in records.values():
        rooms.setdefault(r["room"], []).append(r)
    commits = sorted({r["commit"][:12] for r in records.values()})
    print(f"commit(s) measured: {', '.join(commits)}")
    print(f"{'room':8} {'tried':>5} {'killed':>6} {'timeout':>7} {'build':>5} {'equiv':>5} {'survived':>8} {'score':>6}")
    for room, rs in sorted(rooms.items()):
        count = lambda o: sum(1 for r in rs if r["outcome"] == o)
        killed, timeout, build = count("killed"), count("timeout"), count("build-failure")
        survivors = [r for r in rs if r["outcome"] == "survived"]
        eq = [r for r in survivors if r["key"] in equivalent]
        real = [r for r in survivors if r["key"] not in equivalent]
        counted = killed + timeout + len(real)
        score = 100.0 * (killed + timeout) / counted if counted else 100.0
        print(f"{room:8} {len(rs):5} {killed:6} {timeout:7} {build:5} {len(eq):5} {len(real):8} {score:5.1f}%")
        if args.verbose:
            for r in real:
                print(f"    gap: {r['key']}  {r['original']!r} -> {r['replacement']!r}")


def command_apply(args):
    """Writes one recorded mutant into this tree's source (or takes it out again), to watch a test meet it."""
    record = None
    for name in args.results:
        with open(name) as f:
            for l in f:
                if l.strip() and json.loads(l)["key"] == args.key:
                    record = json.loads(l)
    if record is None:
        sys.exit(f"no mutant {args.key} in {', '.join(args.results)}")
    source = Path.cwd() / record["path"]
    text = source.read_text(encoding="utf-8")
    was, now = ((record["replacement"], record["original"]) if args.revert
                else (record["original"], record["replacement"]))
    if text[record["offset"]:record["offset"] + len(was)] != was:
        sys.exit(f"{record['path']} does not hold {was!r} at {args.key}: changed since {record['commit'][:12]}?")
    source.write_text(text[:record["offset"]] + now + text[record["offset"] + len(was):], encoding="utf-8")
    print(f"{args.key}: {was!r} -> {now!r}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("list")
    p.add_argument("--rooms", default=",".join(ROOMS))
    p.add_argument("-v", "--verbose", action="store_true")
    p.set_defaults(func=command_list)
    p = sub.add_parser("run")
    p.add_argument("--commit", default="HEAD")
    p.add_argument("--rooms", default=",".join(ROOMS))
    p.add_argument("--only", help="comma-separated globs of the files to mutate")
    p.add_argument("--per-room", type=int, default=50, help="a random sample of this many per room (0: all)")
    p.add_argument("--seed", type=int, default=22)
    p.add_argument("--workers", type=int, default=3)
    p.add_argument("--jobs", type=int, default=2, help="build jobs per worker")
    p.add_argument("--timeout", type=int, default=240, help="seconds for each stage of a mutant's tests")
    p.add_argument("--scratch", default=str(ROOT / "build" / "mutate" / "mut"))
    p.add_argument("--out")
    p.add_argument("--survivors-of", nargs="*", help="results files: try again only the mutants they record as "
                   "survivors (the tests have grown since)")
    p.add_argument("--resume", action="store_true", help="skip the mutants already in --out")
    p.add_argument("--no-confirm", action="store_true", help="do not rerun survivors against the whole suite")
    p.set_defaults(func=command_run)
    p = sub.add_parser("report")
    p.add_argument("results", nargs="+")
    p.add_argument("--equivalent", nargs="*", help="files of the keys of mutants read and found equivalent, "
                   "one a line, each with a # and why")
    p.add_argument("-v", "--verbose", action="store_true")
    p.set_defaults(func=command_report)
    p = sub.add_parser("apply")
    p.add_argument("key")
    p.add_argument("results", nargs="+")
    p.add_argument("--revert", action="store_true", help="put the original text back")
    p.set_defaults(func=command_apply)
    args = parser.parse_args()
    args.func(args)


if __name__ == "__main__":
    main()
