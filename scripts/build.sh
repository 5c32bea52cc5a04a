#!/usr/bin/env bash
# Configures and builds the project in build/ (Release). Arguments are build targets;
# none builds everything. Used by install.sh and test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
juce=$("$root/scripts/setup.sh" | tail -n 1)
build="${QUORVANE_BUILD_DIR:-$root/build}"

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DJUCE_DIR="$juce" "${launcher[@]}" >&2
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}" >&2
echo "$build"
