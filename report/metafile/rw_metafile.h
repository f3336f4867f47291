// report/metafile/ owns the report writer's page metafile (".rwm"): its format byte for byte
// (below), the "rwmetafile" driver that writes it (rw_mtf_writer.cpp, its records in
// rw_mtf_records.cpp), and the reader that indexes a file's pages, decodes its records back into
// items and plays pages to a callback (the viewer) or to any output device (rw_mtf_reader.cpp,
// rw_mtf_play.cpp).
//
// Format. Numbers are little-endian; 16-bit numbers are signed when read back. Bytes 0-3 are
// "RW" 0x06 0x03; records follow, each {type16, length16, payload}; a payload never passes
// 32,767 bytes (the writer cuts text and drops web entries to keep it there, since a longer
// length reads back negative). Image records may be followed by a picture's data block, and
// embedded files by their bytes; neither counts in the length.
//   100 header: the title and its NUL, once, before the first page
//   1 page (36): next page's offset (patched when the page ends; 0 on the last), unit flags16,
//     orientation16, paper width, paper height, left, right, top, bottom (32 each), column
//     width16, line height16
//   2 end of page, 4 end of line (no payload)
//   3 text: item header, n16, text, m16, font, style32, size16
//   6 line: item header, kind16, second16
//   7 image: item header, n16, name, data offset32; a new name's block follows the record:
//     bytes per row16, width16, rows16, palette entries16, bits per pixel16, palette (entries x
//     {r, g, b, 0}), rows top first. A name already written points back at its block.
//   8 embedded file: item header, n16, name, count32, then the file's bytes
//   9 web data of the page or item record just before it: entries {code16, length16, text}
// Item header (28): vertical position32, column unit16, line unit16, alignment offset16,
// alignment16, x, y, width, height (32 each).
//
// The reader trusts nothing: lengths are checked, the page chain must rise strictly inside the
// file (a damaged chain ends the index there), and a picture whose numbers do not describe a
// picture inside the file is left out of its item.
#pragma once

#include <cstdint>

#include "report/drivers/rw_driver.h"
#include "vnt/sm_kfile.h"

enum RwmRecord : int {
    RWM_PAGE = 1,
    RWM_END_PAGE = 2,
    RWM_TEXT = 3,
    RWM_END_LINE = 4,
    RWM_LINE = 6,
    RWM_IMAGE = 7,
    RWM_FILE = 8,
    RWM_WEBDATA = 9,
    RWM_HEADER = 100,
};

constexpr unsigned char kRwmMagic[4] = {'R', 'W', 0x06, 0x03};
constexpr int kRwmPayloadMax = 32767;
constexpr int kRwmPageSize = 36;
constexpr int kRwmItemHeader = 28;
// The most cells or lines a page read back spans, and the farthest an item lies: a 16-bit
// count, as the format's own cell sizes are.
constexpr int kMaxCells = 32767;

// Writer ---------------------------------------------------------------------------------------------

struct RwmImageEntry {
    char *name;
    long offset;
};

// The driver's private state. A device opened from another that writes a metafile continues
// that file: its state points at the other (owner), which holds the stream, the page chain and
// the image table both share.
struct RwmWriter {
    KFILE *stream;
    long next_word; // offset of the current page's next-page word, 0 before the first page
    int mode;       // 0 a named output file, 1 a temporary file for the live viewer
    char *temp_name;
    RwmImageEntry *images; // sorted by name, byte-wise
    int image_count;
    int image_capacity;
    RwmWriter *owner; // the state of the device this one continues, or null
    int titled;       // the header record is written
    int paged;        // a page was begun
    int cut_warned;   // a payload was cut (warned once)
    int failed;       // the record being written failed: its later writes are skipped
    int viewed;       // mode 1: the viewer follows the file and owns it
};

// The offset of a name's data block, or -1 when the name has none yet.
long rw_mtf_image_offset(const RwmWriter *writer, const char *name);
// Keeps a name's offset in the sorted table: 0, or -1 when memory runs out.
int rw_mtf_image_remember(RwmWriter *writer, const char *name, long offset);

// The records (rw_mtf_records.cpp): each answers 0, or 1 when a write failed.
int rw_mtf_write_header(RwmWriter *writer, const char *title);
int rw_mtf_write_page(RwmWriter *writer, const RwLayout *layout);
int rw_mtf_write_empty(RwmWriter *writer, int type);
int rw_mtf_write_item(RwmWriter *writer, const RwItem *item, int position);
int rw_mtf_write_webdata(RwmWriter *writer, const RwWebData *webdata);
// Patches the current page's next-page word with the end of the file.
int rw_mtf_patch_next(RwmWriter *writer);

// Reader -----------------------------------------------------------------------------------------------

// One record read: its type and payload, and a read position inside the payload.
struct RwmReader {
    KFILE *stream;
    long size; // the file's size
    int type;
    int length;
    unsigned char *payload; // owned (null for an empty payload)
    int at;
    int error; // a damaged record (a negative length) or a failed read
};

// A page of the index (and what a page record decodes to: then offset is the next page's).
struct RwmPage {
    long offset;
    RwLayout layout;
};

// What an item record decodes to: the vertical position it was written at and the item.
struct RwmItem {
    std::int32_t position;
    RwItem item;
};

struct RwmView {
    char name[256];
    KFILE *stream;
    long size;
    char *title; // null when the file has no header
    RwmPage *pages;
    int count;
    int current; // 1-based, 0 without pages
};

// Reads the next record: its type (0 when nothing could be read or the record is damaged).
int rw_mtf_read_record(RwmReader *reader);
void rw_mtf_reader_clear(RwmReader *reader);
// The payload's numbers (0 past its end) and a string of at most n bytes (at most what is left),
// as a new terminated text; the bytes copied in *copied.
int rw_mtf_get16(RwmReader *reader);
std::int32_t rw_mtf_get32(RwmReader *reader);
char *rw_mtf_get_string(RwmReader *reader, int n, int *copied);
// Decodes the record just read: an RwmPage for a page, an RwmItem for an item, else null. Web
// data in a following type-9 record is read and attached.
void *rw_mtf_decode(int type, RwmReader *reader);
void rw_mtf_free_decoded(int type, void *block);

// A view of a metafile: null for an empty name, a file that cannot be read or is no metafile.
RwmView *rw_mtf_open_view(const char *name);
// The same over an open file object (the view then owns it).
RwmView *rw_mtf_open_view_file(KFILE *file, const char *name);
// Indexes the pages: 0, or -1 (no magic, a read error while indexing).
int rw_mtf_scan(RwmView *view);
// Reopens the file by its name and indexes it again (a file that grows while a report runs).
int rw_mtf_rescan(RwmView *view);
void rw_mtf_close_view(RwmView *view);
// Goes to a page: mode 1 from the end (count - n), 2 relative, else absolute; nothing for a page
// outside 1..count or the current one. The stream's error state.
int rw_mtf_goto_page(RwmView *view, int mode, int n);
// 0 page count, 1 current page, 2 orientation, 3 effective width, 4 effective height, 5 left
// margin, 6 top margin, 7 column width (144 when unset), 8 line height (240 when unset); 0 for
// anything else and for a view without pages.
int rw_mtf_page_info(const RwmView *view, int item);
// 100 the current page's RwLayout, 101 the title; else null.
const void *rw_mtf_page_data(const RwmView *view, int what);

// Called for each record played: its type, its decoded block (or null) and the context; a
// non-zero answer stops after that record.
using RwmPlayFn = int (*)(int type, void *block, void *context);
// Plays the current page from its page record to its end of page: non-zero when the stream
// failed or ended before the page did, or the page does not start with a page record.
int rw_mtf_play_page(RwmView *view, RwmPlayFn callback, void *context);
// Plays records from the stream's position on (ends of pages left out) until the callback
// stops it or the file ends; the stream's error state.
int rw_mtf_play_on(RwmView *view, RwmPlayFn callback, void *context);
// Plays pages first..last (clamped to the file) to a device, each page ejected after it; 0, or
// non-zero at the first failure (the run's status is then cleared).
int rw_mtf_play_to_device(RwHandle device, RwmView *view, int first, int last);
