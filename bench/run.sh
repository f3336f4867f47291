#!/bin/sh
# Builds the benchmarks (optimised, in build-bench/) and runs them all: the runtime's code and
# its references side by side, medians of five repetitions, ratios at the end.
#   bench/run.sh                                 everything
#   bench/run.sh --benchmark_filter=date_        one family (any Google Benchmark option)
# VNT_BENCH_DIR names the folder the library benchmarks write in (default build-bench/work);
# it should be on the disk under test, not a memory file system.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVNT_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target vnt_bench
export VNT_BENCH_DIR="${VNT_BENCH_DIR:-$build/work}"
mkdir -p "$VNT_BENCH_DIR"
exec "$build/bench/vnt_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "$@"
