#!/usr/bin/env python3
"""Random runs of the program on mutated copies of the fixture directories.

Each case copies one fixture run directory, mutates its input files (bytes
flipped, lines cut, dropped or doubled, CR LF turned into LF, numbers
replaced by huge, negative, zero or malformed ones, the antenna and element
counts set at and around their limits, Ctrl-Z inserted, a file cut short or
left out) and runs the program on it in modes 1, 2 and 3, each in a fresh
copy, under a time limit. Every run must end by itself with status 0 or 4:
status 0 with stderr empty and the console ended, status 4 with a
well-formed error report; never a signal, a sanitizer report or a hang.
Input files keep their bytes (a missing one may be created empty), only the
program's own file names appear in the run directory, nothing appears
beside it, and every output file holds whole CR LF records. A run still
going after the time limit must be making progress (console output in the
last seconds, as in a long sweep); it is then interrupted and must end with
status 1 and "^C".

    random_runs.py PROGRAM [--cases N] [--seed S] [--jobs J] [--limit SEC]

The number of cases defaults to YAGI_RANDOM_RUNS or 1000; the seed is fixed
so that a failure can be replayed (--only K runs case K alone and keeps its
directory). The cases run in one directory under TEST_TMPDIR, else TMPDIR,
else /tmp, which is removed at the end, whatever the outcome.
"""

import argparse
import concurrent.futures
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
INPUTS = ("INPUT.YAG", "CONFIG.DAT", "WEIGHTS.DAT", "MODE.DAT")
OUTPUTS = ("PATTERN.DAT", "STACK.DAT", "FREQ.DAT", "WOQ.YAG")
ROUTINES = {
    "RUV", "INYAG", "CHECK", "ALFCNV", "REMBLN", "GETNUM", "INERR", "GETGAIN",
    "GETRUV", "GETFRE", "DIMWR8", "GETOPT", "MOVRES", "PARSTE", "LLSQ", "SOLVE",
    "YAGBER", "GEOM", "WEICAL", "CALZ", "BER", "LINEQ", "PATT", "ROW"}
FAULT_TEXTS = (
    "Cannot open or create file", "End of file", "Invalid number", "Read error",
    "Write error", "Cannot close file", "Invalid floating-point operation",
    "Floating-point division by zero", "Floating-point overflow",
    "Floating-point underflow", "Square root of a negative number",
    "Logarithm of a number not above zero", "Complex division by zero",
    "Argument of sine or cosine too large")
# The program's own messages that end a run with status 0.
MESSAGES = (
    "INPUT ERROR", "TOO MANY ELEMENTS", "INPUT.YAG NOT FOUND", "ERROR IN MODE.DAT",
    "TOO MANY ANTENNAS IN CONFIG.DAT", "TOO MANY SEGMENTS", "TOO MANY FEEDS NF",
    "TOO MANY TRIANGLES (CALZ)", "STACKING SWEEP NEVER ENDS",
    "FREQUENCY SWEEP GOES BELOW 0 MHZ", "MATRIX IS ZERO",
    "ERROR: DIAGONALIZATION FAILED", "NNPAR GT NPARMX")
ODD_NUMBERS = (
    "0", "0.0", "-0", "-5", "-1", "1", "2", "3.", ".", "+", "-", "1e", "1.2.3",
    "1e308", "1e309", "-1e308", "1E-320", "4.9E-324", "1e-300", "99999999999",
    "2147483647", "2147483648", "-2147483649", "9" * 40, "1,5", "1.5+2",
    "0.000001", "1000000", "NaN", "inf", "36", "37", "45", "46", "32", "33")


OUTCOMES = []  # how each sound run ended (list.append is thread-safe)


def temp_root():
    """The directory the case directories go under (it must exist)."""
    for var in ("TEST_TMPDIR", "TMPDIR"):
        v = os.environ.get(var)
        if v:
            return os.path.abspath(v)
    return "/tmp"


def fixture_dirs():
    dirs = []
    for base in ("examples", "tests/e2e/fixtures", "tests/robust/fixtures"):
        b = os.path.join(ROOT, base)
        if not os.path.isdir(b):
            continue
        for name in sorted(os.listdir(b)):
            d = os.path.join(b, name)
            # The long sweep and the optimiser fixtures are for other tests.
            if name in ("stack-sweep", "opt6"):
                continue
            if os.path.isfile(os.path.join(d, "INPUT.YAG")):
                dirs.append(d)
    return dirs


# ------------------------------------------------------------ mutations

def lines_of(b):
    return b.split(b"\r\n")


def join(lines):
    return b"\r\n".join(lines)


def flip_byte(rng, b):
    if not b:
        return bytes([rng.randrange(256)])
    i = rng.randrange(len(b))
    return b[:i] + bytes([rng.randrange(256)]) + b[i + 1:]


def cut_line(rng, b):
    ls = lines_of(b)
    i = rng.randrange(len(ls))
    ls[i] = ls[i][:rng.randrange(len(ls[i]) + 1)]
    return join(ls)


def drop_line(rng, b):
    ls = lines_of(b)
    del ls[rng.randrange(len(ls))]
    return join(ls)


def double_line(rng, b):
    ls = lines_of(b)
    i = rng.randrange(len(ls))
    ls.insert(i, ls[i])
    return join(ls)


def swap_lines(rng, b):
    ls = lines_of(b)
    i, j = rng.randrange(len(ls)), rng.randrange(len(ls))
    ls[i], ls[j] = ls[j], ls[i]
    return join(ls)


def crlf_to_lf(rng, b):
    if rng.random() < 0.5:
        return b.replace(b"\r\n", b"\n")
    k = [m.start() for m in re.finditer(b"\r\n", b)]
    if not k:
        return b
    i = rng.choice(k)
    return b[:i] + b[i + 1:]


def odd_number(rng, b):
    nums = list(re.finditer(rb"[0-9][0-9.]*", b))
    if not nums:
        return b
    m = rng.choice(nums)
    new = rng.choice(ODD_NUMBERS).encode()
    if rng.random() < 0.5:
        # Keep the column layout of fixed fields: the blanks before the
        # number and the number together keep their width.
        start = m.start()
        while start > 0 and b[start - 1:start] == b" ":
            start -= 1
        return b[:start] + new.rjust(m.end() - start) + b[m.end():]
    return b[:m.start()] + new + b[m.end():]


def insert_ctrl_z(rng, b):
    i = rng.randrange(len(b) + 1)
    return b[:i] + b"\x1a" + b[i:]


def insert_odd_bytes(rng, b):
    i = rng.randrange(len(b) + 1)
    return b[:i] + rng.choice((b"\t", b"\r", b"\0", b"\xff", b",", b"\r\r\n", b"\n")) + b[i:]


def truncate(rng, b):
    return b[:rng.randrange(len(b) + 1)]


MUTATIONS = (flip_byte, cut_line, drop_line, double_line, swap_lines, crlf_to_lf,
             odd_number, odd_number, insert_ctrl_z, insert_odd_bytes, truncate)


def set_antenna_count(rng, files):
    """NANT at and around the limits, with as many offset records or fewer."""
    nant = rng.choice((-1, 0, 1, 2, 31, 32, 33, 35, 36, 37, 99999))
    recs = min(max(nant, 0), 40) - (rng.random() < 0.2)
    cfg = "%5d   0.50000   1.00000   2.00000   0.50000\r\n" % nant
    for k in range(max(recs, 0)):
        cfg += "%10.3f%10.3f\r\n" % (0.0, float(k))
    files["CONFIG.DAT"] = cfg.encode()


def set_element_count(rng, files):
    """NELEM at and around the limits, with as many element lines or fewer."""
    n = rng.choice((0, 1, 2, 3, 11, 12, 35, 36, 44, 45, 46, 99))
    lines = lines_of(files.get("INPUT.YAG", b""))
    head = (lines[:2] + [b"x", b"x"])[:2]
    body = [b"%d ELEMENTS MILLIMETERS" % n, b"DIAMETER 6"]
    count = min(n, 60) - (rng.random() < 0.2)
    for k in range(max(count, 1)):
        body.append(b"%d %d" % (120 * k, 500 - k))
    files["INPUT.YAG"] = join(head + body) + b"\r\n"


def make_case(rng, fixture):
    files = {}
    for name in INPUTS[:3]:
        p = os.path.join(fixture, name)
        if os.path.isfile(p):
            with open(p, "rb") as f:
                files[name] = f.read()
    r = rng.random()
    if r < 0.12:
        set_antenna_count(rng, files)
    elif r < 0.24:
        set_element_count(rng, files)
    for _ in range(rng.choice((1, 1, 1, 2, 2, 3))):
        name = rng.choice(INPUTS[:3])
        if name in files:
            files[name] = rng.choice(MUTATIONS)(rng, files[name])
    if rng.random() < 0.03:
        del files[rng.choice(INPUTS[:3])]
    mode_mutation = None
    if rng.random() < 0.05:
        mode_mutation = rng.choice(MUTATIONS[:6] + (insert_ctrl_z, odd_number))
    return files, mode_mutation


# ------------------------------------------------------------ checks

def report_problem(err):
    if len(err) < 4 or not err.startswith(b"\r\n") or not err.endswith(b"\r\n"):
        return "not framed by CR LF"
    lines = err[2:-2].split(b"\r\n")
    for l in lines:
        if len(l) > 80:
            return "line longer than 80"
    head, i = b"", 0
    while i < len(lines) and not lines[i].startswith(b"Called by "):
        head += lines[i]
        i += 1
    text = head.decode("latin-1")
    if not text.startswith(FAULT_TEXTS):
        return "unknown fault text"
    if " in " not in text:
        return "no routine"
    last = text.rsplit(" in ", 1)[1]
    if last not in ROUTINES:
        return "unknown routine " + last
    for l in lines[i:]:
        if not l.startswith(b"Called by "):
            return "stray line"
        last = l[10:].decode("latin-1")
        if last not in ROUTINES:
            return "unknown caller " + last
    if last != "RUV":
        return "chain does not end with RUV"
    return ""


def whole_records(b):
    return not b or b.endswith(b"\r\n")


def ends_with_message(out):
    tail = out[-400:].decode("latin-1")
    return any(m in tail for m in MESSAGES)


def outcome_of(status, interrupted, out):
    if interrupted:
        return "interrupted after the time limit"
    if status == 4:
        return "error report"
    if status == 0:
        return "own message" if ends_with_message(out) else "run completed"
    return "other"


def check_run(case_dir, run_dir, before, mode, status, interrupted):
    """Returns what is wrong with a finished run, or None."""
    with open(os.path.join(case_dir, "out"), "rb") as f:
        out = f.read()
    with open(os.path.join(case_dir, "err"), "rb") as f:
        err = f.read()
    if b"Sanitizer" in err or b"runtime error" in err:
        return "sanitizer report: " + err[:2000].decode("latin-1")
    if status < 0:
        return "ended by signal %d" % -status
    if interrupted:
        if status != 1:
            return "interrupted run ended with status %d" % status
        if err:
            return "interrupted run wrote to stderr"
        if not out.endswith(b"^C\r\n"):
            return "interrupted run does not show ^C"
    elif status == 0:
        if err:
            return "status 0 with stderr: " + err[:300].decode("latin-1")
        if out and not out.endswith(b"\r\n"):
            return "console not ended"
        if not ends_with_message(out):
            # A run that ended normally leaves its output file (a mutated
            # MODE.DAT may have chosen another run than the one asked for).
            names = [n for n in OUTPUTS if os.path.isfile(os.path.join(run_dir, n))]
            want = {1: "FREQ.DAT", 2: "STACK.DAT", 3: "PATTERN.DAT"}[mode]
            if want not in names and not (before["MODE.DAT"] != b"%4d\r\n" % mode and names):
                return "status 0 without a message and without " + want
    elif status == 4:
        p = report_problem(err)
        if p:
            return "bad error report (%s): %r" % (p, err[:300])
    else:
        return "exit status %d" % status
    for name in os.listdir(run_dir):
        path = os.path.join(run_dir, name)
        with open(path, "rb") as f:
            data = f.read()
        if name in before:
            if data != before[name]:
                return name + " was changed"
        elif name in INPUTS:
            if data:
                return name + " created with content"
        elif name in OUTPUTS:
            if not whole_records(data):
                return name + " ends inside a record"
        else:
            return "stray file " + name
    extra = set(os.listdir(case_dir)) - {"run", "out", "err"}
    if extra:
        return "files beside the run directory: " + ", ".join(sorted(extra))
    return None


def run_one(exe, case_dir, files, mode, mode_mutation, rng, limit):
    run_dir = os.path.join(case_dir, "run")
    os.makedirs(run_dir)
    mode_bytes = b"%4d\r\n" % mode
    if mode_mutation:
        mode_bytes = mode_mutation(rng, mode_bytes)
    before = dict(files)
    before["MODE.DAT"] = mode_bytes
    for name, data in before.items():
        with open(os.path.join(run_dir, name), "wb") as f:
            f.write(data)
    out_path = os.path.join(case_dir, "out")
    with open(out_path, "wb") as out, open(os.path.join(case_dir, "err"), "wb") as err:
        p = subprocess.Popen([exe], cwd=run_dir, stdin=subprocess.DEVNULL,
                             stdout=out, stderr=err)
        start = time.monotonic()
        last_size, last_growth = 0, start
        interrupted = False
        while True:
            try:
                status = p.wait(timeout=0.02)
                break
            except subprocess.TimeoutExpired:
                pass
            now = time.monotonic()
            size = os.path.getsize(out_path)
            if size != last_size:
                last_size, last_growth = size, now
            if now - start > limit:
                if now - last_growth > 3.0:
                    p.kill()
                    p.wait()
                    return "hang: no console output for %.1f s" % (now - last_growth)
                # A long run that is still working: interrupt it.
                p.send_signal(signal.SIGINT)
                interrupted = True
                try:
                    status = p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
                    return "interruption not taken within 5 s"
                break
    problem = check_run(case_dir, run_dir, before, mode, status, interrupted)
    if problem is None:
        with open(out_path, "rb") as f:
            OUTCOMES.append(outcome_of(status, interrupted, f.read()))
    return problem


def run_case(exe, k, seed, fixtures, limit, keep, base):
    rng = random.Random(seed * 1000003 + k)
    fixture = rng.choice(fixtures)
    files, mode_mutation = make_case(rng, fixture)
    problems = []
    for mode in (1, 2, 3):
        case_dir = os.path.join(base, "case%d-mode%d" % (k, mode))
        os.makedirs(case_dir)
        problem = run_one(exe, case_dir, files, mode, mode_mutation, rng, limit)
        if problem:
            problems.append("case %d mode %d (from %s): %s%s" % (
                k, mode, os.path.relpath(fixture, ROOT), problem,
                " [%s]" % case_dir if keep else " [replay: --only %d]" % k))
        elif not keep:
            shutil.rmtree(case_dir, ignore_errors=True)
    return problems


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("program")
    ap.add_argument("--cases", type=int,
                    default=int(os.environ.get("YAGI_RANDOM_RUNS", "1000")))
    ap.add_argument("--seed", type=int, default=20270101)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    ap.add_argument("--limit", type=float, default=5.0,
                    help="seconds before a run must show it is a long one")
    ap.add_argument("--only", type=int, default=None, help="run this case alone")
    args = ap.parse_args()

    exe = os.path.abspath(args.program)
    fixtures = fixture_dirs()
    if not fixtures:
        print("no fixture directories found")
        return 1
    base = tempfile.mkdtemp(prefix="yagi-random-", dir=temp_root())
    cases = [args.only] if args.only is not None else range(args.cases)
    keep = args.only is not None
    problems = []
    started = time.monotonic()
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs)
    try:
        futures = [pool.submit(run_case, exe, k, args.seed, fixtures, args.limit,
                               keep, base) for k in cases]
        for f in futures:
            problems.extend(f.result())
    finally:
        # Also after a failed case or an interruption: the runs still going
        # end first, then nothing of them is left (a replay keeps its case).
        pool.shutdown(wait=True, cancel_futures=True)
        if keep:
            print("case directory kept in " + base)
        else:
            shutil.rmtree(base, ignore_errors=True)
    failed_cases = {p.split(" mode")[0] for p in problems}
    for p in problems[:50]:
        print("FAIL " + p)
    n = len(cases)
    print("random runs: %d cases, 3 modes each, seed %d, %.1f s" % (
        n, args.seed, time.monotonic() - started))
    for kind in sorted(set(OUTCOMES)):
        print("  %6d runs: %s" % (OUTCOMES.count(kind), kind))
    print("%d passed, %d failed" % (n - len(failed_cases), len(failed_cases)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
