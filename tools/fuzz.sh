#!/usr/bin/env bash
# Fuzzes every parser of outside input with libFuzzer (clang), all targets at once, each for
# SECONDS (default 60 / number of targets, the short budget tools/test.sh uses), starting
# from the seed corpora in fuzz/corpus/<target>/. New inputs go to build-fuzz/corpus/, crashes
# to build-fuzz/findings/<target>/; any crash, timeout or leak fails the run. Prints the
# executions of each target.
#   tools/fuzz.sh            the short budget
#   tools/fuzz.sh 1200       the long run (about a million executions or more per target)
#   tools/fuzz.sh 60 chain_batch_fuzz   one target
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${TALLIMO_FUZZ_BUILD_DIR:-build-fuzz}
all_targets=()
for corpus in fuzz/corpus/*/; do
    all_targets+=("$(basename "$corpus")")
done
seconds=${1:-}
shift || true
targets=("$@")
((${#targets[@]})) || targets=("${all_targets[@]}")
if [[ -z "$seconds" ]]; then
    seconds=$(( (60 + ${#targets[@]} - 1) / ${#targets[@]} ))
fi

echo "== fuzz: configure and build (clang, libFuzzer, ASan, UBSan)"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DTALLIMO_BUILD_FUZZ=ON -DTALLIMO_BUILD_TESTS=OFF -DTALLIMO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target "${targets[@]}"

echo "== fuzz: ${#targets[@]} targets, $seconds s each, in parallel"
pids=()
for target in "${targets[@]}"; do
    mkdir -p "$build_dir/corpus/$target" "$build_dir/findings/$target"
    # libFuzzer's default of 4 KB per input hid the faults of deep nesting and huge lines:
    # the readers of calendars get inputs past their bounds.
    max_len=()
    case "$target" in
        icalendar_fuzz | sync_plan_fuzz) max_len=(-max_len=2200000) ;;
    esac
    ASAN_OPTIONS=detect_leaks=1 "$build_dir/fuzz/$target" "${max_len[@]}" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build_dir/findings/$target/" \
        "$build_dir/corpus/$target" "fuzz/corpus/$target" >"$build_dir/findings/$target.log" 2>&1 &
    pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    status=0
    wait "${pids[$i]}" || status=$?
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build_dir/findings/$target.log")
    if ((status != 0)); then
        failed=1
        echo "FAILED $target (status $status, ${executions:-?} executions): see $build_dir/findings/$target.log"
        grep -E "^(==[0-9]+== ?ERROR|SUMMARY)" "$build_dir/findings/$target.log" | head -5 || true
    else
        echo "ok     $target: ${executions:-?} executions in $seconds s"
    fi
done
exit "$failed"
