#!/bin/sh
# The KSL benchmark programs (bench/ksl/*.ksl) beside the same programs in Lua 5.4 and Tcl 8.6:
# the best of five runs of each, and the ratios KSL/Lua and KSL/Tcl (above 1: KSL is slower).
# Installs lua5.4 and tcl8.6 when they are missing. Not a test; run on demand.
#   bench/ksl_compare.sh
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench"
if ! command -v lua5.4 >/dev/null 2>&1 || ! command -v tclsh8.6 >/dev/null 2>&1; then
    apt-get install -y lua5.4 tcl8.6 >/dev/null
fi
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVNT_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target vnt_kslrun >/dev/null

# The best of five wall-clock runs of a command, in seconds (start-up included).
best_of_five() {
    best=""
    for i in 1 2 3 4 5; do
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        t=$(( end - start ))
        if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
    done
    awk -v ns="$best" 'BEGIN { printf "%.6f", ns / 1e9 }'
}

printf '%-10s %12s %12s %12s %10s %10s\n' program ksl lua tcl ksl/lua ksl/tcl
for program in "$top"/bench/ksl/*.ksl; do
    base=${program%.ksl}
    name=$(basename "$base")
    ksl=$("$build/bench/vnt_kslrun" "$program" 5 | awk '{ print $2 }')
    lua=$(best_of_five lua5.4 "$base.lua")
    tcl=$(best_of_five tclsh8.6 "$base.tcl")
    awk -v n="$name" -v k="$ksl" -v l="$lua" -v t="$tcl" \
        'BEGIN { printf "%-10s %12.6f %12.6f %12.6f %10.2f %10.2f\n", n, k, l, t, k / l, k / t }'
done
