// Counts the live heap of the benchmark program while a benchmark asks for it: malloc, calloc,
// realloc, the aligned forms and free are defined here, in the program, so every allocation of
// the process (the runtime's, the C++ library's) comes through them before going on to glibc's
// own functions. A block counts its usable size, the same when it is handed out and when it is
// freed. Outside a count the functions go straight on (one relaxed load), so the timed
// benchmarks do not pay for it. A block made before the count and freed during it takes its size
// off: the rise a count reports can only be lower than the truth by such blocks, which a run
// before the counted one leaves few of. Built only with glibc and without a sanitizer, whose
// allocator must stay in charge.
#include "bench/bench_heap.h"

#include <atomic>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define VNT_BENCH_HEAP 1
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#undef VNT_BENCH_HEAP
#endif
#endif

#ifdef VNT_BENCH_HEAP
#include <cerrno>
#include <cstddef>
#include <malloc.h>

extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *block, std::size_t size);
void *__libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void *block);
}
#endif

namespace {

std::atomic<bool> counting{false};
std::atomic<long long> live{0};
std::atomic<long long> peak{0};

[[maybe_unused]] void *counted(void *block)
{
#ifdef VNT_BENCH_HEAP
    if (block && counting.load(std::memory_order_relaxed)) {
        const long long now = live += static_cast<long long>(malloc_usable_size(block));
        long long high = peak.load(std::memory_order_relaxed);
        while (now > high && !peak.compare_exchange_weak(high, now, std::memory_order_relaxed)) {
        }
    }
#endif
    return block;
}

[[maybe_unused]] void uncounted(void *block)
{
#ifdef VNT_BENCH_HEAP
    if (block && counting.load(std::memory_order_relaxed))
        live -= static_cast<long long>(malloc_usable_size(block));
#else
    (void)block;
#endif
}

} // namespace

namespace bench {

bool heap_counted()
{
#ifdef VNT_BENCH_HEAP
    return true;
#else
    return false;
#endif
}
void heap_count_start()
{
    live.store(0);
    peak.store(0);
    counting.store(true);
}
long long heap_count_stop()
{
    counting.store(false);
    return peak.load();
}

} // namespace bench

#ifdef VNT_BENCH_HEAP
extern "C" {

void *malloc(std::size_t size) noexcept { return counted(__libc_malloc(size)); }
void *calloc(std::size_t count, std::size_t size) noexcept { return counted(__libc_calloc(count, size)); }
void free(void *block) noexcept
{
    uncounted(block);
    __libc_free(block);
}
void *realloc(void *block, std::size_t size) noexcept
{
    if (!counting.load(std::memory_order_relaxed))
        return __libc_realloc(block, size);
    const long long before = block ? static_cast<long long>(malloc_usable_size(block)) : 0;
    void *moved = __libc_realloc(block, size);
    if (moved || size == 0) {
        live -= before;
        counted(moved);
    }
    return moved;
}
void *memalign(std::size_t alignment, std::size_t size) noexcept { return counted(__libc_memalign(alignment, size)); }
void *aligned_alloc(std::size_t alignment, std::size_t size) noexcept { return counted(__libc_memalign(alignment, size)); }
int posix_memalign(void **result, std::size_t alignment, std::size_t size) noexcept
{
    if (alignment < sizeof(void *) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void *block = counted(__libc_memalign(alignment, size));
    if (!block && size)
        return ENOMEM;
    *result = block;
    return 0;
}

} // extern "C"
#endif
