#!/bin/sh
# The built-in engine at scale beside SQLite, each case a process of its own (bench/qdb_scale.cpp):
# bulk insert in one transaction and the reopen after it at three sizes, ORDER BY at two, a
# lookup on a column without index, the aggregates over the whole table (MIN, MAX, SUM without
# GROUP BY) and by group at two sizes, and the sums past 2^31. Medians of five runs (the two
# engines taking turns), the peak memory each case added, and the ratios (above 1: the engine
# is slower). Not a test; run on demand, on the disk under test:
#   bench/qdb_scale.sh                         (a Release build in build-bench)
#   VNT_BENCH_BUILD=build bench/qdb_scale.sh   (an existing optimised build folder)
#   VNT_BENCH_RUNS=3 VNT_BENCH_SIZES="10000 100000" bench/qdb_scale.sh
#   VNT_QDB_SCALE=/path/to/vnt_qdb_scale bench/qdb_scale.sh (that runner, built elsewhere: an older one)
# VNT_BENCH_DIR names the folder the databases go in (default build-bench/work/scale).
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
build="${VNT_BENCH_BUILD:-$top/build-bench}"
case "$build" in /*) ;; *) build="$top/$build" ;; esac
runs="${VNT_BENCH_RUNS:-5}"
sizes="${VNT_BENCH_SIZES:-10000 100000 1000000}"
order_sizes="${VNT_BENCH_ORDER_SIZES:-100000 1000000}"
aggregate_sizes="${VNT_BENCH_AGGREGATE_SIZES:-100000 1000000}"
dir="${VNT_BENCH_DIR:-$top/build-bench/work}/scale"
runner="${VNT_QDB_SCALE:-$build/bench/vnt_qdb_scale}"
if [ -z "$VNT_QDB_SCALE" ]; then
    if [ -z "$VNT_BENCH_BUILD" ]; then
        cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVNT_TESTS=OFF >/dev/null
    fi
    cmake --build "$build" -j4 --target vnt_qdb_scale >/dev/null
fi
mkdir -p "$dir"
out=$(mktemp)
trap 'rm -f "$out"' EXIT

# One case $runs times for both engines, taking turns: the lines the runner prints.
each() {
    i=0
    while [ "$i" -lt "$runs" ]; do
        i=$((i + 1))
        for engine in vnt sqlite; do
            "$runner" "$engine" "$@" "$dir" >>"$out"
        done
    done
}

for rows in $sizes; do
    i=0
    while [ "$i" -lt "$runs" ]; do
        i=$((i + 1))
        for engine in vnt sqlite; do
            "$runner" "$engine" insert "$rows" "$dir" >>"$out"
            "$runner" "$engine" reopen "$rows" "$dir" >>"$out"
        done
    done
done
for rows in $order_sizes; do
    each order "$rows"
done
each lookup 100000
for rows in $aggregate_sizes; do
    each whole "$rows"
    each grouped "$rows"
done
for engine in vnt sqlite; do
    "$runner" "$engine" sum 100000 "$dir" >>"$out"
done

# Medians by case, engine and size; then the ratios.
awk '
function median(list, n,    a, i, j, t) {
    n = split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
$2 == "sum" { sums = sums $0 "\n"; next }
{
    key = $2 " " $3
    seconds[$1 " " key] = seconds[$1 " " key] " " $4
    peak[$1 " " key] = peak[$1 " " key] " " $5
    detail = ""
    for (f = 6; f <= NF; f++) detail = detail " " $f
    details[$1 " " key] = detail
    if (!(key in seen)) { seen[key] = 1; keys[++n] = key }
}
END {
    printf "%-8s %9s %12s %12s %7s %10s %10s  %s\n", "case", "rows", "vnt s", "sqlite s", "ratio", "vnt KB", "sqlite KB", "vnt (last run)"
    for (k = 1; k <= n; k++) {
        split(keys[k], p, " ")
        v = median(seconds["vnt " keys[k]]); s = median(seconds["sqlite " keys[k]])
        printf "%-8s %9s %12.6f %12.6f %7.2f %10d %10d %s\n", p[1], p[2], v, s, (s > 0 ? v / s : 0),
            median(peak["vnt " keys[k]]), median(peak["sqlite " keys[k]]), details["vnt " keys[k]]
    }
    printf "%s", sums
}' "$out"
# The answers of the whole-table aggregates, each engine's once a size: they must agree.
grep ' whole ' "$out" | awk '{ print "whole", $3, $1, $NF }' | sort -u
