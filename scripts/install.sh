#!/usr/bin/env bash
# Builds Quorvane.vst3 and installs it into ~/.vst3, where VST3 hosts on Linux look for it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$("$root/scripts/build.sh" Quorvane_VST3 | tail -n 1)
bundle="$build/Quorvane_artefacts/Release/VST3/Quorvane.vst3"
dest="$HOME/.vst3"
mkdir -p "$dest"
rm -rf "$dest/Quorvane.vst3"
cp -r "$bundle" "$dest/"
echo "Installed $dest/Quorvane.vst3"
