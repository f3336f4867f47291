// The chunked text store sm_ww_text_store, the default store of word-wrapped texts.
//
// A text is a list of chunks whose used parts, in order, hold the text; each chunk has room for
// at least 2048 characters (the first for min(capacity, 2048)), so typing into the middle of a
// long text moves at most one chunk's tail. The capacity (line width times maximum lines) bounds
// the text length: an insertion that would pass it stops early, and the caller sees the short
// count. A cursor chunk remembers where the last lookup ended, so that reading the text a
// character at a time, as the line formatter does, never walks the list; the last chunk is
// known too (it ends at the text's end), so that a text written at its end (a line at a time)
// walks no list whatever was read before.
#include <climits>
#include <cstring>

#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_scroll.h"

namespace {

constexpr int kChunkMinimum = 2048;

struct Chunk {
    Chunk *next;
    int used;
    int capacity;
    char data[1];
};

struct TextStore {
    Chunk *first;
    Chunk *last;
    Chunk *cursor;
    int cursor_start; // text offset of the cursor chunk's first character
    int length;
    int capacity;
};

Chunk *new_chunk(TextStore *store, int wanted)
{
    int left = store->capacity - store->length;
    if (left <= 0)
        return nullptr;
    int room = wanted > kChunkMinimum ? wanted : kChunkMinimum;
    if (room > left)
        room = left;
    auto *chunk = static_cast<Chunk *>(sm_fmalloc(offsetof(Chunk, data) + static_cast<size_t>(room)));
    if (!chunk) {
        sm_fqui_msg(SM_MALLOC, nullptr);
        return nullptr;
    }
    chunk->next = nullptr;
    chunk->used = 0;
    chunk->capacity = room;
    std::memset(chunk->data, ' ', static_cast<size_t>(room));
    return chunk;
}

// The chunk holding offset p (the cursor moves there), with p's place in it. For reading p
// must lie inside a used part; for inserting p may also be the end of the text.
Chunk *locate(TextStore *store, int p, int *at)
{
    if (p >= store->length - store->last->used) {
        store->cursor = store->last;
        store->cursor_start = store->length - store->last->used;
    } else if (!store->cursor || p < store->cursor_start) {
        store->cursor = store->first;
        store->cursor_start = 0;
    }
    Chunk *chunk = store->cursor;
    while (chunk->next && p >= store->cursor_start + chunk->used) {
        store->cursor_start += chunk->used;
        chunk = chunk->next;
        store->cursor = chunk;
    }
    *at = p - store->cursor_start;
    return chunk;
}

int read_text(TextStore *store, int p, char *data, int count)
{
    if (p < 0 || count <= 0 || p >= store->length)
        return 0;
    if (count > store->length - p)
        count = store->length - p;
    int done = 0;
    while (done < count) {
        int at;
        Chunk *chunk = locate(store, p + done, &at);
        int take = chunk->used - at;
        if (take > count - done)
            take = count - done;
        if (take <= 0)
            break;
        std::memcpy(data + done, chunk->data + at, static_cast<size_t>(take));
        done += take;
    }
    return done;
}

// Inserts count characters (blanks when data is null) at offset p, 0 <= p <= length.
int insert_text(TextStore *store, int p, const char *data, int count)
{
    if (count > store->capacity - store->length)
        count = store->capacity - store->length;
    int done = 0;
    while (done < count) {
        int at;
        Chunk *chunk = locate(store, p + done, &at);
        int wanted = count - done;
        int free = chunk->capacity - chunk->used;
        if (free < wanted) {
            // Make room: the chunk's tail after p moves, as far as it fits, to the start of the
            // next chunk; a new chunk goes in between when the next one has too little room.
            int tail = chunk->used - at;
            int extra = wanted - free;
            Chunk *next = chunk->next;
            if (!next || next->capacity - next->used < extra) {
                Chunk *fresh = new_chunk(store, tail > extra ? tail : extra);
                if (fresh) {
                    fresh->next = next;
                    chunk->next = fresh;
                    if (!next)
                        store->last = fresh;
                    next = fresh;
                }
            }
            if (next && tail > 0) {
                int move = next->capacity - next->used;
                if (move > tail)
                    move = tail;
                std::memmove(next->data + move, next->data, static_cast<size_t>(next->used));
                std::memcpy(next->data, chunk->data + chunk->used - move, static_cast<size_t>(move));
                std::memset(chunk->data + chunk->used - move, ' ', static_cast<size_t>(move));
                next->used += move;
                chunk->used -= move;
                free += move;
            }
            if (free == 0 && (!next || at < chunk->used))
                break; // no room can be made
        }
        int put = free < wanted ? free : wanted;
        if (put > 0) {
            std::memmove(chunk->data + at + put, chunk->data + at, static_cast<size_t>(chunk->used - at));
            if (data)
                std::memcpy(chunk->data + at, data + done, static_cast<size_t>(put));
            else
                std::memset(chunk->data + at, ' ', static_cast<size_t>(put));
            chunk->used += put;
            store->length += put;
            done += put;
        } else if (!chunk->next) {
            break;
        }
    }
    return done;
}

// Makes the text at least p characters long with blanks; false when the capacity or memory
// ends first.
bool pad_to(TextStore *store, int p)
{
    if (p <= store->length)
        return true;
    int wanted = p - store->length;
    return insert_text(store, store->length, nullptr, wanted) == wanted;
}

int write_text(TextStore *store, int p, const char *data, int count)
{
    if (p < 0 || count <= 0 || !pad_to(store, p))
        return 0;
    int done = 0;
    while (done < count && p + done < store->length) {
        int at;
        Chunk *chunk = locate(store, p + done, &at);
        int put = chunk->used - at;
        if (put > count - done)
            put = count - done;
        if (put <= 0)
            break;
        std::memcpy(chunk->data + at, data + done, static_cast<size_t>(put));
        done += put;
    }
    if (done < count)
        done += insert_text(store, store->length, data + done, count - done);
    return done;
}

int delete_text(TextStore *store, int p, int count)
{
    if (p < 0 || count <= 0 || p >= store->length)
        return 0;
    if (count > store->length - p)
        count = store->length - p;
    int done = 0;
    while (done < count) {
        int at;
        Chunk *chunk = locate(store, p, &at);
        int take = chunk->used - at;
        if (take > count - done)
            take = count - done;
        if (take <= 0)
            break;
        std::memmove(chunk->data + at, chunk->data + at + take, static_cast<size_t>(chunk->used - at - take));
        std::memset(chunk->data + chunk->used - take, ' ', static_cast<size_t>(take));
        chunk->used -= take;
        store->length -= take;
        done += take;
        if (chunk->used == 0 && !(chunk == store->first && !chunk->next)) {
            // Unlink the emptied chunk; the walk starts over from the first chunk.
            if (chunk == store->first) {
                store->first = chunk->next;
            } else {
                Chunk *before = store->first;
                while (before->next != chunk)
                    before = before->next;
                before->next = chunk->next;
                if (!chunk->next)
                    store->last = before;
            }
            sm_ffree(chunk);
            store->cursor = nullptr;
        }
    }
    // Otherwise the cursor chunk still begins where it did: the deletion was at or after it, and
    // the next lookup near it walks no list.
    if (!store->cursor) {
        store->cursor = store->first;
        store->cursor_start = 0;
    }
    return done;
}

void free_text(TextStore *store)
{
    Chunk *chunk = store->first;
    while (chunk) {
        Chunk *next = chunk->next;
        sm_ffree(chunk);
        chunk = next;
    }
    sm_ffree(store);
}

TextStore *create(int width, int lines)
{
    if (width <= 0 || lines <= 0)
        return nullptr;
    long long capacity = static_cast<long long>(width) * lines;
    auto *store = static_cast<TextStore *>(sm_zalloc(sizeof(TextStore)));
    if (!store)
        return nullptr;
    store->capacity = capacity > INT_MAX ? INT_MAX : static_cast<int>(capacity);
    store->first = new_chunk(store, store->capacity < kChunkMinimum ? store->capacity : kChunkMinimum);
    if (!store->first) {
        sm_ffree(store);
        return nullptr;
    }
    store->last = store->cursor = store->first;
    return store;
}

} // namespace

extern "C" int sm_ww_text_store(int operation, TextRequest *request)
{
    if (!request)
        return -1;
    if (operation == TEXT_CREATE) {
        TextStore *store = create(request->count, request->position);
        request->handle = store;
        return store ? 0 : -1;
    }
    auto *store = static_cast<TextStore *>(request->handle);
    if (!store)
        return -1;
    switch (operation) {
    case TEXT_FREE:
        free_text(store);
        request->handle = nullptr;
        return 0;
    case TEXT_READ:
        request->count = request->data ? read_text(store, request->position, request->data, request->count) : 0;
        return 0;
    case TEXT_WRITE:
        request->count = request->data ? write_text(store, request->position, request->data, request->count) : 0;
        return 0;
    case TEXT_DELETE:
        request->count = delete_text(store, request->position, request->count);
        return 0;
    case TEXT_INSERT:
        if (!request->data || request->position < 0 || request->count <= 0 || !pad_to(store, request->position)) {
            request->count = 0;
            return 0;
        }
        request->count = insert_text(store, request->position, request->data, request->count);
        return 0;
    case TEXT_LENGTH:
        request->count = store->length;
        return 0;
    default:
        return -1;
    }
}
