#!/usr/bin/env python3
"""Times whole runs of yagicalc: the four figures of bench/antennas/, side by
side with nec2c (where it is installed) and with the program built from an
earlier commit.

  mode 3, 9 elements       bench/antennas/9el-144mhz           median wall time
  mode 3, 2 x 2 stack      bench/antennas/9el-144mhz-stack2x2  median wall time
  mode 0, 9 elements       bench/antennas/9el-144mhz-opt       analyses per second
  mode 0, 3 elements       bench/antennas/3el-14mhz-opt        median wall time to
                                                              its stop (1,643
                                                              analyses)

Every run gets a fresh copy of its directory in a scratch directory, the
console sent to a file there. The programs compared take their turns run by
run, so that a change in the machine's load meets them alike. The mode 0
run on the 9-element antenna does not end by itself: it is interrupted
(SIGINT) after --opt-seconds, and its progress lines (one per analysis)
counted. nec2c analyses the same antennas (21 segments an element, the feed
at the centre of element 2, bench/nec_deck.py writes the decks); it has no
optimiser, so the mode 0 figures have no nec2c column.

With --baseline COMMIT the program of that commit is built in a scratch git
worktree under the temporary directory (removed afterwards) and timed in the
same runs. With --cases the older cases of bench/cases/ are timed as well;
with --micro the solver micro-benchmarks (yagi_bench) are run.

  bench/run_benchmarks.py [--exe BUILD/yagicalc] [--baseline COMMIT]
                          [--runs N] [--opt-seconds S] [--no-nec2c]
                          [--cases] [--micro] [--bench BUILD/bench/yagi_bench]
"""
import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
ANTENNAS = os.path.join(HERE, "antennas")
sys.path.insert(0, HERE)
import nec_deck  # noqa: E402

PROGRESS = re.compile(rb"^ {0,2}[0-9*]{1,3}: ", re.M)

# (directory, what, kind, with nec2c): kind "time" for a run to its end,
# "rate" for an optimisation interrupted after a fixed time.
FIGURES = [
    ("9el-144mhz", "mode 3, 9 elements (27 unknowns)", "time", True),
    ("9el-144mhz-stack2x2", "mode 3, 9 elements 2 x 2 (108 unknowns)", "time",
     True),
    ("9el-144mhz-opt", "mode 0, 9 elements, analyses/s", "rate", False),
    ("3el-14mhz-opt", "mode 0, 3 elements to its stop", "time", False),
]

# The older cases of bench/cases/: (directory, what).
CASES = [
    ("3el-mode3", "mode 3, 3-element 14 MHz example"),
    ("stack18x2-mode3", "mode 3, 18 x 2 elements (108 unknowns)"),
    ("10el-mode1", "mode 1, 10-element 2 m antenna"),
    ("10el-mode0", "mode 0, 10-element 2 m antenna to its stop"),
]


class Scratch:
    """A scratch directory of the benchmark, removed at the end."""

    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="yagi-bench-")
        self.n = 0

    def fresh_copy(self, src):
        self.n += 1
        dst = os.path.join(self.path, f"run{self.n}")
        shutil.copytree(src, dst)
        for name in os.listdir(dst):
            os.chmod(os.path.join(dst, name), 0o644)
        return dst

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


def timed_run(cmd, cwd, out_path, seconds=None):
    """Runs cmd in cwd with the console to out_path; returns (wall time,
    exit status). With seconds the run is interrupted by SIGINT then, and
    the time is that of the interruption. The process is started with
    posix_spawn, which adds far less to a short run than subprocess."""
    out = os.open(out_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    null = os.open(os.devnull, os.O_RDONLY)
    old = os.getcwd()
    try:
        os.chdir(cwd)
        actions = [(os.POSIX_SPAWN_DUP2, null, 0), (os.POSIX_SPAWN_DUP2, out, 1),
                   (os.POSIX_SPAWN_DUP2, out, 2)]
        t0 = time.perf_counter()
        pid = os.posix_spawn(cmd[0], cmd, os.environ, file_actions=actions)
        if seconds is not None:
            end = t0 + seconds
            while True:
                done, status = os.waitpid(pid, os.WNOHANG)
                if done:
                    t1 = time.perf_counter()
                    break
                now = time.perf_counter()
                if now >= end:
                    t1 = now
                    os.kill(pid, signal.SIGINT)
                    _, status = os.waitpid(pid, 0)
                    break
                time.sleep(min(0.01, end - now))
        else:
            _, status = os.waitpid(pid, 0)
            t1 = time.perf_counter()
    finally:
        os.chdir(old)
        os.close(out)
        os.close(null)
    return t1 - t0, os.waitstatus_to_exitcode(status)


def run_program(scratch, exe, src, seconds=None):
    work = scratch.fresh_copy(src)
    out_path = os.path.join(work, "console.txt")
    t, rc = timed_run([exe], work, out_path, seconds)
    if seconds is None and rc != 0:
        sys.exit(f"{exe} in {os.path.basename(src)} ended with status {rc}")
    with open(out_path, "rb") as f:
        console = f.read()
    shutil.rmtree(work)
    return t, console


def run_nec2c(scratch, nec2c, src):
    work = scratch.fresh_copy(src)
    with open(os.path.join(work, "antenna.nec"), "w") as f:
        f.write(nec_deck.deck(src, 21))
    t, rc = timed_run([nec2c, "-i", "antenna.nec", "-o", "antenna.out"], work,
                      os.path.join(work, "console.txt"))
    if rc != 0:
        sys.exit(f"nec2c on {os.path.basename(src)} ended with status {rc}")
    shutil.rmtree(work)
    return t


def build_baseline(commit, scratch_root):
    """Builds yagicalc of COMMIT in a scratch worktree; returns its path."""
    src = os.path.join(scratch_root, "baseline-src")
    build = os.path.join(scratch_root, "baseline-build")
    subprocess.run(["git", "-C", ROOT, "worktree", "add", "--detach", src,
                    commit], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "-S", src, "-B", build,
                    "-DCMAKE_BUILD_TYPE=Release", "-DYAGI_TESTS=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "-j8", "--target", "yagicalc"],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(build, "yagicalc"), src


def remove_worktree(src):
    subprocess.run(["git", "-C", ROOT, "worktree", "remove", "--force", src],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shutil.rmtree(src, ignore_errors=True)
    subprocess.run(["git", "-C", ROOT, "worktree", "prune"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def figure(scratch, programs, nec2c, directory, kind, runs, opt_seconds):
    """Times one figure for every program (and nec2c where given); returns a
    dict of name -> median (seconds, or analyses per second)."""
    src = os.path.join(ANTENNAS, directory)
    samples = {name: [] for name, _ in programs}
    if nec2c:
        samples["nec2c"] = []
    for _ in range(max(3, runs // 3) if kind == "rate" else runs):
        for name, exe in programs:
            if kind == "rate":
                t, console = run_program(scratch, exe, src, opt_seconds)
                samples[name].append(len(PROGRESS.findall(console)) / t)
            else:
                t, _ = run_program(scratch, exe, src)
                samples[name].append(t)
        if "nec2c" in samples:
            samples["nec2c"].append(run_nec2c(scratch, nec2c, src))
    return {name: statistics.median(v) for name, v in samples.items()}


def show(v, kind):
    return f"{v:9.0f}/s" if kind == "rate" else f"{v * 1000:8.1f} ms"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", default=os.path.join(ROOT, "build-bench",
                                                  "yagicalc"))
    ap.add_argument("--baseline", metavar="COMMIT")
    ap.add_argument("--runs", type=int, default=21)
    ap.add_argument("--opt-seconds", type=float, default=2.0)
    ap.add_argument("--no-nec2c", action="store_true")
    ap.add_argument("--cases", action="store_true")
    ap.add_argument("--micro", action="store_true")
    ap.add_argument("--bench", default=None)
    args = ap.parse_args()
    exe = os.path.abspath(args.exe)
    if not os.access(exe, os.X_OK):
        sys.exit(f"no program at {exe}: build it first "
                 "(cmake -S . -B build-bench -DYAGI_BENCH=ON && "
                 "cmake --build build-bench -j8)")

    nec2c = None if args.no_nec2c else shutil.which("nec2c")
    scratch = Scratch()
    baseline_src = None
    try:
        programs = [("this", exe)]
        print(f"program:  {exe}")
        if args.baseline:
            base_exe, baseline_src = build_baseline(args.baseline,
                                                    scratch.path)
            programs.append(("baseline", base_exe))
            print(f"baseline: {args.baseline}, built in a scratch worktree")
        if nec2c:
            print(f"nec2c:    {nec2c}, 21 segments an element")
        elif args.no_nec2c:
            print("nec2c:    left out (--no-nec2c)")
        else:
            print("nec2c:    not installed, its column left out")
        print(f"medians of {args.runs} runs (the interrupted optimisation: "
              f"of {max(3, args.runs // 3)}, each {args.opt_seconds:g} s)\n")

        head = f"{'':44s} {'this':>12s}"
        if args.baseline:
            head += f" {'baseline':>12s} {'speed-up':>9s}"
        if nec2c:
            head += f" {'nec2c':>12s} {'vs nec2c':>9s}"
        print(head)
        for directory, what, kind, with_nec in FIGURES:
            med = figure(scratch, programs, nec2c if with_nec else None,
                         directory, kind, args.runs, args.opt_seconds)
            line = f"{what:44s} {show(med['this'], kind):>12s}"
            if args.baseline:
                b = med["baseline"]
                gain = med["this"] / b if kind == "rate" else b / med["this"]
                line += f" {show(b, kind):>12s} {gain:8.2f}x"
            if "nec2c" in med:
                line += (f" {show(med['nec2c'], kind):>12s} "
                         f"{med['nec2c'] / med['this']:8.2f}x")
            print(line, flush=True)

        if args.cases:
            print("\nOlder cases (bench/cases/):")
            for case, what in CASES:
                src = os.path.join(HERE, "cases", case)
                for name, program in programs:
                    times, console = [], b""
                    for _ in range(max(3, args.runs // 3)):
                        t, console = run_program(scratch, program, src)
                        times.append(t)
                    med = statistics.median(times)
                    line = (f"{case:16s} {what:44s} {name:8s} "
                            f"{med * 1000:9.1f} ms")
                    if case.endswith("mode0"):
                        n = len(PROGRESS.findall(console))
                        line += f"  analyses {n}  {n / med:7.0f}/s"
                    print(line, flush=True)
    finally:
        if baseline_src:
            remove_worktree(baseline_src)
        scratch.remove()

    if args.micro:
        bench = args.bench or os.path.join(os.path.dirname(exe), "bench",
                                           "yagi_bench")
        cmd = [bench, "--benchmark_repetitions=7",
               "--benchmark_report_aggregates_only=true"]
        text = subprocess.run(cmd, check=True, capture_output=True,
                              text=True).stdout
        print("\nSolver micro-benchmarks (median of 7):")
        for line in text.splitlines():
            if "_median" in line:
                print("  " + line.replace("_median", ""))


if __name__ == "__main__":
    main()
