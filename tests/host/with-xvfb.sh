#!/usr/bin/env bash
# Runs a command on a private Xvfb display. -displayfd lets the server pick a free display
# itself, so tests running side by side never race for one.
set -u
if ! command -v Xvfb >/dev/null; then
    echo "with-xvfb: Xvfb not found (install the xvfb package)" >&2
    exit 1
fi
fifo=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 200); do
    [ -s "$fifo" ] && break
    sleep 0.05
done
if [ ! -s "$fifo" ]; then
    echo "with-xvfb: Xvfb did not start" >&2
    kill "$xvfb_pid" 2>/dev/null
    rm -f "$fifo"
    exit 1
fi
export DISPLAY=":$(head -n 1 "$fifo")"
"$@"
rc=$?
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
rm -f "$fifo"
exit "$rc"
