#!/usr/bin/env bash
# Configures and builds one build directory: build.sh DIR [cmake options...]
set -euo pipefail
dir=$1; shift
werror=OFF
if [ -n "${CI:-}" ]; then werror=ON; fi
cmake -S "$(dirname "$0")/.." -B "$dir" -G Ninja -DKX72_WERROR=$werror "$@" >/dev/null
jobs=$(nproc)
cmake --build "$dir" -j "$jobs"
