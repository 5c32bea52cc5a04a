#!/usr/bin/env bash
# The module must load on a system without audio codec libraries: it names none among the
# libraries it needs. Argument: the module's .so.
set -euo pipefail
module=${1:?usage: needs-no-codec-library.sh <module.so>}
needed=$(readelf -d "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
if [ -z "$needed" ]; then
    echo "readelf listed no needed libraries for $module" >&2
    exit 1
fi
echo "$module needs:"
echo "$needed" | sed 's/^/  /'
codecs=$(echo "$needed" | grep -Ei 'flac|vorbis|ogg' || true)
if [ -n "$codecs" ]; then
    echo "it needs codec libraries it never uses:" >&2
    echo "$codecs" | sed 's/^/  /' >&2
    exit 1
fi
