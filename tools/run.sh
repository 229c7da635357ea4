#!/usr/bin/env bash
# Builds the system when needed (Release, into build/) and runs it: tallimo on the default
# data directory ($XDG_DATA_HOME/tallimo, usually ~/.local/share/tallimo), or on the
# directory given as the argument. Installs missing build packages when run as root.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${TALLIMO_BUILD_DIR:-build}
packages=(g++ cmake ninja-build pkg-config libncurses-dev libgtest-dev libgmock-dev
          libbenchmark-dev)
tools/install-packages.sh "${packages[@]}"

# An existing build directory keeps its configuration (tools/test.sh shares it).
if [[ ! -f "$build_dir/CMakeCache.txt" ]]; then
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >&2
fi
cmake --build "$build_dir" -j "$(nproc)" >&2

exec "$build_dir/src/programs/tallimo" "$@"
