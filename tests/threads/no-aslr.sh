#!/bin/sh
# Runs a ThreadSanitizer program with address-space randomisation off for that process only.
# GCC 12's ThreadSanitizer expects the program's memory in fixed ranges; kernels that randomise
# mmap with more bits (vm.mmap_rnd_bits above 28) can place it elsewhere, and the program dies
# at start with "unexpected memory mapping". Where the kernel refuses (a container that forbids
# personality changes) the program runs as it is.
if setarch "$(uname -m)" -R true 2>/dev/null; then
    exec setarch "$(uname -m)" -R "$@"
fi
exec "$@"
