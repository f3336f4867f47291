// The process's live heap, counted by bench_heap.cpp in front of the C library's allocator, for
// benchmarks that give the peak a piece of work reaches above where it started.
#pragma once

namespace bench {

// False where the allocator cannot be counted (not glibc, or a sanitizer's allocator in use).
bool heap_counted();
// Bytes live now (usable sizes of the blocks handed out and not yet freed).
long long heap_live();
// Starts a new peak at the bytes live now; heap_peak() then answers the highest since.
void heap_reset_peak();
long long heap_peak();

} // namespace bench
