// Web data: what a page or a report object carries into the HTML driver and the page metafile.
// Keyed strings hold a property code and an owned text in one cell, plain strings a pointer to
// an owned text. The byte form is a run of entries {key, length, text}, both numbers 16-bit
// little-endian, keyed entries first; the reader takes whole entries only, so a cut payload
// loses its last entry and is never read past.
#include "report/core/rw_core.h"

#include <cstring>

#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_memory.h"

namespace {

constexpr int kScriptKey = 'B';
constexpr int kScriptSubkey = 32;

RwWebKeyed keyed_of(const RwCellStack *cell)
{
    RwWebKeyed keyed{};
    if (cell && cell->length == static_cast<int>(sizeof keyed))
        std::memcpy(&keyed, cell->bytes, sizeof keyed);
    return keyed;
}

// The stack with a new owned copy of text on top; the stack unchanged when memory runs out.
RwCellStack *push_text(RwCellStack *stack, const char *text, long length)
{
    char *copy = rw_strndup(text, length);
    if (!copy)
        return stack;
    RwCellStack *pushed = rw_cell_push_ptr(stack, copy);
    if (pushed == stack)
        sm_ffree(copy);
    return pushed;
}

void free_plain(RwCellStack *stack)
{
    for (RwCellStack *cell = stack; cell; cell = cell->next)
        sm_ffree(rw_cell_ptr(cell));
    rw_cell_free(stack);
}

void free_keyed(RwCellStack *stack)
{
    for (RwCellStack *cell = stack; cell; cell = cell->next)
        sm_ffree(keyed_of(cell).text);
    rw_cell_free(stack);
}

long write_entry(KFILE *stream, int key, const char *text)
{
    const std::size_t full = text ? std::strlen(text) : 0;
    const int length = static_cast<int>(full > static_cast<std::size_t>(kRwWebTextMax) ? kRwWebTextMax : full);
    const unsigned char head[4] = {static_cast<unsigned char>(key & 0xff), static_cast<unsigned char>((key >> 8) & 0xff),
                                   static_cast<unsigned char>(length & 0xff),
                                   static_cast<unsigned char>((length >> 8) & 0xff)};
    long written = kw_write(stream, head, 4);
    if (length > 0)
        written += kw_write(stream, text, length);
    return written;
}

} // namespace

const char *rw_webdata_find(const RwWebData *webdata, int code)
{
    if (!webdata)
        return nullptr;
    for (const RwCellStack *cell = webdata->keyed; cell; cell = cell->next) {
        RwWebKeyed keyed = keyed_of(cell);
        if (keyed.code == code)
            return keyed.text;
    }
    return nullptr;
}

const char *rw_webdata_lookup(std::intptr_t webdata, int code)
{
    return rw_webdata_find(reinterpret_cast<const RwWebData *>(webdata), code);
}

RwCellStack *rw_webdata_strings(const RwWebData *webdata) { return webdata ? webdata->plain : nullptr; }

int rw_webdata_set(RwWebData *webdata, int code, const char *text)
{
    if (!webdata)
        return -1;
    char *copy = rw_strndup(text ? text : "", -1);
    if (!copy)
        return -1;
    for (RwCellStack *cell = webdata->keyed; cell; cell = cell->next) {
        RwWebKeyed keyed = keyed_of(cell);
        if (keyed.code == code) {
            sm_ffree(keyed.text);
            keyed.text = copy;
            std::memcpy(cell->bytes, &keyed, sizeof keyed);
            return 0;
        }
    }
    RwWebKeyed keyed{code, copy};
    RwCellStack *pushed = rw_cell_push(webdata->keyed, &keyed, static_cast<int>(sizeof keyed));
    if (pushed == webdata->keyed) {
        sm_ffree(copy);
        return -1;
    }
    webdata->keyed = pushed;
    return 0;
}

int rw_webdata_add_plain(RwWebData *webdata, const char *text)
{
    if (!webdata)
        return -1;
    // Plain strings keep their order: the new one goes at the end.
    webdata->plain = rw_cell_reverse(webdata->plain);
    RwCellStack *pushed = push_text(webdata->plain, text ? text : "", -1);
    const bool added = pushed != webdata->plain;
    webdata->plain = rw_cell_reverse(pushed);
    return added ? 0 : -1;
}

RwCellStack *rw_webdata_from_edits(void *object)
{
    if (!object)
        return nullptr;
    const unsigned char *record = edit_run_find_raw(edit_list_data(obj_chain(object)), kScriptKey, kScriptSubkey);
    RwCellStack *stack = nullptr;
    // A run of records of the key and subkey: each record's data (its length less the three
    // head bytes) is one line of the script.
    while (record && record[0] >= 3 && record[1] == kScriptKey && record[2] == kScriptSubkey) {
        stack = push_text(stack, reinterpret_cast<const char *>(record + 3), record[0] - 3);
        record += record[0];
    }
    return rw_cell_reverse(stack);
}

long rw_webdata_write(KFILE *stream, const RwWebData *webdata)
{
    if (!webdata || !stream)
        return 0;
    long written = 0;
    // The keyed list is a stack: written from its bottom, so that a record read back and
    // written again keeps its order.
    RwCellStack *keyed = rw_cell_reverse(const_cast<RwWebData *>(webdata)->keyed);
    for (RwCellStack *cell = keyed; cell; cell = cell->next) {
        RwWebKeyed entry = keyed_of(cell);
        written += write_entry(stream, entry.code & 0xffff, entry.text);
    }
    const_cast<RwWebData *>(webdata)->keyed = rw_cell_reverse(keyed);
    for (RwCellStack *cell = webdata->plain; cell; cell = cell->next)
        written += write_entry(stream, kRwWebPlainKey, static_cast<const char *>(rw_cell_ptr(cell)));
    return written;
}

RwWebData *rw_webdata_read(KFILE *source)
{
    auto *webdata = static_cast<RwWebData *>(sm_zalloc(sizeof(RwWebData)));
    if (!webdata || !source)
        return webdata;
    RwCellStack *plain = nullptr;
    RwCellStack *keyed = nullptr;
    char *text = static_cast<char *>(sm_fmalloc(0x10000));
    if (!text) {
        sm_ffree(webdata);
        return nullptr;
    }
    for (;;) {
        unsigned char head[4];
        if (kw_read(source, head, 4) != 4)
            break;
        const int key = head[0] | (head[1] << 8);
        const long length = head[2] | (head[3] << 8);
        if (length > 0 && kw_read(source, text, length) != length)
            break;
        text[length] = '\0';
        if (key == kRwWebPlainKey) {
            plain = push_text(plain, text, length);
        } else {
            char *copy = rw_strndup(text, length);
            RwWebKeyed entry{key, copy};
            RwCellStack *pushed = copy ? rw_cell_push(keyed, &entry, static_cast<int>(sizeof entry)) : keyed;
            if (pushed == keyed)
                sm_ffree(copy);
            keyed = pushed;
        }
    }
    sm_ffree(text);
    webdata->plain = rw_cell_reverse(plain);
    webdata->keyed = keyed;
    return webdata;
}

void rw_webdata_free(RwWebData *webdata)
{
    if (!webdata)
        return;
    free_plain(webdata->plain);
    free_keyed(webdata->keyed);
    sm_ffree(webdata);
}
