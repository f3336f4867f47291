// Allocator, byte helpers and the scratch ring.
//
// The allocator is the C heap. Zero-size requests never reach it: they answer null, and
// callers treat that null as success. Blocks have no header, so resizes take the old size
// from the caller. The scratch ring is allocated once, on first use, and never freed.
#include "vnt/sm_memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "vnt/sm_messages.h"
#include "foundation/messages/errout.h"

extern "C" {

void *sm_fmalloc(size_t size)
{
    // No object can be larger than PTRDIFF_MAX: such a size (a negative length converted, a
    // count read from a damaged file) is refused here as the heap would refuse it, without
    // asking a heap that may treat it as a fault (a sanitizer's does).
    if (size == 0 || size > static_cast<size_t>(PTRDIFF_MAX))
        return nullptr;
    return std::malloc(size);
}

int sm_ffree(void *block)
{
    std::free(block);
    return 0;
}

void *sm_zalloc(size_t size)
{
    void *block = sm_fmalloc(size);
    if (block)
        std::memset(block, 0, size);
    return block;
}

void *sm_alloc_or_msg(size_t size)
{
    void *block = sm_fmalloc(size);
    if (!block && size != 0)
        sm_fqui_msg(SM_MALLOC, nullptr);
    return block;
}

void sm_mem_free(void *block)
{
    sm_ffree(block);
}

void *sm_must_alloc(size_t size)
{
    void *block = sm_fmalloc(size ? size : 1);
    if (!block) {
        sm_err_print(sm_msg_get(SM_MALLOC), 1);
        std::exit(2);
    }
    return block;
}

char *sm_strdup(const char *text)
{
    if (!text)
        return nullptr;
    return static_cast<char *>(sm_memdup(text, std::strlen(text) + 1));
}

char *sm_strndup(const char *text, size_t n)
{
    if (!text || n == 0)
        return nullptr;
    size_t length = strnlen(text, n - 1);
    char *copy = static_cast<char *>(sm_fmalloc(length + 1));
    if (!copy)
        return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

void *sm_memdup(const void *data, size_t n)
{
    if (!data)
        return nullptr;
    void *copy = sm_fmalloc(n);
    if (copy)
        std::memcpy(copy, data, n);
    return copy;
}

// A failed allocation keeps the old block: callers answer null and still own their data.
void *sm_resize_block(void *old_block, size_t old_size, size_t new_size)
{
    if (new_size == 0) {
        sm_ffree(old_block);
        return nullptr;
    }
    void *block = sm_fmalloc(new_size);
    if (!block)
        return nullptr;
    if (old_block) {
        std::memcpy(block, old_block, old_size < new_size ? old_size : new_size);
        sm_ffree(old_block);
    }
    return block;
}

void *sm_realloc_copy(void *old_block, size_t old_size, size_t new_size)
{
    if (new_size == 0)
        return nullptr;
    void *block = sm_fmalloc(new_size);
    if (block && old_block) {
        std::memcpy(block, old_block, old_size < new_size ? old_size : new_size);
        sm_ffree(old_block);
    }
    return block;
}

void sm_move_bytes(void *destination, const void *source, long length)
{
    if (length <= 0)
        return;
    std::memmove(destination, source, static_cast<size_t>(length));
}

void sm_fill_ints(int *array, int value, int count)
{
    if (count <= 0)
        return;
    int filled = count < 10 ? count : 10;
    for (int i = 0; i < filled; i++)
        array[i] = value;
    // Doubling runs: each copy repeats everything filled so far.
    while (filled < count) {
        int run = filled;
        if (run > count - filled)
            run = count - filled;
        std::memcpy(array + filled, array, static_cast<size_t>(run) * sizeof(int));
        filled += run;
    }
}

namespace {
char *scratch_block;
int scratch_next;
} // namespace

char *sm_scratch_buf(void)
{
    if (!scratch_block)
        scratch_block = static_cast<char *>(sm_must_alloc(SM_SCRATCH_COUNT * SM_SCRATCH_SIZE));
    if (scratch_next > SM_SCRATCH_COUNT - 1)
        scratch_next = 0;
    char *buffer = scratch_block + scratch_next * SM_SCRATCH_SIZE;
    scratch_next++;
    return buffer;
}

} // extern "C"
