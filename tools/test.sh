#!/usr/bin/env bash
# Installs what the build and the tests need (when it can), builds with warnings as errors,
# and runs every test, built with g++ and again with clang; then the same suite built with
# AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer, and the tests of the
# reading on several threads built with ThreadSanitizer, where any report fails the run;
# then a short fuzzing of every parser of outside input (tools/fuzz.sh). In both runs the end-to-end tests (tmux)
# come in a stage of their own after the rest, beside each other but never beside the unit
# tests, which could make them miss a terminal's deadline. Any failing step fails the whole
# run; each stage prints how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${TALLIMO_BUILD_DIR:-build}
sanitize_dir=${TALLIMO_SANITIZE_BUILD_DIR:-build-sanitize}
clang_dir=${TALLIMO_CLANG_BUILD_DIR:-build-clang}
thread_dir=${TALLIMO_THREAD_BUILD_DIR:-build-thread}
packages=(g++ cmake ninja-build pkg-config libncurses-dev libgtest-dev libgmock-dev
          libbenchmark-dev libcli11-dev nlohmann-json3-dev tmux faketime python3 libical-dev
          libxxhash-dev clang-format dpkg-dev radicale vdirsyncer remind ncurses-term
          clang libclang-rt-14-dev strace util-linux libsystemd-dev dbus-daemon python3-dbus
          python3-gi python3-icalendar khal)
tools/install-packages.sh "${packages[@]}"

stage_started=$SECONDS
stage() {
    if [ -n "${stage_name:-}" ]; then
        echo "-- $stage_name: $((SECONDS - stage_started)) s"
    fi
    stage_name=$1
    stage_started=$SECONDS
    [ -z "$stage_name" ] || echo "== $stage_name"
}

# Fails when a sanitizer wrote a report into the folder $1.
no_reports() {
    if compgen -G "$1/*" >/dev/null; then
        echo "error: sanitizer reports:" >&2
        head -n 40 "$1"/* >&2
        exit 1
    fi
    echo "no sanitizer reports"
}

stage "configure"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLIMO_E2E_RUN_ALONE=OFF
stage "build"
cmake --build "$build_dir" -j "$(nproc)"
stage "test"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" --timeout 600 -LE e2e
stage "end-to-end tests"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" --timeout 600 -L e2e

stage "clang: configure and build"
# The other compiler finds other faults (and warns of other things) in the same code.
cmake -S . -B "$clang_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DTALLIMO_E2E_RUN_ALONE=OFF
cmake --build "$clang_dir" -j "$(nproc)"
stage "clang: test"
ctest --test-dir "$clang_dir" --output-on-failure -j "$(nproc)" --timeout 600 -LE e2e
stage "clang: end-to-end tests"
ctest --test-dir "$clang_dir" --output-on-failure -j "$(nproc)" --timeout 600 -L e2e

stage "sanitizers: configure and build"
# The same targets as the plain build, so that both runs count the same tests.
cmake -S . -B "$sanitize_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLIMO_SANITIZE=ON \
      -DTALLIMO_E2E_RUN_ALONE=OFF
cmake --build "$sanitize_dir" -j "$(nproc)"
stage "sanitizers: test"
# Every process of the suite (the programs run in tmux among them) writes its reports to
# files here, where they cannot be missed on a screen nobody reads.
reports="$PWD/$sanitize_dir/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
# The end-to-end tests preload faketime, which comes before the sanitizer runtime.
export ASAN_OPTIONS="detect_leaks=1:verify_asan_link_order=0:log_path=$reports/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
ctest --test-dir "$sanitize_dir" --output-on-failure -j "$(nproc)" --timeout 900 -LE e2e
stage "sanitizers: end-to-end tests"
ctest --test-dir "$sanitize_dir" --output-on-failure -j "$(nproc)" --timeout 900 -L e2e
unset ASAN_OPTIONS UBSAN_OPTIONS
no_reports "$reports"

stage "threads: build with ThreadSanitizer"
# Only the tests of the reading on several threads (the core's reader, the notice scan, the
# agenda and the agreement of the three): the rest of the suite has no threads.
cmake -S . -B "$thread_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLIMO_SANITIZE_THREAD=ON
cmake --build "$thread_dir" -j "$(nproc)" --target thread_tests
stage "threads: test"
reports="$PWD/$thread_dir/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export TSAN_OPTIONS="halt_on_error=1:log_path=$reports/tsan"
ctest --test-dir "$thread_dir" --output-on-failure -j "$(nproc)" --timeout 900 -L threads
unset TSAN_OPTIONS
no_reports "$reports"

stage "fuzzing"
tools/fuzz.sh "${TALLIMO_FUZZ_SECONDS:-}"
stage ""
