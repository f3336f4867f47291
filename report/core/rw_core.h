// report/core/ owns what every other room of the report writer stands on: the typed handles of
// the records the writer keeps between calls (rw_handles.cpp), its allocation and text helpers
// (rw_text.cpp), the byte-cell stack it builds its short lists with (rw_cells.cpp), and the web
// data of pages and report objects with its byte form (rw_webdata.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

struct KFILE;

// Handles --------------------------------------------------------------------------------------

// A record kept between calls is reached through a handle, never a pointer: the kind in the top
// 8 bits, the position in the kind's list in the low 24 bits. 0 is no handle.
using RwHandle = std::uint32_t;

enum RwHandleKind : int {
    RW_HANDLE_REPORT = 1,   // an open report
    RW_HANDLE_DEVICE = 2,   // an output device
    RW_HANDLE_RUN = 3,      // the run record of one report invocation
    RW_HANDLE_ITERATOR = 4, // a detail iterator
    RW_HANDLE_SESSION = 5,  // an output session
    RW_HANDLE_ESCAPES = 6,  // a printer escape table and its named fonts
    RW_HANDLE_BUFFER = 7,   // a line buffer
    RW_HANDLE_BREAK = 8,    // a break context
    RW_HANDLE_KINDS = 8,
};

// A new zero-filled record of size bytes in the first free position of the kind's list; 0 when
// the kind is unknown, size is not positive or memory runs out.
RwHandle rw_handle_alloc(int kind, long size);
// The record, or null for a handle of another kind, a position beyond the list or a free slot.
void *rw_handle_get(int kind, RwHandle handle);
// A new handle of the same kind whose record is a byte copy of the handle's; 0 on failure.
RwHandle rw_handle_dup(int kind, RwHandle handle);
// Frees the record and the position; values below 0x1000000 (no kind) are ignored. Free
// positions at the end of the list go, so the list stays as long as its last record.
void rw_handle_free(RwHandle handle);
// The current report pointer kept beside the lists: answers the previous one and stores the new
// one when replace is non-zero.
void *rw_current_report(void *report, int replace);
// The number of positions the kind's list holds (in use or free); for tests.
int rw_handle_list_length(int kind);
// Frees every record of every kind (shut-down, tests).
void rw_handles_reset();

// Memory and texts -----------------------------------------------------------------------------

// A zero-filled block; null for a size that is not positive, and, with the message
// "Insufficient memory available." reported, when memory runs out.
void *rw_alloc(long size);
void rw_free(void *block);
// A new string of the first n characters of text (all of it when n is negative), always
// terminated; never reads past text's terminator. Null for a null text or out of memory.
char *rw_strndup(const char *text, long n);
// The first ch of text outside quoted stretches, or the terminator. A quote (' or ") opens a
// stretch when none is open and only the same quote closes it; a backslash skips the character
// after it, inside or outside quotes (but never the terminator).
const char *rw_scan_unquoted(const char *text, int ch);

// Cell stacks ----------------------------------------------------------------------------------

// A stack of cells, each a private copy of some bytes; handed around as its top cell, the empty
// stack being null. Lists are built by pushing and reversing once, so that a walk yields the
// order of insertion. Cells that hold a pointer hold it whole (sizeof(void *) bytes).
struct RwCellStack {
    int length;
    void *bytes;
    RwCellStack *next;
};

// A cell with a copy of n bytes on top; the stack unchanged when bytes is null, n is negative
// or memory runs out.
RwCellStack *rw_cell_push(RwCellStack *stack, const void *bytes, int n);
// Copies the top cell's bytes to out when out is given and capacity holds them, frees the top
// cell and answers the next one (null for a null stack).
RwCellStack *rw_cell_pop(RwCellStack *stack, void *out, int capacity);
// Copies like rw_cell_pop but leaves the cell: answers the next cell, so repeated calls walk it.
RwCellStack *rw_cell_next(RwCellStack *stack, void *out, int capacity);
// The same cells in reverse order; answers the new top.
RwCellStack *rw_cell_reverse(RwCellStack *stack);
// Pointer and integer cells.
RwCellStack *rw_cell_push_ptr(RwCellStack *stack, const void *pointer);
RwCellStack *rw_cell_push_int(RwCellStack *stack, std::int32_t value);
// The pointer a cell holds (null for a cell of another size).
void *rw_cell_ptr(const RwCellStack *cell);
int rw_cell_count(const RwCellStack *stack);
// Pops every cell.
void rw_cell_free(RwCellStack *stack);

// Web data -------------------------------------------------------------------------------------

// Keyed strings of a report object or page: a property code and an owned text.
struct RwWebKeyed {
    std::int32_t code;
    char *text;
};

// The web data of a page or report object: plain strings (pointer cells, owned texts) and keyed
// strings (RwWebKeyed cells, codes unique in one record).
struct RwWebData {
    RwCellStack *plain;
    RwCellStack *keyed;
};

// The key of a plain string in the byte form.
constexpr int kRwWebPlainKey = 9236;
// The longest text one entry of the byte form carries; longer texts are cut to it.
constexpr int kRwWebTextMax = 32767;

// The text stored under code, or null.
const char *rw_webdata_find(const RwWebData *webdata, int code);
// The same for callers that keep the record in an integer.
const char *rw_webdata_lookup(std::intptr_t webdata, int code);
// The plain strings (null for a null record).
RwCellStack *rw_webdata_strings(const RwWebData *webdata);
// Adds a keyed text (replacing the text of a code already there) or a plain string; 0, or -1
// when memory runs out (the record is unchanged).
int rw_webdata_set(RwWebData *webdata, int code, const char *text);
int rw_webdata_add_plain(RwWebData *webdata, const char *text);
// The script lines of an object's edit records (key 'B', subkey 32) as plain strings in record
// order; null when the object has none.
RwCellStack *rw_webdata_from_edits(void *object);
// Writes the byte form (keyed entries first, then the plain strings, each {key, length, text}
// with little-endian 16-bit numbers); the bytes written. A null record writes nothing.
long rw_webdata_write(KFILE *stream, const RwWebData *webdata);
// A new record from the bytes left in a source: whole entries only, nothing read past the
// source's end; null when memory runs out.
RwWebData *rw_webdata_read(KFILE *source);
// Frees both lists, every text and the record.
void rw_webdata_free(RwWebData *webdata);
