#!/usr/bin/env python3
"""The shell commands beside their peers: tallimo agenda, search and calendar against remind
and calcurse on the same events, each a whole run on a pseudo-terminal (bench/pty_time),
as a user at a shell prompt feels it.

For each size make_events writes the event file, the same events as remind's REM lines and
as calcurse's data directory. Today is fixed at 2026-12-22 (TALLIMO_TODAY; the peers get the
date on their command line). Compared, each the median of --runs runs, the runs taking turns:
  agenda     tallimo agenda               remind -q -r FILE 22 Dec 2026   calcurse -Q --from 12/22/2026 --days 1
  search     tallimo search dentist        -                               calcurse -G --filter-pattern dentist
  calendar   tallimo calendar 2026-12      remind -c1 -r FILE 1 Dec 2026   calcurse -Q --from 12/01/2026 --days 31
remind has no search. The table gives the wall time to exit as pty_time measures it (a bare
start on the same harness is the first row of each size) and the CPU time of the run,
which varies less on a busy machine.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from whole_process import processor_name  # noqa: E402

TODAY = "2026-12-22"


def run_once(pty_time, command, env):
    """One whole run's (wall ms to exit, CPU ms) on a pseudo-terminal."""
    result = subprocess.run([pty_time, "--runs", "1", "--"] + command, capture_output=True,
                            text=True, env=env, check=False)
    if result.returncode != 0:
        sys.exit(f"pty_time failed for {command}: {result.stderr.strip()}")
    row = next(line.split() for line in result.stdout.splitlines() if not line.startswith("#"))
    return float(row[1]), float(row[7])


def time_interleaved(pty_time, measures, runs):
    """Medians of (wall, CPU) for each measure, the runs of all taking turns."""
    results = {name: [] for name in measures}
    for _ in range(runs):
        for name, (command, env) in measures.items():
            results[name].append(run_once(pty_time, command, env))
    return {name: (statistics.median(r[0] for r in rows), statistics.median(r[1] for r in rows))
            for name, rows in results.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build", help="the build directory")
    parser.add_argument("--sizes", default="500,10000,200000")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--peer-limit", type=int, default=60,
                        help="seconds a peer's first run may take before it is left out")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    pty_time = os.path.join(build, "bench", "pty_time")
    make_events = os.path.join(build, "bench", "make_events")
    tallimo = os.path.join(build, "src", "programs", "tallimo")
    for path in (pty_time, make_events, tallimo):
        if not os.path.exists(path):
            sys.exit(f"missing {path}: build first")
    remind = shutil.which("remind")
    calcurse = shutil.which("calcurse")

    plain = {k: v for k, v in os.environ.items()
             if k != "LD_PRELOAD" and not k.startswith("TALLIMO_")}
    plain.update({"TERM": "xterm-256color", "LANG": "C.UTF-8"})
    fixed = {**plain, "TALLIMO_TODAY": TODAY}

    rows = []
    with tempfile.TemporaryDirectory(prefix="tallimo-commands-") as top:
        for size in (int(s) for s in args.sizes.split(",")):
            data = os.path.join(top, str(size))
            os.mkdir(data)
            subprocess.run([make_events, str(size), data], check=True)
            rem = os.path.join(data, "peer.rem")
            cal = os.path.join(data, "calcurse")
            measures = {
                "true": (["/bin/true"], plain),
                "tallimo agenda": ([tallimo, "agenda", data], fixed),
                "tallimo search": ([tallimo, "search", "dentist", data], fixed),
                "tallimo calendar": ([tallimo, "calendar", "2026-12", data], fixed),
            }
            if remind:
                measures["remind agenda"] = ([remind, "-q", "-r", rem, "22", "Dec", "2026"],
                                             plain)
                measures["remind calendar"] = ([remind, "-c1", "-r", rem, "1", "Dec", "2026"],
                                               plain)
            slow = []
            if calcurse:
                # Its first run writes its configuration into the directory; a peer that takes
                # longer than the limit for it is left out of the rounds.
                try:
                    subprocess.run([calcurse, "-D", cal, "-Q", "--from", "12/22/2026", "--days",
                                    "1"], stdout=subprocess.DEVNULL, env=plain, check=True,
                                   timeout=args.peer_limit)
                    measures["calcurse agenda"] = ([calcurse, "-D", cal, "-Q", "--from",
                                                    "12/22/2026", "--days", "1"], plain)
                    measures["calcurse search"] = ([calcurse, "-D", cal, "-G",
                                                    "--filter-pattern", "dentist"], plain)
                    measures["calcurse calendar"] = ([calcurse, "-D", cal, "-Q", "--from",
                                                      "12/01/2026", "--days", "31"], plain)
                except subprocess.TimeoutExpired:
                    slow.append("calcurse")
            timed = time_interleaved(pty_time, measures, args.runs)
            rows.append((size, timed, slow))

    def ms(value):
        return "-" if value is None else f"{value:.1f} ms"

    def ratio(a, b):
        return "-" if a is None or b is None or b <= 0 else f"{a / b:.2f}"

    print(f"Machine: {processor_name()}, {os.cpu_count()} cores, load average "
          f"{os.getloadavg()[0]:.1f}; medians of {args.runs} runs on a pseudo-terminal, "
          f"wall time to exit and CPU time.")
    print()
    print("| events | command | tallimo | remind | calcurse | tallimo / remind "
          "| tallimo / calcurse | CPU: tallimo | remind | calcurse |")
    print("|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for size, timed, slow in rows:
        print(f"| {size:,} | `/bin/true` | {ms(timed['true'][0])} | | | | | "
              f"{ms(timed['true'][1])} | | |")
        for command in ("agenda", "search", "calendar"):
            wall = {peer: timed.get(f"{peer} {command}", (None, None)) for peer in
                    ("tallimo", "remind", "calcurse")}
            other = ms(wall["calcurse"][0]) if "calcurse" not in slow else \
                f"over {args.peer_limit} s"
            print(f"| {size:,} | {command} | {ms(wall['tallimo'][0])} | "
                  f"{ms(wall['remind'][0])} | {other} | "
                  f"{ratio(wall['tallimo'][0], wall['remind'][0])} | "
                  f"{ratio(wall['tallimo'][0], wall['calcurse'][0])} | "
                  f"{ms(wall['tallimo'][1])} | {ms(wall['remind'][1])} | "
                  f"{ms(wall['calcurse'][1])} |")


if __name__ == "__main__":
    main()
