// Blob variables of an engine: a name, a filter function (the only storage kind made here),
// occurrences with chunk records of the engine's blob_width bytes made on demand, and the
// transfer state of the current occurrence. The engine hears of every variable and chunk made
// and released (requests 76-79); the filter hears of them too (codes 10-13).
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbms/blob/dm_blob_internal.h"
#include "dbms/blob/dm_blob_vars.h"
#include "foundation/hooks/find_function.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_messages.h"

namespace {

// Maintains the engine's list of blob variables and the one selected in cur_blob, through which
// the engine library and the filter learn which variable a call is about. dm_blob_declare links a
// variable and announces it, dm_blob_ready selects an occurrence and makes its chunk, and the
// services further down read or set the selection and its transfer state. Releasing and chunk
// making switch the selection for their notices and restore it afterwards. Making tells the engine
// before the filter, and releasing tells the filter before the engine.
DmBlobVar *&current(DmEngine *e) { return reinterpret_cast<DmBlobVar *&>(e->cur_blob); }
// A reference into the engine record, so assigning through it changes the head of the list, and
// its address can start the link walk in release.
DmBlobVar *&list_of(DmEngine *e) { return reinterpret_cast<DmBlobVar *&>(e->blobs); }

DmBlobVar *find(DmEngine *e, const char *name)
{
    for (DmBlobVar *v = e ? list_of(e) : nullptr; v; v = v->next)
        if (v->name == name)
            return v;
    return nullptr;
}

void forget_transfer(DmBlobVar *v)
{
    v->data = nullptr;
    v->data_length = 0;
    v->position = 0;
}

int call_filter(DmBlobVar *v, int code)
{
    if (!v || !v->filter)
        return -1;
    return v->filter(code);
}

void release_chunk(DmEngine *e, DmBlobVar *v, int occurrence)
{
    DmBlobChunk *&chunk = v->chunks[static_cast<size_t>(occurrence - 1)];
    if (!chunk)
        return;
    // The notices go out while the chunk is still in its slot and its occurrence is current, so
    // dm_blob_current_chunk gives the chunk being released.
    DmBlobVar *previous = current(e);
    int previous_occurrence = v->current;
    current(e) = v;
    v->current = occurrence;
    call_filter(v, 13);
    dm_callsup(DM_REQ_BLOB_CHUNK_RELEASED);
    current(e) = previous;
    v->current = previous_occurrence;
    std::free(chunk->buffer);
    std::free(chunk->user_text);
    std::free(chunk);
    chunk = nullptr;
    // data may point into the buffer just freed, so the transfer state must not outlive it.
    if (v->current == occurrence)
        forget_transfer(v);
}

void release(DmEngine *e, DmBlobVar *v)
{
    for (int k = 1; k <= v->occurrences; k++)
        release_chunk(e, v, k);
    DmBlobVar *previous = current(e);
    current(e) = v;
    call_filter(v, 12);
    dm_callsup(DM_REQ_BLOB_RELEASED);
    // Keeps cur_blob from pointing at the record deleted below.
    current(e) = previous == v ? nullptr : previous;
    for (DmBlobVar **link = &list_of(e); *link; link = &(*link)->next)
        if (*link == v) {
            *link = v->next;
            break;
        }
    std::free(v->user_text);
    delete v;
}

} // namespace

DmBlobVar *dm_blob_find(const char *name) { return find(dm_current_engine(), name ? name : ""); }

bool dm_blob_exists(const char *name) { return dm_blob_find(name) != nullptr; }

int dm_blob_declare(const char *name, int occurrences, int kind, const char *option)
{
    DmEngine *e = dm_current_engine();
    if (!e)
        return DM_NODATABASE;
    if (!name || !*name || !option)
        return SM_NONAME;
    // Engine libraries read the name back into buffers of a name's size.
    if (std::strlen(name) > DM_NAME_MAX || occurrences > DM_MAX_VAR_OCCURRENCES)
        return DM_BAD_ARGS;
    auto *v = new (std::nothrow) DmBlobVar{};
    if (!v)
        return SM_MALLOC;
    v->name = name;
    v->option = option;
    v->kind = kind;
    v->occurrences = occurrences < 1 ? 1 : occurrences;
    v->chunks.assign(static_cast<size_t>(v->occurrences), nullptr);
    // Keeps names unique in the list. The old variable is gone even when the new declaration fails
    // further down.
    if (DmBlobVar *old = find(e, name))
        release(e, old);
    // Linked and selected before the request, since the services for engine libraries work on the
    // current variable.
    v->next = list_of(e);
    list_of(e) = v;
    current(e) = v;
    int status = kind == 4 && v->option.empty() ? DM_BAD_ARGS : dm_callsup(DM_REQ_BLOB_DECLARED);
    if (status == 0) {
        FuncEntry *entry = sm_find_function(SM_LIST_PROTO, v->option.c_str());
        if (entry && entry->function && entry->language == SM_LANG_C)
            v->filter = reinterpret_cast<int (*)(int)>(entry->function);
        else
            status = DM_BAD_ARGS;
    }
    if (status == 0)
        status = call_filter(v, 10) < 0 ? DM_BAD_ARGS : 0;
    // release copes with a half-made variable: if no filter was found, call_filter returns -1 and
    // the teardown goes on.
    if (status != 0)
        release(e, v);
    current(e) = nullptr;
    return status;
}

void dm_blob_free_all(DmEngine *engine)
{
    while (DmBlobVar *v = list_of(engine))
        release(engine, v);
}

// The value handed back is the variable record, not its bytes. The transfer starts afresh at
// position 0 each time, even for the occurrence that was already current.
int dm_blob_ready(const char *name, int occurrence, void **value)
{
    DmEngine *e = dm_current_engine();
    DmBlobVar *v = find(e, name);
    if (!v || occurrence < 1 || occurrence > v->occurrences)
        return DM_BIND_VAR;
    current(e) = v;
    if (dm_blob_make_chunk(occurrence) != 0)
        return DM_BIND_VAR;
    v->current = occurrence;
    forget_transfer(v);
    *value = v;
    return 0;
}

// Services of engine libraries, on the current engine's current blob variable.

int dm_blob_call_filter(int code)
{
    DmEngine *e = dm_current_engine();
    return e ? call_filter(current(e), code) : -1;
}

int dm_blob_make_chunk(int occurrence)
{
    DmEngine *e = dm_current_engine();
    DmBlobVar *v = e ? current(e) : nullptr;
    if (!v || occurrence < 1 || occurrence > v->occurrences)
        return DM_BAD_ARGS;
    DmBlobChunk *&chunk = v->chunks[static_cast<size_t>(occurrence - 1)];
    if (chunk)
        return 0;
    auto *made = static_cast<DmBlobChunk *>(std::calloc(1, sizeof(DmBlobChunk)));
    // At least one byte is asked for, so a null result can only mean that memory ran out.
    char *buffer = static_cast<char *>(std::calloc(1, static_cast<size_t>(e->blob_width > 0 ? e->blob_width : 1)));
    if (!made || !buffer) {
        std::free(made);
        std::free(buffer);
        return SM_MALLOC;
    }
    made->buffer = buffer;
    chunk = made;
    // The occurrence is switched only for the notices; selecting it for good is left to the
    // caller, as dm_blob_ready does.
    int previous = v->current;
    v->current = occurrence;
    int status = dm_callsup(DM_REQ_BLOB_CHUNK);
    if (status == 0)
        call_filter(v, 11);
    v->current = previous;
    return status;
}

// Operation 2 stores the pointer and other values only read it. The memory behind it is neither
// copied nor owned here.
void *dm_blob_data_pointer(int operation, void *pointer)
{
    DmEngine *e = dm_current_engine();
    DmBlobVar *v = e ? current(e) : nullptr;
    if (!v || v->current == 0)
        return nullptr;
    if (operation == 2)
        v->data = pointer;
    return v->data;
}

int dm_blob_data_length(int operation, int length)
{
    DmEngine *e = dm_current_engine();
    DmBlobVar *v = e ? current(e) : nullptr;
    if (!v || v->current == 0)
        return 0;
    if (operation == 2)
        v->data_length = length;
    return v->data_length;
}

void *dm_blob_current(void)
{
    DmEngine *e = dm_current_engine();
    return e ? e->cur_blob : nullptr;
}

DmBlobChunk *dm_blob_current_chunk(void)
{
    DmEngine *e = dm_current_engine();
    DmBlobVar *v = e ? current(e) : nullptr;
    if (!v || v->current < 1)
        return nullptr;
    return v->chunks[static_cast<size_t>(v->current - 1)];
}

int dm_blob_select(int operation, char *name)
{
    DmEngine *e = dm_current_engine();
    if (!e)
        return 0;
    if (operation == 1) {
        DmBlobVar *v = current(e);
        // The caller's buffer needs DM_NAME_MAX + 1 bytes: the longest name dm_blob_declare
        // accepts and its terminator.
        if (name)
            std::strcpy(name, v ? v->name.c_str() : "");
        return v ? static_cast<int>(v->name.size()) : 0;
    }
    if (operation == 2) {
        if (!name || !*name) {
            current(e) = nullptr;
            return 0;
        }
        DmBlobVar *v = find(e, name);
        if (!v)
            return -1;
        // Choosing the variable that is already current leaves a running transfer alone. For
        // another one the state is dropped, and an occurrence whose chunk is gone is deselected.
        if (v != current(e)) {
            forget_transfer(v);
            if (v->current > 0 && !v->chunks[static_cast<size_t>(v->current - 1)])
                v->current = 0;
            current(e) = v;
        }
    }
    DmBlobVar *v = current(e);
    return v ? static_cast<int>(v->name.size()) : 0;
}

int dm_blob_occurrence(int operation, int occurrence)
{
    DmEngine *e = dm_current_engine();
    DmBlobVar *v = e ? current(e) : nullptr;
    if (!v)
        return 0;
    // An occurrence out of range or without a chunk is ignored, so a caller learns of it only by
    // comparing the result with what it asked for.
    if (operation == 2 && occurrence >= 1 && occurrence <= v->occurrences &&
        v->chunks[static_cast<size_t>(occurrence - 1)] && occurrence != v->current) {
        v->current = occurrence;
        forget_transfer(v);
    }
    return v->current;
}
