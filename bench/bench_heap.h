// The process's live heap, counted by bench_heap.cpp in front of the C library's allocator, for
// benchmarks that give the peak a piece of work reaches above where it started.
#pragma once

namespace bench {

// False where the allocator cannot be counted (not glibc, or a sanitizer's allocator in use).
bool heap_counted();
// Counts from 0 the bytes handed out and not yet freed (usable sizes) from now on; the stop
// answers the highest count reached in between.
void heap_count_start();
long long heap_count_stop();

} // namespace bench
