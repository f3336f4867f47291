/* The engine allocator with its check word and pools (see qdb_alloc.h). */
#include "qdb/qdb_alloc.h"

#include <cctype>
#include <cstddef>
#include <cstring>

#include "vnt/sm_memory.h"

// Hands out zeroed blocks, each with a header in front that links it into the pool on top of the
// stack, so a block can be freed alone or with its whole pool. Callers see the address header_room
// bytes past the header, and qdb_free steps back by the same distance. Raw memory comes and goes
// through the two hooks, while the counters follow the callers' sizes without headers. All of this
// state is process-wide and unlocked.
struct QdbMemHeader {
    long check;
    QdbMemHeader *previous;
    QdbMemHeader *next;
    QdbPool *pool;
    size_t size;
};

namespace {

// The caller's part starts at a maximally aligned offset after the header.
constexpr size_t header_room =
    (sizeof(QdbMemHeader) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
    alignof(std::max_align_t);

QdbPool engine_pool;
QdbPool *pool_stack[QDB_POOL_SLOTS] = {&engine_pool};
// Index of the current slot in pool_stack, kept between 0 and QDB_POOL_SLOTS - 1.
int pool_depth;
QdbAllocHook alloc_hook = sm_fmalloc;
QdbFreeHook free_hook = sm_ffree;
size_t bytes_in_use;
size_t bytes_peak;

QdbMemHeader *header_of(void *block)
{
    return reinterpret_cast<QdbMemHeader *>(static_cast<char *>(block) - header_room);
}

void unlink_block(QdbMemHeader *header)
{
    // A block without a predecessor is the first of its list, so the pool's head has to move on
    // instead.
    if (header->previous)
        header->previous->next = header->next;
    else if (header->pool)
        header->pool->head = header->next;
    if (header->next)
        header->next->previous = header->previous;
}

void release(QdbMemHeader *header)
{
    // The size is read and the check word wiped before free_hook runs, because the header is gone
    // afterwards. The links are not touched, so the caller must already have unlinked the block or
    // detached the list.
    bytes_in_use -= header->size;
    header->check = 0;
    free_hook(header);
}

} // namespace

extern "C" {

void *qdb_alloc(size_t size)
{
    // Without this test the sum below could wrap: a size of SIZE_MAX would ask for only
    // header_room - 1 bytes.
    if (size > static_cast<size_t>(-1) - header_room) {
        qdb_set_error(QDB_ENOMEM);
        return nullptr;
    }
    auto *header = static_cast<QdbMemHeader *>(alloc_hook(header_room + size));
    if (!header) {
        qdb_set_error(QDB_ENOMEM);
        return nullptr;
    }
    QdbPool *pool = pool_stack[pool_depth];
    header->check = QDB_CHECK_WORD;
    header->previous = nullptr;
    header->next = pool->head;
    header->pool = pool;
    header->size = size;
    if (pool->head)
        pool->head->previous = header;
    pool->head = header;
    bytes_in_use += size;
    if (bytes_in_use > bytes_peak)
        bytes_peak = bytes_in_use;
    char *block = reinterpret_cast<char *>(header) + header_room;
    // Callers build on the zeroing: qdb_new_statement, for one, gets null links and an empty pool
    // this way.
    std::memset(block, 0, size);
    return block;
}

void qdb_free(void *block)
{
    if (!block)
        return;
    QdbMemHeader *header = header_of(block);
    if (header->check != QDB_CHECK_WORD) {
        qdb_set_internal(QDB_SUB_BAD_FREE);
        return;
    }
    // The header names the pool the block was made in, so it may be freed while another pool is
    // current.
    unlink_block(header);
    release(header);
}

void qdb_free_pool(QdbPool *pool)
{
    if (!pool)
        return;
    QdbMemHeader *header = pool->head;
    // The list is detached first, which leaves the pool empty and ready for new blocks. Each next
    // link is read before its header is released.
    pool->head = nullptr;
    while (header) {
        QdbMemHeader *next = header->next;
        release(header);
        header = next;
    }
}

QdbPool *qdb_engine_pool(void) { return &engine_pool; }
QdbPool *qdb_current_pool(void) { return pool_stack[pool_depth]; }

void qdb_pool_push(QdbPool *pool)
{
    if (pool_depth < QDB_POOL_SLOTS - 1)
        ++pool_depth;
    // A null pool selects the engine's pool, so the current slot is never null and qdb_alloc can
    // use it untested.
    pool_stack[pool_depth] = pool ? pool : &engine_pool;
}

void qdb_pool_pop(void)
{
    if (pool_depth > 0)
        --pool_depth;
    pool_stack[0] = &engine_pool;
}

int qdb_pool_depth(void) { return pool_depth; }

void qdb_set_alloc_hooks(QdbAllocHook new_alloc, QdbFreeHook new_free)
{
    // Blocks go back through the hook in force when they are freed, not the one in force when they
    // were made, so a swap with live blocks needs a matching pair.
    alloc_hook = new_alloc ? new_alloc : sm_fmalloc;
    free_hook = new_free ? new_free : sm_ffree;
}

size_t qdb_alloc_in_use(void) { return bytes_in_use; }
size_t qdb_alloc_peak(void) { return bytes_peak; }
// The peak restarts from what is still in use, not from 0.
void qdb_alloc_reset_peak(void) { bytes_peak = bytes_in_use; }

void qdb_copy_text(char *destination, const char *source, size_t size)
{
    if (!destination || size == 0)
        return;
    if (!source)
        source = "";
    size_t n = std::strlen(source);
    // With size 4 and source "abcdef", n drops from 6 to 3: "abc" is copied and the terminator
    // lands at index 3.
    if (n > size - 1)
        n = size - 1;
    std::memcpy(destination, source, n);
    destination[n] = 0;
}

void qdb_copy_bytes(void *destination, const void *source, size_t n)
{
    if (n == 0 || destination == source || !destination)
        return;
    // With a real source the two ranges may overlap, since memmove does the copy.
    if (!source)
        std::memset(destination, 0, n);
    else
        std::memmove(destination, source, n);
}

int qdb_compare_nocase(const char *a, const char *b)
{
    if (!a)
        a = "";
    if (!b)
        b = "";
    for (;; ++a, ++b) {
        // The cast keeps characters above 127 from reaching tolower as negative numbers, for which
        // it is undefined.
        int ca = std::tolower(static_cast<unsigned char>(*a));
        int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        // Both texts end here together. If one ends earlier, its 0 is the smaller value: "ab"
        // against "ABC" gives -1.
        if (ca == 0)
            return 0;
    }
}

int qdb_compare_text(const char *a, const char *b)
{
    int c = std::strcmp(a ? a : "", b ? b : "");
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void qdb_lower_text(char *text)
{
    for (; text && *text; ++text)
        *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
}

char *qdb_dup_text(const char *text)
{
    if (!text)
        text = "";
    size_t n = std::strlen(text);
    // The copy belongs to the pool current now and goes when that pool is freed.
    auto *copy = static_cast<char *>(qdb_alloc(n + 1));
    if (copy)
        std::memcpy(copy, text, n + 1);
    return copy;
}

} // extern "C"
