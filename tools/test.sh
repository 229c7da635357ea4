#!/usr/bin/env bash
# Installs what the build and the tests need (when it can), builds with warnings as errors,
# and runs every test. Any failing step fails the whole run.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${TALLIMO_BUILD_DIR:-build}
packages=(g++ cmake ninja-build pkg-config libncurses-dev libgtest-dev libgmock-dev
          libbenchmark-dev libcli11-dev nlohmann-json3-dev tmux faketime python3 libical-dev
          clang-format dpkg-dev radicale vdirsyncer remind)
tools/install-packages.sh "${packages[@]}"

echo "== configure"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== build"
cmake --build "$build_dir" -j "$(nproc)"
echo "== test"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" --timeout 600
