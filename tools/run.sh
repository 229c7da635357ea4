#!/usr/bin/env bash
# Builds the programs when needed (Release, into build-run/, without the tests and the
# benchmarks, so their libraries are not needed) and runs the system: tallimo on the default
# data directory ($XDG_DATA_HOME/tallimo, usually ~/.local/share/tallimo), or on the
# directory given as the argument. Installs missing build packages when run as root.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${TALLIMO_RUN_BUILD_DIR:-build-run}
packages=(g++ cmake ninja-build pkg-config libcli11-dev nlohmann-json3-dev libical-dev libxxhash-dev)
tools/install-packages.sh "${packages[@]}"

if [[ ! -f "$build_dir/CMakeCache.txt" ]]; then
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DTALLIMO_BUILD_TESTS=OFF -DTALLIMO_BUILD_BENCH=OFF >&2
fi
cmake --build "$build_dir" -j "$(nproc)" >&2

programs=$(cd "$build_dir/src/programs" && pwd)
status=0
"$programs/tallimo" "$@" || status=$?

# Said once, after the system has given the terminal back, so that it stays readable.
told="$build_dir/.told-where-the-programs-are"
if [[ ! -e "$told" ]]; then
    cat <<EOF

The programs are in $programs:
  tallimo   the calendar (what tools/run.sh runs), on ~/.local/share/tallimo or DIR
  Tal_Sys   today's events and notices; Tal_Sys DIR for another data directory
  TAL_CAL   the calendar program alone, started by tallimo
To see today's events at each login, add this to ~/.bash_profile or ~/.profile:

  if [ -t 0 ] && [ -t 1 ] && [ -x '$programs/Tal_Sys' ]; then
      '$programs/Tal_Sys'
  fi

(The README has a version for an installed system that runs only once per login.)
EOF
    touch "$told"
fi
exit "$status"
