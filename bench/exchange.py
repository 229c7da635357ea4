#!/usr/bin/env python3
"""Import, export and sync at scale: wall time and peak resident memory of each tallimo
command as a user runs it, beside khal and calcurse doing the same job where they can.

    bench/exchange.py --build BUILD_DIR [--events 200000] [--vdir-events 50000] [--runs 3]
                      [--tallimo OLDER_TALLIMO] [--no-peers] [--peer-runs 1]

Each figure is the median of the runs; memory is the largest peak of the runs (the
process's ru_maxrss). Files are generated with bench/make_events (the usual mix of all-day
events) into a temporary directory that is removed at the end. khal and calcurse run only
when installed (Debian's khal and calcurse), on the file tallimo exported, and are given a
smaller count where they would take minutes (their rows say so). The sync with nothing to do
is timed after one such sync untimed, so that each run finds what the one before left."""
import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time


def run(command, cwd=None, env=None, stdin=None):
    """Wall seconds and peak resident MiB of one run; fails on a non-zero status."""
    start = time.perf_counter()
    process = subprocess.Popen(command, cwd=cwd, env=env, stdin=stdin,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    error = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    if os.waitstatus_to_exitcode(status) not in (0, 3):
        raise RuntimeError(f"{command[0]} failed: {error[-500:]}")
    return elapsed, usage.ru_maxrss / 1024


def measure(label, events, runs, prepare, command, rows, **kwargs):
    times, peaks = [], []
    for _ in range(runs):
        prepare()
        elapsed, peak = run(command(), **kwargs)
        times.append(elapsed)
        peaks.append(peak)
    rows.append((label, events, statistics.median(times), max(peaks)))
    print(f"| {label} | {events:,} | {rows[-1][2]:.2f} s | {rows[-1][3]:.0f} MiB |", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--events", type=int, default=200000)
    parser.add_argument("--vdir-events", type=int, default=50000)
    parser.add_argument("--peer-events", type=int, default=10000,
                        help="events for khal's import, which writes one file per event")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--tallimo", help="another tallimo to time (an older build)")
    parser.add_argument("--no-peers", action="store_true", help="tallimo's rows only")
    parser.add_argument("--peer-runs", type=int, default=1,
                        help="runs of khal and calcurse (khal's import takes minutes)")
    args = parser.parse_args()
    tallimo = args.tallimo or os.path.join(args.build, "src", "programs", "tallimo")
    make_events = os.path.join(args.build, "bench", "make_events")
    work = tempfile.mkdtemp(prefix="tallimo-exchange-")
    rows = []
    print("| command | events | wall time | peak memory |")
    print("|---|---:|---:|---:|", flush=True)
    try:
        big = os.path.join(work, "big")
        small = os.path.join(work, "small")
        for directory, count in ((big, args.events), (small, args.vdir_events)):
            os.mkdir(directory)
            subprocess.run([make_events, str(count), directory], check=True)
        calendar = os.path.join(work, "big.ics")
        fresh = os.path.join(work, "fresh")

        def clean_fresh():
            shutil.rmtree(fresh, ignore_errors=True)
            os.mkdir(fresh)
            shutil.copy(os.path.join(big, "Tal_Opt.dat"), fresh)

        measure("tallimo export FILE", args.events, args.runs, lambda: None,
                lambda: [tallimo, "export", calendar, big], rows)
        measure("tallimo import FILE (into an empty directory)", args.events, args.runs,
                clean_fresh, lambda: [tallimo, "import", calendar, fresh], rows)
        vdir = os.path.join(work, "vdir")
        measure("tallimo export --vdir (into an empty vdir)", args.vdir_events, args.runs,
                lambda: shutil.rmtree(vdir, ignore_errors=True),
                lambda: [tallimo, "export", "--vdir", vdir, small], rows)
        synced = os.path.join(work, "synced")
        os.mkdir(synced)
        for _ in range(2):
            subprocess.run([tallimo, "sync", "--vdir", synced, small], check=True,
                           stdout=subprocess.DEVNULL)
        measure("tallimo sync, nothing to do", args.vdir_events, args.runs, lambda: None,
                lambda: [tallimo, "sync", "--vdir", synced, small], rows)

        if not args.no_peers and (shutil.which("khal") or shutil.which("calcurse")):
            peer = os.path.join(work, "peer")
            os.mkdir(peer)
            subprocess.run([make_events, str(args.peer_events), peer], check=True)
            peer_calendar = os.path.join(work, "peer.ics")
            subprocess.run([tallimo, "export", peer_calendar, peer], check=True,
                           stdout=subprocess.DEVNULL)
            if shutil.which("calcurse"):
                data = os.path.join(work, "calcurse")

                def clean_calcurse():
                    shutil.rmtree(data, ignore_errors=True)
                    os.mkdir(data)

                measure("calcurse -i FILE (import)", args.peer_events, args.peer_runs,
                        clean_calcurse,
                        lambda: ["calcurse", "-D", data, "-q", "-i", peer_calendar], rows)
                measure("calcurse -xical (export)", args.peer_events, args.peer_runs, lambda: None,
                        lambda: ["calcurse", "-D", data, "-xical"], rows)
            fresh_peer = os.path.join(work, "fresh_peer")

            def clean_fresh_peer():
                shutil.rmtree(fresh_peer, ignore_errors=True)
                os.mkdir(fresh_peer)
                shutil.copy(os.path.join(big, "Tal_Opt.dat"), fresh_peer)

            measure("tallimo import FILE (the same events)", args.peer_events, args.runs,
                    clean_fresh_peer, lambda: [tallimo, "import", peer_calendar, fresh_peer], rows)
            measure("tallimo export FILE (the same events)", args.peer_events, args.runs,
                    lambda: None, lambda: [tallimo, "export", peer_calendar + ".out", peer], rows)
            home = os.path.join(work, "khal")
            khal_vdir = os.path.join(home, "cal")
            config = os.path.join(home, "config")

            def clean_khal():
                shutil.rmtree(home, ignore_errors=True)
                os.makedirs(khal_vdir)
                with open(config, "w", encoding="utf-8") as handle:
                    handle.write(f"[calendars]\n[[cal]]\npath = {khal_vdir}\n"
                                 f"[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\n"
                                 f"longdateformat = %Y-%m-%d\ndatetimeformat = %Y-%m-%d %H:%M\n"
                                 f"longdatetimeformat = %Y-%m-%d %H:%M\n"
                                 f"[sqlite]\npath = {home}/khal.db\n")

            if shutil.which("khal"):
                measure("khal import --batch FILE (one file per event)", args.peer_events,
                        args.peer_runs, clean_khal,
                        lambda: ["khal", "-c", config, "import", "--batch", "-a", "cal",
                                 peer_calendar], rows)
            measure("tallimo export --vdir (the same events)", args.peer_events, args.runs,
                    lambda: shutil.rmtree(vdir, ignore_errors=True),
                    lambda: [tallimo, "export", "--vdir", vdir, peer], rows)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
