// The table of open libraries (module kwlib): library numbers, iteration over the open
// libraries, and closing, which waits while anything still holds a library.
//
// Numbers are handed out in opening order and never reused while the process runs, so a number
// kept by a caller can never name another library later. A library stays in the table until
// its close completes; a close is deferred while member files are open on it or a KLITER is
// active, and the last of those performs it. While iterations are active a closed library's
// entry is only set to null, so the iterators' indexes stay right; the table is squeezed when
// the last iteration ends. A member iterator (KEITER) defers the close of its library too: it
// holds the library's read lock and a pointer to it until it is freed.
#include <cstring>

#include "foundation/library/lib_internal.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"

#undef LIB_MODULE // a unity batch may hold another module's files
#define LIB_MODULE "kwlib"

namespace {

SmVector *open_table;
int active_iterations;
int last_number;
bool squeeze_suspended; // deferred closes are running: indexes must not move under them

KLIB *entry(unsigned int index) { return static_cast<KLIB **>(open_table->data)[index]; }

void squeeze()
{
    if (open_table && active_iterations == 0 && !squeeze_suspended)
        sm_vec_compact(open_table);
}

int index_of_number(int number)
{
    if (!open_table || number < 0)
        return -1;
    for (unsigned int i = open_table->size; i-- > 0;)
        if (entry(i) && entry(i)->number == number)
            return static_cast<int>(i);
    return -1;
}

// Registers the library layer with the file search when nothing else is registered: the
// runtime's start-up does this through kw_lib_install, a program without it gets it with its
// first library.
void register_layer_once()
{
    static bool done;
    if (done)
        return;
    done = true;
    kw_lib_install();
}

} // namespace

bool lib_iterations_active() { return active_iterations > 0; }

extern "C" {

int kw_lib_init(KLIB *library, const KLIB_OPS *ops, int format_class, KFILE *file)
{
    if (!library || !ops)
        return -1;
    library->magic = KLIB_MAGIC;
    library->ops = ops;
    library->format_class = format_class;
    library->number = last_number + 1;
    library->user_state = 0;
    library->flags = 0;
    library->file_name = nullptr;
    library->error = LibError{};
    library->file = file;
    library->file_mode = file ? lib_file_mode(file) : 0;
    library->reserved_count = 0;
    library->open_members = 0;
    library->open_iterators = 0;
    library->batch = nullptr;
    library->batch_value = 0;
    library->batch_locked = 0;
    library->cm = nullptr;
    library->file_flags = 0;
    library->members = sm_vec_new(sizeof(void *));
    kw_lib_set_user(library, sm_user_name());
    if (!library->members) {
        library->magic = 0;
        return -1;
    }
    if (!open_table)
        open_table = sm_vec_new(sizeof(void *));
    if (!open_table || sm_vec_insert_ptr(open_table, library, open_table->size) != 0) {
        sm_vec_free(library->members);
        library->members = nullptr;
        library->magic = 0;
        return -1;
    }
    last_number = library->number;
    register_layer_once();
    return 0;
}

void kw_lib_unregister(KLIB *library)
{
    if (!open_table || !library)
        return;
    for (unsigned int i = 0; i < open_table->size; i++)
        if (entry(i) == library)
            static_cast<KLIB **>(open_table->data)[i] = nullptr;
    squeeze();
}

int kw_lib_number(KLIB *library) { return lib_valid(library) ? library->number : -1; }

KLIB *kw_lib_by_number(int number)
{
    int index = index_of_number(number);
    return index < 0 ? nullptr : entry(static_cast<unsigned int>(index));
}

int kw_lib_next_number(void) { return last_number + 1; }

void kw_lib_move(int number_a, int number_b)
{
    if (active_iterations > 0)
        return;
    int a = index_of_number(number_a), b = index_of_number(number_b);
    if (a < 0 || b < 0 || a == b)
        return;
    KLIB *moved = entry(static_cast<unsigned int>(a));
    sm_vec_delete(open_table, static_cast<unsigned int>(a));
    // b's index from before a was taken out; past the end when a sat before the last entry
    unsigned int target = static_cast<unsigned int>(b);
    if (target > open_table->size)
        target = open_table->size;
    sm_vec_insert_ptr(open_table, moved, target);
}

KLITER *kw_liter_new(void)
{
    if (!open_table || open_table->size == 0)
        return nullptr;
    auto *iterator = static_cast<KLITER *>(sm_zalloc(sizeof(KLITER)));
    if (!iterator)
        return nullptr;
    iterator->magic = KLITER_MAGIC;
    iterator->index = -1;
    iterator->count = static_cast<int>(open_table->size);
    active_iterations++;
    return iterator;
}

KLIB *kw_liter_next(KLITER *iterator)
{
    if (!iterator || iterator->magic != KLITER_MAGIC || !open_table)
        return nullptr;
    while (++iterator->index < iterator->count) {
        if (static_cast<unsigned int>(iterator->index) >= open_table->size)
            break;
        if (KLIB *library = entry(static_cast<unsigned int>(iterator->index)))
            return library;
    }
    iterator->index = -1;
    return nullptr;
}

void kw_liter_free(KLITER *iterator)
{
    if (!iterator || iterator->magic != KLITER_MAGIC)
        return;
    iterator->magic = 0;
    sm_ffree(iterator);
    if (--active_iterations > 0 || !open_table)
        return;
    squeeze_suspended = true;
    for (unsigned int i = open_table->size; i-- > 0;) {
        KLIB *library = entry(i);
        if (library && (library->flags & KLIB_CLOSE_PENDING) && library->open_members == 0 &&
            library->open_iterators == 0)
            kw_lib_close(library);
    }
    squeeze_suspended = false;
    squeeze();
}

void kw_lib_close(KLIB *library)
{
    if (!lib_valid(library))
        return;
    if (library->open_members > 0 || library->open_iterators > 0 || active_iterations > 0) {
        library->flags |= KLIB_CLOSE_PENDING;
        return;
    }
    if (library->batch)
        kw_lib_batch_end(library, 0); // pending releases are cancelled
    lib_cm_release(library);
    if (library->file) {
        kw_close(library->file, 0);
        library->file = nullptr;
    }
    sm_ffree(library->file_name);
    library->file_name = nullptr;
    sm_vec_free(library->batch);
    library->batch = nullptr;
    library->ops->free(library); // unregisters and frees the record
    lib_blocks_release();
}

KFILE *kw_lib_detach(KLIB *library)
{
    if (!lib_valid(library))
        return nullptr;
    if (library->open_members > 0 || library->open_iterators > 0 || active_iterations > 0 || library->batch) {
        LIB_FAIL(library, KLIB_ERR_BUSY);
        return nullptr;
    }
    KFILE *file = library->file;
    library->file = nullptr;
    return file;
}

} // extern "C"

void lib_close_if_pending(KLIB *library)
{
    if (lib_valid(library) && (library->flags & KLIB_CLOSE_PENDING) && library->open_members == 0 &&
        library->open_iterators == 0 && active_iterations == 0)
        kw_lib_close(library);
}
