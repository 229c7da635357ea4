#!/usr/bin/env bash
# Fails when a C++ file differs from what clang-format makes of it.
# Usage: check_format.sh CLANG_FORMAT SOURCE_DIR [FILE...]; without files, every tracked
# .cpp and .h file of SOURCE_DIR is checked.
set -euo pipefail
clang_format=$1
source_dir=$2
shift 2
cd "$source_dir"

if (($#)); then
    files=("$@")
elif git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
    mapfile -t files < <(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi

present=()
for f in "${files[@]}"; do
    [[ -f $f ]] && present+=("$f")  # skips files deleted in the work tree but not the index
done
((${#present[@]})) || { echo "no files to check" >&2; exit 1; }
if ! report=$("$clang_format" --style=file --assume-filename=x.cpp --dry-run --Werror \
                  "${present[@]}" 2>&1); then
    echo "not clang-format clean (run: clang-format -i FILE):" >&2
    grep -o '^[^:]*:[0-9]*:[0-9]*: error' <<<"$report" | cut -d: -f1 | sort -u | sed 's/^/  /' >&2
    exit 1
fi
echo "${#present[@]} files clang-format clean"
