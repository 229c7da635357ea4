#!/usr/bin/env bash
# Builds the programs when needed (Release, into build-run/, without the tests and the
# benchmarks, so their libraries are not needed) and runs the system: tallimo on the default
# data directory ($XDG_DATA_HOME/tallimo, usually ~/.local/share/tallimo), or on the
# directory given as the argument. Installs missing build packages when run as root.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${TALLIMO_RUN_BUILD_DIR:-build-run}
packages=(g++ cmake ninja-build pkg-config libcli11-dev nlohmann-json3-dev libical-dev libxxhash-dev
          libsystemd-dev)
tools/install-packages.sh "${packages[@]}"

if [[ ! -f "$build_dir/CMakeCache.txt" ]]; then
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DTALLIMO_BUILD_TESTS=OFF -DTALLIMO_BUILD_BENCH=OFF >&2
fi
cmake --build "$build_dir" -j "$(nproc)" >&2

programs=$(cd "$build_dir/src/programs" && pwd)

# Said once, on the first run, before the calendar takes the screen: how to install the
# programs, and the README's own login lines, taken from it so that the two never differ.
told="$build_dir/.told-how-to-install"
if [[ ! -e "$told" ]]; then
    cat <<EOF
The programs are built in $build_dir/src/programs.
To install them into ~/.local/bin (on Debian a new ~/.local/bin is on PATH only
from the next login):
  cmake --install $build_dir --prefix ~/.local
To see today's events at each login, add these lines to ~/.profile (or to
~/.bash_profile if you have one, since bash then does not read ~/.profile):

EOF
    sed -n '/^<!-- login-snippet -->$/,/^<!-- \/login-snippet -->$/{/^<!--/d;/^```/d;p}' README.md
    touch "$told"
    if [[ -t 0 && -t 1 ]]; then
        printf '\nPress Enter to start the calendar. '
        read -r _ || true
    fi
fi

exec "$programs/tallimo" "$@"
