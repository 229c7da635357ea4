#!/usr/bin/env bash
# Installs the Debian packages named as arguments that are missing (apt-get, as root);
# without root, names them and fails. On a system without dpkg it does nothing.
set -euo pipefail
command -v dpkg-query >/dev/null || exit 0

missing=()
for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0
if [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null; then
    echo "== installing: ${missing[*]}" >&2
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
else
    echo "error: missing packages: ${missing[*]} (install them, or run this as root)" >&2
    exit 1
fi
