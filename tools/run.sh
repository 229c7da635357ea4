#!/usr/bin/env bash
# Builds the system when needed (Release, into build/) and runs it: tallimo on the default
# data directory ($XDG_DATA_HOME/tallimo, usually ~/.local/share/tallimo), or on the
# directory given as the argument. Installs missing build packages when run as root.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${TALLIMO_BUILD_DIR:-build}
packages=(g++ cmake ninja-build pkg-config libncurses-dev libgtest-dev libgmock-dev
          libbenchmark-dev)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})) && command -v dpkg-query >/dev/null; then
    if [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null; then
        echo "== installing: ${missing[*]}" >&2
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
    else
        echo "error: missing packages: ${missing[*]} (install them, or run this as root)" >&2
        exit 1
    fi
fi

# An existing build directory keeps its configuration (tools/test.sh shares it).
if [[ ! -f "$build_dir/CMakeCache.txt" ]]; then
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >&2
fi
cmake --build "$build_dir" -j "$(nproc)" >&2

exec "$build_dir/src/programs/tallimo" "$@"
