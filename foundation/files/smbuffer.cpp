// The chunked memory buffer (module smbuffer) behind memory files. Data lives in chunks of at
// most SM_BUF_CHUNK bytes, every chunk but the last full, so the byte at offset o is in chunk
// o / SM_BUF_CHUNK. The header and its slot array are one block; growing the slot array moves
// the header, which is why sm_buf_reserve answers the buffer's new address.
//
// Growth is geometric (a quarter more, at least 16380 bytes). Bytes between the old and the new
// logical length are zeroed, so data cut off by a shorter length never comes back.
#include <cstring>
#include <vector>

#include "foundation/files/kw_internal.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_memory.h"

namespace {

constexpr long CHUNK = SM_BUF_CHUNK;
constexpr long MIN_GROWTH = 16380;

SmBuffer *new_header(int slot_count)
{
    size_t size = sizeof(SmBuffer) + sizeof(SmBufferSlot) * static_cast<size_t>(slot_count);
    auto *buffer = static_cast<SmBuffer *>(sm_zalloc(size));
    if (buffer) {
        buffer->slot_count = static_cast<unsigned short>(slot_count);
        buffer->slots = reinterpret_cast<SmBufferSlot *>(buffer + 1);
    }
    return buffer;
}

void zero_range(SmBuffer *buffer, long from, long to)
{
    while (from < to) {
        SmBufferSlot &slot = buffer->slots[from / CHUNK];
        long within = from % CHUNK;
        long n = slot.size - within;
        if (n > to - from)
            n = to - from;
        if (n <= 0)
            return;
        std::memset(slot.address + within, 0, static_cast<size_t>(n));
        from += n;
    }
}

} // namespace

extern "C" SmBuffer *sm_buf_over(void *address, long length)
{
    if (!address || length <= 0 || length > 0x7fffffffL)
        return nullptr;
    long slots = length / CHUNK + 1;
    if (slots > 0xffff)
        return nullptr;
    SmBuffer *buffer = new_header(static_cast<int>(slots));
    if (!buffer)
        return nullptr;
    buffer->flags = SM_BUF_OWN_HEADER;
    buffer->chunk_count = static_cast<unsigned short>(slots);
    for (long i = 0; i < slots; i++) {
        buffer->slots[i].address = static_cast<char *>(address) + CHUNK * i;
        buffer->slots[i].size = i + 1 < slots ? CHUNK : length % CHUNK;
    }
    buffer->length = static_cast<int>(length);
    buffer->allocated = static_cast<int>(length);
    return buffer;
}

extern "C" SmBuffer *sm_buf_new(void)
{
    SmBuffer *buffer = new_header(4);
    if (buffer)
        buffer->flags = SM_BUF_GROWABLE | SM_BUF_OWN_HEADER;
    return buffer;
}

extern "C" char *sm_buf_at(SmBuffer *buffer, long offset, long *count)
{
    if (!buffer || offset < 0 || offset > buffer->length)
        return nullptr;
    long available = buffer->length - offset;
    if (available == 0) {
        *count = 0;
        // A marker that is not null; never read through.
        return buffer->chunk_count ? buffer->slots[0].address : reinterpret_cast<char *>(buffer);
    }
    const SmBufferSlot &slot = buffer->slots[offset / CHUNK];
    long within = offset % CHUNK;
    if (slot.size - within < available)
        available = slot.size - within;
    if (*count > available)
        *count = available;
    return slot.address + within;
}

extern "C" SmBuffer *sm_buf_reserve(SmBuffer *buffer, long length)
{
    if (!buffer || length < 0 || length > 0x7fffffffL ||
        (buffer->flags & (SM_BUF_GROWABLE | SM_BUF_OWN_HEADER)) != (SM_BUF_GROWABLE | SM_BUF_OWN_HEADER))
        return nullptr;
    if (buffer->allocated < length) {
        // Everything is allocated before anything changes, so a failure leaves the buffer
        // as it was, at its old address.
        long old_allocated = buffer->allocated;
        long growth = old_allocated / 4 > MIN_GROWTH ? old_allocated / 4 : MIN_GROWTH;
        long allocated = old_allocated + growth > length ? old_allocated + growth : length;
        if (allocated > 0x7fffffffL)
            allocated = length;
        long needed = allocated / CHUNK + 1;
        if (needed > 0xffff)
            return nullptr;
        KW_ASSERT(buffer->chunk_count > 0 || buffer->length == 0, "m->total_len == 0", "smbuffer");
        long covered = 0;
        for (int i = 0; i < buffer->chunk_count; i++)
            covered += buffer->slots[i].size;

        std::vector<SmBufferSlot> fresh; // the replaced last chunk first, when it grows
        bool last_grows = false;
        bool failed = false;
        if (buffer->chunk_count > 0) {
            const SmBufferSlot &last = buffer->slots[buffer->chunk_count - 1];
            long wanted = last.size + (allocated - covered);
            if (wanted > CHUNK)
                wanted = CHUNK;
            if (wanted > last.size) {
                char *bigger = static_cast<char *>(sm_zalloc(static_cast<size_t>(wanted)));
                failed = !bigger;
                if (bigger) {
                    std::memcpy(bigger, last.address, static_cast<size_t>(last.size));
                    fresh.push_back({bigger, wanted});
                    covered += wanted - last.size;
                    last_grows = true;
                }
            }
        }
        while (!failed && covered < allocated) {
            long size = allocated - covered > CHUNK ? CHUNK : allocated - covered;
            char *chunk = static_cast<char *>(sm_zalloc(static_cast<size_t>(size)));
            failed = !chunk;
            if (chunk) {
                fresh.push_back({chunk, size});
                covered += size;
            }
        }
        SmBuffer *target = buffer;
        if (!failed && needed >= buffer->slot_count) {
            long slots = buffer->slot_count * 2L;
            while (slots < needed)
                slots *= 2;
            target = new_header(static_cast<int>(slots > 0xffff ? 0xffff : slots));
            failed = !target;
        }
        if (failed) {
            for (const SmBufferSlot &slot : fresh)
                sm_ffree(slot.address);
            return nullptr;
        }
        if (target != buffer) {
            target->flags = buffer->flags;
            target->chunk_count = buffer->chunk_count;
            target->length = buffer->length;
            std::memcpy(target->slots, buffer->slots, sizeof(SmBufferSlot) * buffer->chunk_count);
            sm_ffree(buffer);
            buffer = target;
        }
        size_t next = 0;
        if (last_grows) {
            sm_ffree(buffer->slots[buffer->chunk_count - 1].address);
            buffer->slots[buffer->chunk_count - 1] = fresh[next++];
        }
        for (; next < fresh.size(); next++)
            buffer->slots[buffer->chunk_count++] = fresh[next];
        buffer->allocated = static_cast<int>(covered);
    }
    if (length > buffer->length)
        zero_range(buffer, buffer->length, length);
    buffer->length = static_cast<int>(length);
    return buffer;
}

extern "C" void sm_buf_free(SmBuffer *buffer)
{
    if (!buffer)
        return;
    if (buffer->flags & SM_BUF_GROWABLE)
        for (int i = 0; i < buffer->chunk_count; i++)
            sm_ffree(buffer->slots[i].address);
    const bool free_header = (buffer->flags & SM_BUF_OWN_HEADER) != 0;
    std::memset(buffer->slots, 0, sizeof(SmBufferSlot) * buffer->slot_count);
    buffer->chunk_count = 0;
    buffer->length = buffer->allocated = 0;
    if (free_header)
        sm_ffree(buffer);
}
