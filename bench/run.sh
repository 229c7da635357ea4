#!/bin/sh
# Every benchmark: the whole-process start-up table beside the peer (bench/whole_process.py),
# tallimo's agenda, search and calendar beside remind and calcurse (bench/commands.py),
# the CPU share of each waiting state and the repeat rate of a held button (bench/idle_cpu.py)
# and the in-process benchmarks of the reader, the scan and the expansion.
#   bench/run.sh [BUILD_DIR] [options of whole_process.py, e.g. --sizes 500,10000 --runs 5]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
[ $# -gt 0 ] && shift
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALLIMO_BUILD_TESTS=OFF
fi
cmake --build "$build"
python3 "$root/bench/whole_process.py" --build "$build" "$@"
echo
python3 "$root/bench/commands.py" --build "$build" --sizes 500,10000,200000
echo
python3 "$root/bench/idle_cpu.py" --build "$build"
echo
"$build/bench/notice_bench" --benchmark_min_time=0.2
"$build/bench/calendar_start_bench" --benchmark_min_time=0.2
