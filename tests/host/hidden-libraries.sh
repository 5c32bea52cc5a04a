#!/usr/bin/env bash
# Runs a command on this machine as if some shared-library names were not installed, e.g. the
# unversioned lib*.so links that only -dev packages add:
#
#   hidden-libraries.sh NAME[,NAME...] -- COMMAND [ARGS...]
#
# In a private mount namespace, each folder of the loader's cache that holds one of the names gets
# a read-only overlay of itself whose top layer has a whiteout (a 0/0 character device) for every
# name. Only those names vanish, and only for COMMAND and its children. (A bind mount over a
# lib*.so link does not work: mount follows the link and hides the real library.)
# Needs root for unshare and mount; when anything fails it says so and exits non-zero, since a run
# with the names still there proves nothing.
set -euo pipefail

fail() { echo "hidden-libraries: $*" >&2; exit 1; }

if [ "${1:-}" = "--inside" ]; then
    whiteouts=$2 names=$3 folders=$4
    shift 4
    mount --make-rprivate / || fail "cannot make the mount namespace private"
    IFS=, read -ra folder_list <<< "$folders"
    for f in "${folder_list[@]}"; do
        mount -t overlay overlay -o "lowerdir=$whiteouts:$f" "$f" || fail "cannot lay an overlay over $f"
    done
    IFS=, read -ra name_list <<< "$names"
    for f in "${folder_list[@]}"; do
        for n in "${name_list[@]}"; do
            if [ -e "$f/$n" ] || [ -L "$f/$n" ]; then fail "$f/$n is still there"; fi
        done
    done
    exec "$@"
fi

[ $# -ge 3 ] && [ "$2" = "--" ] || fail "usage: hidden-libraries.sh NAME[,NAME...] -- COMMAND [ARGS...]"
names=$1
shift 2
[ "$(id -u)" -eq 0 ] || fail "needs root (unshare -m, mount -t overlay)"
command -v unshare >/dev/null || fail "unshare not found (util-linux)"

IFS=, read -ra name_list <<< "$names"
whiteouts=$(mktemp -d)
trap 'rm -rf "$whiteouts"' EXIT
for n in "${name_list[@]}"; do
    mknod "$whiteouts/$n" c 0 0 || fail "cannot make a whiteout for $n"
done

# Every folder the loader knows of that holds one of the names, by its real path.
cache=$(ldconfig -p) || fail "cannot read the loader's cache (ldconfig -p)"
folders=$(sed -n 's/.* => //p' <<< "$cache" | xargs -r -n1 dirname | sort -u \
           | while read -r dir; do
                 for n in "${name_list[@]}"; do
                     if [ -e "$dir/$n" ] || [ -L "$dir/$n" ]; then realpath "$dir"; break; fi
                 done
             done | sort -u | paste -sd, -)

if [ -z "$folders" ]; then
    # Nothing to hide here: the machine already lacks every name.
    exec "$@"
fi

unshare --mount -- "$0" --inside "$whiteouts" "$names" "$folders" "$@"
