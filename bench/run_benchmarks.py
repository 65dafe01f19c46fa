#!/usr/bin/env python3
"""Times whole runs of yagicalc on the fixed cases in bench/cases/.

Each case is copied to a scratch directory and run several times (a fresh
copy for every run, console output sent to a file there); the median wall
time is printed, one line per case. For the optimisation case the progress
lines (one per analysis) are counted, and the analyses per second given.
With --micro the solver micro-benchmarks (yagi_bench) are run as well and
their medians printed.

  bench/run_benchmarks.py [--exe BUILD/yagicalc] [--bench BUILD/bench/yagi_bench]
                          [--runs N] [--micro]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# (case directory, description, runs multiplier)
CASES = [
    ("3el-mode3", "mode 3, 3-element 14 MHz example", 1.0),
    ("stack18x2-mode3", "mode 3, 18 x 2 elements (108 unknowns)", 1.0),
    ("10el-mode1", "mode 1, 10-element 2 m antenna", 1.0),
    ("10el-mode0", "mode 0, 10-element 2 m antenna to its stop", 0.3),
]

PROGRESS = re.compile(rb"^ {0,2}[0-9*]{1,3}: ", re.M)


def run_once(exe, case):
    with tempfile.TemporaryDirectory(prefix="yagi-bench-") as tmp:
        work = os.path.join(tmp, "run")
        shutil.copytree(os.path.join(HERE, "cases", case), work)
        out_path = os.path.join(work, "console.txt")
        with open(out_path, "wb") as out:
            t0 = time.perf_counter()
            rc = subprocess.call([exe], cwd=work, stdout=out,
                                 stderr=subprocess.STDOUT,
                                 stdin=subprocess.DEVNULL)
            t1 = time.perf_counter()
        if rc != 0:
            sys.exit(f"{case}: yagicalc ended with status {rc}")
        with open(out_path, "rb") as f:
            console = f.read()
    return t1 - t0, console


def micro(bench):
    cmd = [bench, "--benchmark_repetitions=7",
           "--benchmark_report_aggregates_only=true",
           "--benchmark_filter=.*"]
    text = subprocess.run(cmd, check=True, capture_output=True,
                          text=True).stdout
    print("\nSolver micro-benchmarks (median of 7):")
    for line in text.splitlines():
        if "_median" in line:
            print("  " + line.replace("_median", ""))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", default=os.path.join(ROOT, "build-bench",
                                                  "yagicalc"))
    ap.add_argument("--bench", default=None)
    ap.add_argument("--runs", type=int, default=11)
    ap.add_argument("--micro", action="store_true")
    args = ap.parse_args()
    exe = os.path.abspath(args.exe)
    if not os.access(exe, os.X_OK):
        sys.exit(f"no program at {exe}: build it first "
                 "(cmake -S . -B build-bench -DYAGI_BENCH=ON && "
                 "cmake --build build-bench -j8)")

    print(f"program: {exe}")
    for case, what, mult in CASES:
        runs = max(3, int(round(args.runs * mult)))
        times, console = [], b""
        for _ in range(runs):
            t, console = run_once(exe, case)
            times.append(t)
        med = statistics.median(times)
        line = f"{case:16s} {what:44s} median {med * 1000:9.1f} ms of {runs}"
        if case.endswith("mode0"):
            n = len(PROGRESS.findall(console))
            line += f"  analyses {n}  {n / med:7.0f}/s"
        print(line, flush=True)

    if args.micro:
        bench = args.bench or os.path.join(os.path.dirname(exe), "bench",
                                           "yagi_bench")
        micro(bench)


if __name__ == "__main__":
    main()
