#!/usr/bin/env bash
# Installs the build and test dependencies and fetches JUCE (Debian trixie's
# source package, Debian's patches applied) into a cache outside the repo, then
# applies the project's own patches (scripts/juce-patches) to it, in the order of
# their numbers.
# Safe to run again: packages already present and a cached JUCE tree are kept.
# Prints the JUCE tree's path as its last line.
set -euo pipefail

JUCE_VERSION="8.0.6+ds-2"
CACHE_DIR="${QUORVANE_CACHE:-$HOME/.cache/quorvane}"
JUCE_DIR="$CACHE_DIR/juce-$JUCE_VERSION"
# The same tree with Debian's patches only, from which the project's patches are applied afresh
# whenever they change.
DEBIAN_DIR="$JUCE_DIR-debian"
PATCH_STAMP=.quorvane-patches
PATCH_DIR="$(cd "$(dirname "$0")" && pwd)/juce-patches"

log() { echo "[setup] $*" >&2; }

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

PACKAGES=(
    g++ make cmake pkgconf ninja-build dpkg-dev xz-utils patch
    libwebkit2gtk-4.1-dev libgtk-3-dev libfreetype-dev libfontconfig-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
    libxrender-dev libxcomposite-dev libpng-dev libjpeg-dev zlib1g-dev
    libflac-dev libvorbis-dev libogg-dev libasound2-dev libcurl4-gnutls-dev
    libgl-dev libxtst-dev libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth x11-utils imagemagick ccache chromium nodejs npm rsync
    clang libclang-rt-14-dev
)

# On a fresh machine apt is often busy at first (unattended upgrades). apt-get then fails at once
# ("Could not get lock ..."), so it is tried again until the lock has been free, for at most
# APT_LOCK_WAIT seconds in all.
APT_LOCK_WAIT="${QUORVANE_APT_LOCK_WAIT:-900}"

apt_get() {
    local deadline=$(( SECONDS + APT_LOCK_WAIT )) out status
    out=$(mktemp)
    while :; do
        status=0
        as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=60 "$@" 2>"$out" || status=$?
        cat "$out" >&2
        if [ "$status" -eq 0 ] || ! grep -q "Could not get lock\|Unable to lock\|is another process using it" "$out"; then
            rm -f "$out"
            return "$status"
        fi
        if [ "$SECONDS" -ge "$deadline" ]; then
            log "apt is still busy after ${APT_LOCK_WAIT} s; giving up"
            rm -f "$out"
            return "$status"
        fi
        log "apt is busy (another apt or unattended-upgrades holds its lock); waiting, at most $(( deadline - SECONDS )) s more"
        sleep 10
    done
}

install_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    # node and npm may come from elsewhere than Debian's packages
    if command -v node >/dev/null && command -v npm >/dev/null; then
        local keep=()
        for p in "${missing[@]}"; do [[ "$p" == nodejs || "$p" == npm ]] || keep+=("$p"); done
        missing=("${keep[@]}")
    fi
    if [ "${#missing[@]}" -eq 0 ]; then
        log "packages present"
        return
    fi
    log "installing: ${missing[*]}"
    apt_get update -qq
    apt_get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# The archive host the machine's own apt sources already use.
archive_host() {
    local uri
    uri=$( { grep -hE '^[[:space:]]*URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | sed -E 's/^[[:space:]]*URIs:[[:space:]]*//'
             grep -hE '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null \
                 | sed -E 's/^[[:space:]]*deb[[:space:]]+(\[[^]]*\][[:space:]]+)?//'; } \
           | tr ' ' '\n' | grep -E '^https?://' | grep -v -- '-security' | head -n 1 || true)
    echo "${uri:-http://deb.debian.org/debian}" | sed 's#/*$##'
}

fetch_juce() {
    if [ -f "$JUCE_DIR/CMakeLists.txt" ] && [ -f "$JUCE_DIR/.quorvane-complete" ] && [ -f "$DEBIAN_DIR/.quorvane-complete" ]; then
        log "JUCE $JUCE_VERSION cached at $JUCE_DIR"
        return
    fi
    local apt_dir="$CACHE_DIR/apt" work="$CACHE_DIR/juce-src.tmp"
    rm -rf "$apt_dir" "$work"
    mkdir -p "$apt_dir/lists/partial" "$work"
    echo "deb-src $(archive_host) trixie main" > "$apt_dir/sources.list"
    local opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
                -o "Dir::State::Lists=$apt_dir/lists" -o Acquire::Retries=3
                -o APT::Sandbox::User=root)
    log "fetching Debian source package juce=$JUCE_VERSION from $(archive_host)"
    apt-get "${opts[@]}" update -qq >&2
    if ! (cd "$work" && apt-get "${opts[@]}" source -qq "juce=$JUCE_VERSION" >&2); then
        echo "[setup] ERROR: Debian source package juce=$JUCE_VERSION (trixie) could not be fetched." >&2
        echo "[setup] The build is pinned to that version; check the archive at $(archive_host)." >&2
        exit 1
    fi
    local tree
    tree=$(find "$work" -maxdepth 1 -mindepth 1 -type d -name 'juce-*' | head -n 1)
    if [ -z "$tree" ] || [ ! -f "$tree/CMakeLists.txt" ] || [ ! -d "$tree/debian/patches" ]; then
        echo "[setup] ERROR: unpacked JUCE tree not found or incomplete in $work" >&2
        exit 1
    fi
    touch "$tree/.quorvane-complete"
    rm -rf "$JUCE_DIR" "$DEBIAN_DIR"
    cp -a "$tree" "$DEBIAN_DIR"
    mv "$tree" "$JUCE_DIR"
    rm -rf "$work" "$apt_dir"
    log "JUCE $JUCE_VERSION ready at $JUCE_DIR"
}

# The project's patches are applied to a fresh copy of Debian's tree whenever the set of patches
# differs from the one the cached tree carries; only the files whose content then differs are
# copied over, so a build sees just those as changed.
apply_project_patches() {
    local stamp
    stamp=$(cd "$PATCH_DIR" && sha256sum -- *.patch 2>/dev/null || true)
    if [ -f "$JUCE_DIR/$PATCH_STAMP" ] && [ "$(cat "$JUCE_DIR/$PATCH_STAMP")" = "$stamp" ]; then
        log "JUCE patches applied"
        return
    fi
    local fresh="$CACHE_DIR/juce-patched.tmp" p
    rm -rf "$fresh"
    cp -a "$DEBIAN_DIR" "$fresh"
    for p in "$PATCH_DIR"/*.patch; do
        [ -e "$p" ] || continue
        if ! patch -d "$fresh" -p1 --forward --silent --fuzz=0 --no-backup-if-mismatch -r - < "$p" >&2; then
            echo "[setup] ERROR: JUCE patch $(basename "$p") does not apply to Debian's tree." >&2
            rm -rf "$fresh"
            exit 1
        fi
        log "JUCE patch $(basename "$p") applied"
    done
    rsync -rlpc --delete --exclude=/.quorvane-complete --exclude="/$PATCH_STAMP" "$fresh/" "$JUCE_DIR/"
    echo "$stamp" > "$JUCE_DIR/$PATCH_STAMP"
    rm -rf "$fresh"
}

install_packages
fetch_juce
apply_project_patches
echo "$JUCE_DIR"
