#!/usr/bin/env python3
"""Whole-process start-up figures, as a user at a terminal feels them, beside the peer.

For each size it generates an event file (make_events), then times on a pseudo-terminal
(pty_time), each the median of --runs runs:
  /bin/true                     a bare process start
  wc -l Tal_Evnt.dat            reading the file's bytes once
  remind -q -r FILE DATE        the peer's due list for the same events (whole run)
  Tal_Sys                       exec -> the first window with its first event
  TAL_CAL                       exec -> the first month with its event panel
  draw_and_end                  the harness's own cost: a program that draws and ends
Our programs run with today fixed by their own TALLIMO_TODAY setting (so the due events are
the same on every run) and nothing preloaded, as a user runs them. --faketime fixes the clock
with libfaketime instead, as the end-to-end tests do; its preload costs the harness more
than it costs our programs, so that net figure comes out about 0.1 ms lower. The harness
cost is subtracted and a bare process start added back, so
net = measured - draw_and_end + /bin/true.
"""

import argparse
import glob
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile

FAKE_NOW = "2026-12-22 09:00:00"
TODAY = "2026-12-22"
PEER_DATE = ["22", "Dec", "2026"]


def faketime_library():
    for pattern in ("/usr/lib/*/faketime/libfaketime.so.1", "/usr/lib/faketime/libfaketime.so.1"):
        found = sorted(glob.glob(pattern))
        if found:
            return found[0]
    return None


def run_once(pty_time, command, text=None, key=None, env=None, cwd=None):
    """One run's (to_text, to_exit, peak KiB)."""
    arguments = [pty_time, "--runs", "1"]
    if text:
        arguments += ["--text", text]
    if key:
        arguments += ["--key", key]
    result = subprocess.run(arguments + ["--"] + command, capture_output=True, text=True,
                            env=env, cwd=cwd, check=False)
    if result.returncode != 0:
        sys.exit(f"pty_time failed for {command}: {result.stderr.strip()}")
    row = next(line.split() for line in result.stdout.splitlines() if not line.startswith("#"))
    return float(row[0]), float(row[1]), int(row[5])


def time_interleaved(pty_time, measures, runs):
    """Medians of (to_text, to_exit, peak KiB) for each named measure. The runs take turns,
    one of each measure per round, so that the machine's drift over the minutes of a
    benchmark falls on every figure alike, and the differences the net figures are made
    of compare runs made side by side."""
    results = {name: [] for name in measures}
    for _ in range(runs):
        for name, (command, options) in measures.items():
            results[name].append(run_once(pty_time, command, **options))
    return {name: (statistics.median(r[0] for r in rows), statistics.median(r[1] for r in rows),
                   max(r[2] for r in rows))
            for name, rows in results.items()}


def processor_name():
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as info:
            for line in info:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.machine()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build", help="the build directory")
    parser.add_argument("--sizes", default="500,10000,200000,1000000")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--real", action="store_true",
                        help="a phone calendar's mix: a third timed, a tenth with repeat rules")
    parser.add_argument("--beside", metavar="BUILD",
                        help="also time this other build's programs, run for run beside these "
                             "(a change against main: the same files, the same moments)")
    parser.add_argument("--faketime", action="store_true",
                        help="fix the clock with libfaketime rather than TALLIMO_TODAY")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    pty_time = os.path.join(build, "bench", "pty_time")
    make_events = os.path.join(build, "bench", "make_events")
    draw_and_end = os.path.join(build, "bench", "draw_and_end")
    notice = os.path.join(build, "src", "programs", "Tal_Sys")
    calendar = os.path.join(build, "src", "programs", "TAL_CAL")
    for path in (pty_time, make_events, draw_and_end, notice, calendar):
        if not os.path.exists(path):
            sys.exit(f"missing {path}: build first")
    remind = shutil.which("remind")
    beside = None
    if args.beside:
        other = os.path.abspath(args.beside)
        beside = (os.path.join(other, "src", "programs", "Tal_Sys"),
                  os.path.join(other, "src", "programs", "TAL_CAL"))
        for path in beside:
            if not os.path.exists(path):
                sys.exit(f"missing {path}: build first")

    plain = {k: v for k, v in os.environ.items()
             if k != "LD_PRELOAD" and not k.startswith("TALLIMO_")}
    plain.update({"TERM": "xterm-256color", "LANG": "C.UTF-8"})
    fixed = {**plain, "TALLIMO_TODAY": TODAY}
    if args.faketime:
        library = faketime_library()
        if library is None:
            sys.exit("libfaketime is not installed (package faketime)")
        fixed = {**plain, "LD_PRELOAD": library, "FAKETIME": "@" + FAKE_NOW}

    rows = []
    with tempfile.TemporaryDirectory(prefix="tallimo-whole-") as top:
        for size in (int(s) for s in args.sizes.split(",")):
            data = os.path.join(top, str(size))
            os.mkdir(data)
            subprocess.run([make_events, str(size), data] + (["--real"] if args.real else []),
                           check=True)
            events = os.path.join(data, "Tal_Evnt.dat")
            runs = args.runs if size < 1000000 else max(3, args.runs // 2)
            measures = {
                "true": (["/bin/true"], {"env": plain}),
                "harness": ([draw_and_end], {"text": "READY", "env": plain}),
                "harness_fixed": ([draw_and_end], {"text": "READY", "env": fixed}),
                "wc": (["wc", "-l", events], {"env": plain}),
                "notice": ([notice, data + "/"],
                           {"text": "Event: 1 of", "key": "\\e", "env": fixed}),
                "calendar": ([calendar], {"text": "Event for: Tuesday", "key": "\\e",
                                          "env": fixed, "cwd": data}),
            }
            if beside:
                measures["notice_beside"] = ([beside[0], data + "/"],
                                             measures["notice"][1])
                measures["calendar_beside"] = ([beside[1]], measures["calendar"][1])
            if remind:
                measures["peer"] = ([remind, "-q", "-r", os.path.join(data, "peer.rem")]
                                    + PEER_DATE, {"env": plain})
            timed = time_interleaved(pty_time, measures, runs)
            true_exit = timed["true"][1]
            harness = timed["harness"][0]
            harness_fixed = timed["harness_fixed"][0]
            wc = timed["wc"][1]
            peer = timed["peer"][1] if remind else None
            notice_text, notice_exit, notice_peak = timed["notice"]
            calendar_text, calendar_exit, calendar_peak = timed["calendar"]
            rows.append({
                "size": size,
                "bytes": os.path.getsize(events),
                "true": true_exit,
                "wc": wc - harness + true_exit,
                "peer": None if peer is None else peer - harness + true_exit,
                "notice": notice_text - harness_fixed + true_exit,
                "calendar": calendar_text - harness_fixed + true_exit,
                "notice_exit": notice_exit - harness_fixed + true_exit,
                "calendar_exit": calendar_exit - harness_fixed + true_exit,
                "notice_peak": notice_peak,
                "calendar_peak": calendar_peak,
                "harness": harness,
            })
            if beside:
                rows[-1]["notice_beside"] = timed["notice_beside"][0] - harness_fixed + true_exit
                rows[-1]["calendar_beside"] = (timed["calendar_beside"][0] - harness_fixed
                                               + true_exit)

    def ms(value):
        return "-" if value is None else f"{value:.1f} ms"

    def ratio(a, b):
        return "-" if a is None or b is None or b <= 0 else f"{a / b:.2f}"

    print(f"Machine: {processor_name()}, {os.cpu_count()} cores, "
          f"{platform.system()} {platform.release()}, load average {os.getloadavg()[0]:.1f}; "
          f"medians of {args.runs} runs, net of the harness "
          f"({statistics.median(r['harness'] for r in rows):.1f} ms), a bare start added back; "
          f"today fixed by {'libfaketime' if args.faketime else 'TALLIMO_TODAY'}.")
    print()
    print("| events | file | `/bin/true` | `wc -l` | remind (whole run) | Tal_Sys first window "
          "| TAL_CAL first month | Tal_Sys / remind | TAL_CAL / remind | Tal_Sys / `wc -l` |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for r in rows:
        print(f"| {r['size']:,} | {r['bytes'] / 1048576:.1f} MiB | {ms(r['true'])} | "
              f"{ms(r['wc'])} | {ms(r['peer'])} | {ms(r['notice'])} | {ms(r['calendar'])} | "
              f"{ratio(r['notice'], r['peer'])} | {ratio(r['calendar'], r['peer'])} | "
              f"{ratio(r['notice'], r['wc'])} |")
    print()
    print("| events | Tal_Sys whole run | TAL_CAL whole run | Tal_Sys peak RSS | "
          "TAL_CAL peak RSS |")
    print("|---:|---:|---:|---:|---:|")
    for r in rows:
        print(f"| {r['size']:,} | {ms(r['notice_exit'])} | {ms(r['calendar_exit'])} | "
              f"{r['notice_peak'] / 1024:.1f} MiB | {r['calendar_peak'] / 1024:.1f} MiB |")

    if beside:
        print()
        print(f"Beside {os.path.abspath(args.beside)}, run for run:")
        print()
        print("| events | Tal_Sys | Tal_Sys beside | TAL_CAL | TAL_CAL beside |")
        print("|---:|---:|---:|---:|---:|")
        for r in rows:
            print(f"| {r['size']:,} | {ms(r['notice'])} | {ms(r['notice_beside'])} | "
                  f"{ms(r['calendar'])} | {ms(r['calendar_beside'])} |")


if __name__ == "__main__":
    main()
