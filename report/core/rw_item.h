// The printable item every output driver receives, with its content records: a text with its
// font, a line or box piece, an image, or a file of bytes (rw_item.cpp makes and frees them).
// Only the report writer reads these records in memory, so they hold pointers whole; the
// stored forms (metafiles) keep their own layouts.
#pragma once

#include <cstdint>

#include "report/core/rw_core.h"

struct SmScreen;

enum RwItemFlags : int {
    RW_ITEM_WHILE_HEADER = 0x1, // drawn only while the device's header counter is nonzero
    RW_ITEM_SUPPRESSED = 0x2,
    RW_ITEM_HEADER_DOWN = 0x8,
    RW_ITEM_SKIP_LINE = 0x10,
    RW_ITEM_LINE = 0x20,  // content RwLineContent
    RW_ITEM_TEXT = 0x40,  // content RwTextContent
    RW_ITEM_IMAGE = 0x80, // content RwImageContent
    RW_ITEM_FILE = 0x100, // content RwFileContent
};

struct RwItem {
    int flags;
    int alignment;    // 1 left, 2 right (flowing), 3 centred, 4 right; else at its column
    int column;       // whole character cells
    int align_offset; // character cells the alignment skipped
    int width_cells;
    int length;      // characters of a text; the width in cells for other items
    int column_unit; // twips per character cell
    int line_unit;   // twips per line
    int x, y, width, height; // hundredths of a cell across, of a line down
    void *content;
    RwWebData *webdata;
    RwItem *next;
    RwItem *previous;
};

// Style flags of a text: bits 0-1 weight (1 bold), 2-3 slant (1 italic), 4-5 underline.
enum : std::uint32_t {
    RW_STYLE_QUEUED = 1u << 30, // a copy the text-run queue keeps for spacing
    RW_STYLE_HIDDEN = 1u << 31, // placed, never printed
};
struct RwTextContent {
    char *text; // the item's length gives its characters
    char *font_name;
    std::uint32_t style;
    int size; // twentieths of a point
};

struct RwLineContent {
    int kind; // line kinds 3 to 11
    int style;
};

struct RwImage {
    int bytes_per_row;
    int rows;
    int width;
    int palette_entries;
    int bits_per_pixel;
    unsigned char *palette; // four bytes an entry, RGB first
    unsigned char *pixels;
    int flags; // bits 0 and 1: the pixels are a platform bitmap
};

struct RwImageContent {
    char *name;
    RwImage *image;
    SmScreen *screen; // the report screen whose picture cache holds it
    int flags;        // nonzero: the image is shared and not freed with the item
};

struct RwFileContent {
    char *name; // a temporary file holding the bytes
    long bytes;
};

// A zero-filled item, or null.
RwItem *rw_item_new();
// Frees the item with its web data and content (null allowed).
void rw_item_free(RwItem *item);
