#!/usr/bin/env bash
# Configures and builds one variant of the project. Arguments are build targets; none builds
# everything. Used by install.sh and test.sh.
#
# QUORVANE_VARIANT picks the variant, each in a build folder of its own:
#   release (default)  build/        the plug-in, unit tests, test host, browser tests, benchmarks
#   asan               build-asan/   AddressSanitizer + UndefinedBehaviorSanitizer
#   tsan               build-tsan/   ThreadSanitizer
#   fuzz               build-fuzz/   libFuzzer targets, built with clang
# QUORVANE_BUILD_DIR moves the release folder; the others sit beside it with their suffix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
juce=$("$root/scripts/setup.sh" | tail -n 1)
variant="${QUORVANE_VARIANT:-release}"
base="${QUORVANE_BUILD_DIR:-$root/build}"

args=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DJUCE_DIR="$juce")
case "$variant" in
    release) build="$base" ;;
    asan)    build="$base-asan"
             args+=(-DQUORVANE_SANITIZE=address,undefined -DQUORVANE_BUILD_BENCHMARKS=OFF)
             # JUCE's juce_vst3_helper loads the instrumented module during the build to write
             # moduleinfo.json. Memory the system libraries keep must not fail that step; a leak
             # or memory error of the plug-in's own still does.
             export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp"
             # See tests/sanitizers/SanitizerEnvironment.cmake: loading the module must not
             # crash the leak check at exit.
             export ASAN_OPTIONS="intercept_tls_get_addr=0" ;;
    tsan)    build="$base-tsan"
             args+=(-DQUORVANE_SANITIZE=thread -DQUORVANE_BUILD_BENCHMARKS=OFF) ;;
    fuzz)    build="$base-fuzz"
             args+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
                    -DQUORVANE_SANITIZE=fuzzer-no-link,address,undefined -DQUORVANE_BUILD_FUZZERS=ON
                    -DQUORVANE_BUILD_BENCHMARKS=OFF) ;;
    *) echo "build.sh: unknown QUORVANE_VARIANT '$variant' (release, asan, tsan or fuzz)" >&2; exit 2 ;;
esac

if command -v ccache >/dev/null; then
    args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # Paths relative to the checkout and no working folder in the hash, so a fresh clone elsewhere
    # (CI) reuses what an earlier build compiled, the sanitizer variants with their debug info included.
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
fi

# An instrumented JUCE module takes up to about 2 GB to compile; more jobs than memory allows
# would end in the kernel's out-of-memory killer rather than a faster build.
jobs=$(nproc)
if [ "$variant" != release ]; then
    mem_gb=$(awk '/^MemAvailable:/ { print int($2 / 1048576) }' /proc/meminfo)
    fit=$(( mem_gb / 2 > 0 ? mem_gb / 2 : 1 ))
    [ "$jobs" -gt "$fit" ] && jobs=$fit
fi

cmake -S "$root" -B "$build" "${args[@]}" >&2
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" --parallel "$jobs" "${targets[@]}" >&2
echo "$build"
