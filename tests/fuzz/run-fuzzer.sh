#!/usr/bin/env bash
# Runs one libFuzzer target the way ctest does.
#   run-fuzzer.sh fuzz   <fuzzer> <seed folder> <work folder> <seconds>
#       fuzzes for a bounded time on a fresh copy of the seeds; crash, leak and timeout inputs
#       land in <work folder>/artifacts.
#   run-fuzzer.sh replay <fuzzer> <folder>
#       runs every file in <folder> once (kept inputs that once failed).
# Any crash, leak, timeout or sanitizer report makes the fuzzer, and so this script, fail.
set -euo pipefail
mode=$1 fuzzer=$2
case "$mode" in
    fuzz)
        seeds=$3 work=$4 seconds=$5
        rm -rf "$work"
        mkdir -p "$work/corpus" "$work/artifacts"
        cp "$seeds"/* "$work/corpus/"
        exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -detect_leaks=1 \
             -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus"
        ;;
    replay)
        inputs=("$3"/*)
        [ -e "${inputs[0]}" ] || { echo "no kept inputs in $3" >&2; exit 1; }
        exec "$fuzzer" -timeout=10 -rss_limit_mb=2048 -detect_leaks=1 "${inputs[@]}"
        ;;
    *) echo "run-fuzzer.sh: unknown mode '$mode' (fuzz or replay)" >&2; exit 2 ;;
esac
