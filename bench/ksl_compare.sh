#!/bin/sh
# The KSL benchmark programs (bench/ksl/*.ksl) beside the same programs in Lua 5.4 and Tcl 8.6:
# the best of five runs of each, and the ratios KSL/Lua and KSL/Tcl (above 1: KSL is slower).
# Installs lua5.4 and tcl8.6 when they are missing; one that still cannot be had is left out
# ("-"). Not a test; run on demand, on a quiet machine:
#   bench/ksl_compare.sh                      (a Release build in build-bench)
#   VNT_BENCH_BUILD=build bench/ksl_compare.sh (an existing optimised build folder)
#   VNT_KSLRUN=/path/to/vnt_kslrun             (that runner, built elsewhere: an older one)
#   VNT_BENCH_RUNS=2                           (fewer runs than five, for very slow runners)
#   VNT_BENCH_WHOLE=1                          (KSL timed as a whole process too, as Lua and Tcl are)
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
build="${VNT_BENCH_BUILD:-$top/build-bench}"
if ! command -v lua5.4 >/dev/null 2>&1 || ! command -v tclsh8.6 >/dev/null 2>&1; then
    apt-get install -y lua5.4 tcl8.6 >/dev/null 2>&1 || echo "lua5.4 or tcl8.6 could not be installed" >&2
fi
case "$build" in /*) ;; *) build="$top/$build" ;; esac
runs="${VNT_BENCH_RUNS:-5}"
runner="${VNT_KSLRUN:-$build/bench/vnt_kslrun}"
if [ -z "$VNT_KSLRUN" ]; then
    if [ -z "$VNT_BENCH_BUILD" ]; then
        cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVNT_TESTS=OFF >/dev/null
    fi
    cmake --build "$build" -j3 --target vnt_kslrun >/dev/null
fi

# The best of $runs wall-clock runs of a command, in seconds (start-up included).
best_of_runs() {
    best=""
    i=0
    while [ "$i" -lt "$runs" ]; do
        i=$((i + 1))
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
    if [ -n "$VNT_BENCH_WHOLE" ]; then
        ksl=$(best_of_runs "$runner" "$program" 1)
    else
        ksl=$("$runner" "$program" "$runs" | awk 'NR == 1 { print $2 }')
    fi
    lua=-
    tcl=-
    if command -v lua5.4 >/dev/null 2>&1; then lua=$(best_of_runs lua5.4 "$base.lua"); fi
    if command -v tclsh8.6 >/dev/null 2>&1; then tcl=$(best_of_runs tclsh8.6 "$base.tcl"); fi
    awk -v n="$name" -v k="$ksl" -v l="$lua" -v t="$tcl" '
        function time(x) { return x == "-" ? sprintf("%12s", "-") : sprintf("%12.6f", x) }
        function ratio(x) { return x == "-" ? sprintf("%10s", "-") : sprintf("%10.2f", k / x) }
        BEGIN { printf "%-10s %12.6f %s %s %s %s\n", n, k, time(l), time(t), ratio(l), ratio(t) }'
done
