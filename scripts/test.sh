#!/usr/bin/env bash
# Builds everything and runs every test: unit tests, the VST3 test host (with its own Xvfb
# displays) and the browser tests of the page. Extra arguments go to ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$("$root/scripts/build.sh" | tail -n 1)

if [ -f "$root/tests/web/package.json" ]; then
    (cd "$root/tests/web" && npm ci --no-audit --no-fund --loglevel=error)
fi

ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" "$@"
