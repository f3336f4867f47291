// report/drivers/ owns the output-driver contract: the records every driver is handed (the page
// layout block, the printable item and its contents, pictures, the driver settings record), the
// operation codes of a driver's entry function, the registry that finds a driver by name
// (rw_registry.cpp), the driver settings calls (rw_settings.cpp), the built-in "text" driver
// for line printers and text files (rw_text_driver.cpp, its writing in rw_text_write.cpp), and
// the "postscript" driver (rw_ps_driver.cpp, its procedures and pictures in rw_ps_write.cpp), and
// the "html" driver (rw_html_driver.cpp, its markup in rw_html_write.cpp).
//
// The records are plain structs with pointer-sized fields where they hold pointers: only this
// runtime reads them in memory. What goes into files (the page metafile) keeps its own exact
// byte layout, written field by field (report/metafile/).
#pragma once

#include <cstdint>
#include <cstdio>

#include "report/core/rw_core.h"

// Page layout ------------------------------------------------------------------------------------

// Unit codes of a length that is not resolved yet, two bits each in RwLayout::unit_flags.
enum : int {
    RW_UNIT_TWIPS = 0,  // 1/1440 inch
    RW_UNIT_CELLS = 1,  // thousandths of a character cell (columns across, lines down)
    RW_UNIT_INCHES = 2, // thousandths of an inch
    RW_UNIT_MM = 3,     // thousandths of a millimetre
};
// The shift of each length's unit code inside RwLayout::unit_flags.
enum : int {
    RW_UNITS_WIDTH = 0,
    RW_UNITS_HEIGHT = 2,
    RW_UNITS_LEFT = 4,
    RW_UNITS_RIGHT = 6,
    RW_UNITS_TOP = 8,
    RW_UNITS_BOTTOM = 10,
};
constexpr int kRwUnset = -1;

struct RwDriverSettings;

// The page layout a device, an output page or a metafile page carries. Lengths are signed and
// -1 when not set; once resolved every length is in twips and unit_flags is 0.
struct RwLayout {
    std::int32_t unit_flags;
    std::int32_t orientation; // 1 landscape, 0 portrait, -1 not set
    std::int32_t paper_width;
    std::int32_t paper_height;
    std::int32_t left;
    std::int32_t right;
    std::int32_t top;
    std::int32_t bottom;
    std::int32_t column_width; // twips per character cell
    std::int32_t line_height;  // twips per line
    RwDriverSettings *settings; // owned by the block; cleared in a block copied from
    RwWebData *webdata;         // web data of the page (not owned by the block)
};

// The effective page: a landscape page (orientation 1) swaps paper width and height. Every
// driver uses this rule.
inline int rw_layout_page_width(const RwLayout *layout)
{
    return layout->orientation == 1 ? layout->paper_height : layout->paper_width;
}
inline int rw_layout_page_height(const RwLayout *layout)
{
    return layout->orientation == 1 ? layout->paper_width : layout->paper_height;
}

// Items ------------------------------------------------------------------------------------------

// Item flags.
enum : std::int32_t {
    RW_ITEM_IN_HEADER = 0x1,     // drawn only while the device's header counter is not 0
    RW_ITEM_SUPPRESSED = 0x2,    // never drawn
    RW_ITEM_MARKER = 0x4,        // the marker item a buffered line starts with
    RW_ITEM_HEADER_DONE = 0x8,   // takes one from the header counter
    RW_ITEM_RUNNING_LINE = 0x10, // on a line's first item: the line is skipped while the counter is above 1
    RW_ITEM_LINE = 0x20,         // content RwLineContent
    RW_ITEM_TEXT = 0x40,         // content RwTextContent
    RW_ITEM_IMAGE = 0x80,        // content RwImageContent
    RW_ITEM_FILE = 0x100,        // content RwFileContent
    RW_ITEM_CONTENT_KINDS = RW_ITEM_LINE | RW_ITEM_TEXT | RW_ITEM_IMAGE | RW_ITEM_FILE,
};

// Alignments; any other value places the item at its column.
enum : std::int32_t {
    RW_ALIGN_LEFT = 1,
    RW_ALIGN_FLOW_RIGHT = 2,
    RW_ALIGN_CENTRE = 3,
    RW_ALIGN_RIGHT = 4,
};

// One printable thing on a line. x and width are hundredths of a character cell, y and height
// hundredths of a line (y's whole part the line, the rest the offset inside it).
struct RwItem {
    std::int32_t flags;
    std::int32_t alignment;
    std::int32_t column;      // whole cells, x / 100
    std::int32_t offset;      // alignment offset in cells, worked out by the line output
    std::int32_t cells;       // width in whole cells, width / 100 (at least 1 for lines)
    std::int32_t length;      // characters of a text item; the width in cells for others
    std::int32_t column_unit; // twips per cell for this item
    std::int32_t line_unit;   // twips per line for this item
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
    void *content;      // the record the content flag names; owned by the item
    RwWebData *webdata; // owned by the item
    RwItem *next;
    RwItem *prev;
};

// Style flags of a text.
enum : std::uint32_t {
    RW_STYLE_WEIGHT = 0x3, // 1 bold
    RW_STYLE_SLANT = 0xc,  // 1 italic (value 4)
    RW_STYLE_UNDERLINE = 0x30, // 1 underlined (value 16)
    RW_STYLE_BOLD = 0x1,
    RW_STYLE_ITALIC = 0x4,
    RW_STYLE_UNDERLINED = 0x10,
    RW_STYLE_QUEUED = 0x40000000u, // a copy the text-run queue keeps for spacing only
    RW_STYLE_HIDDEN = 0x80000000u, // positioned, never printed
};

struct RwTextContent {
    char *text;          // the item's length gives its characters; need not be terminated there
    char *font;          // may be null
    std::uint32_t style;
    std::int32_t size;   // twips of a point (twentieths): 240 is 12 pt
};

// Line kinds 3-11 (the segments of each in report/geometry/rw_geometry.h).
struct RwLineContent {
    std::int32_t kind;
    std::int32_t second; // stored and reproduced with the kind (a 16-bit number in metafiles)
};

// A picture's pixels: rows of bytes_per_row bytes, top row first; with a palette each pixel is
// an index read most significant bits first, without one three bytes red, green, blue.
struct RwImage {
    std::int32_t bytes_per_row;
    std::int32_t rows;
    std::int32_t width;
    std::int32_t palette_entries;
    std::int32_t bits_per_pixel; // 1, 4, 8 or 24
    unsigned char *palette;      // four bytes an entry, red, green, blue first
    unsigned char *pixels;       // or the platform bitmap while a flag bit is set
    std::int32_t flags;
};
// Both bits are set while the pixels are a platform bitmap that only the window layer's
// callback reads and writes; code tests either.
constexpr std::int32_t RW_IMAGE_PLATFORM = 0x3;

struct RwImageContent {
    char *name;     // also the key under which a metafile keeps the pixels once
    RwImage *image; // may be null
    void *screen;   // the report screen whose picture cache holds the image
    // Non-zero: the image belongs to a picture cache and is shared; freeing the item detaches it.
    std::int32_t flags;
};

// What the window layer's callback writes a platform bitmap's palette and rows to, or reads
// them from (the metafile's picture blocks).
struct RwImageStream {
    KFILE *stream;
    RwImageContent *content;
};

// What the window layer's callback writes a platform bitmap to as a BMP file.
struct RwImageFile {
    const char *file_name;
    RwImageContent *content;
};

// What the window layer's callback writes a platform bitmap's grey samples to (PostScript).
struct RwImageGrey {
    std::FILE *stream;
    const RwImage *image;
};

// A picture object and its content, as the picture loader hands it to be loaded as a platform
// bitmap.
struct RwImagePicture {
    void *object;
    RwImageContent *content;
};

// A text measured on the display with a font of the runtime's font list (twips out).
struct RwTextExtent {
    const char *text; // need not be terminated
    std::int32_t length;
    std::int32_t width;
    std::int32_t height;
};

// The printer chosen in the print dialog, kept by the viewer between runs: the dialog's
// device-names and device-mode blocks (Windows global memory handles).
struct RwPrinterSettings {
    void *device_names;
    void *device_mode;
};

// Flags of a printer request.
enum : std::int32_t {
    RW_PRINT_DIALOG = 0x1,
    RW_PRINT_SETUP = 0x2,
    RW_PRINT_RELEASE = 0x4,
    RW_PRINT_ALL_PAGES = 0x8,
    RW_PRINT_DEFAULT = 0x10,
    RW_PRINT_TO_FILE = 0x20,
};
// What the printer dialog is asked and answers; zeroed by the caller.
struct RwPrinterRequest {
    std::int32_t flags;
    char *driver_name; // out: a copy of "windows" with RW_PRINT_DEFAULT; the caller frees it
    std::int32_t from_page;
    std::int32_t to_page;
    std::int32_t page_count;
    std::int32_t orientation; // 0 portrait, 1 landscape
    char paper[64];           // a page size text
    RwPrinterSettings *saved; // kept by the caller between calls
};

struct RwFileContent {
    char *name; // a temporary file holding the item's bytes
    long count; // its byte count (filled when read back from a metafile)
};

// Drivers ----------------------------------------------------------------------------------------

enum RwDriverOp : int {
    RW_OP_OPEN = 1,         // RwDriverSlot
    RW_OP_CLOSE = 2,        // RwDriverSlot
    RW_OP_END_LINE = 3,     // RwLayout
    RW_OP_END_PAGE = 4,     // RwLayout
    RW_OP_BEGIN_PAGE = 5,   // RwLayout
    RW_OP_DRAW = 6,         // RwItem
    RW_OP_SET_FONT = 7,     // RwItem with an RwTextContent
    RW_OP_SETTINGS_NEW = 8, // RwSettingsRequest
    RW_OP_SETTINGS_SET = 9, // RwSettingsItem
    RW_OP_SETTINGS_FREE = 10, // RwSettingsRequest
    RW_OP_QUERY_LAYOUT = 11,  // non-zero: the report runs in layout mode 1
    RW_OP_QUERY_READ_4096 = 12, // non-zero: reports open with the screen-reading flag 4096
    RW_OP_QUERY_READ_8192 = 13, // non-zero: reports open with the screen-reading flag 8192
};

// A driver's entry function: the device (0 for the settings operations), the operation and its
// record.
using RwDriverFn = int (*)(RwHandle device, int op, void *record);

// The driver's own part of a device, handed to operations 1 and 2.
struct RwDriverSlot {
    void *state;      // the driver's private state, from operation 1 to operation 2
    void *attachment; // placed by whoever created the device (a printer context)
    RwLayout layout;  // the device's layout
};

// What operation 8 makes: the record's size in bytes (the whole struct of the driver), the
// driver's name (an owned copy), then the driver's own fields.
struct RwDriverSettings {
    std::int32_t size;
    char *name;
};

// The records of operations 8 and 10 (the settings record is made into / taken from it) and of
// operation 9.
struct RwSettingsRequest {
    RwDriverSettings *settings;
};
struct RwSettingsItem {
    RwDriverSettings *settings;
    std::int32_t item;
    std::int32_t value;
};

// The text driver's settings (size 16 in the 32-bit form: four words).
struct RwTextSettings {
    RwDriverSettings head;
    std::int32_t fixed_length; // item 1: 1 pads lines to the right margin; -1 unset
    std::int32_t feed_lines;   // item 0: -1 ends pages with a form feed
};
enum : int {
    RW_TEXT_FEED_LINES = 0,
    RW_TEXT_FIXED_LENGTH = 1,
};

// Registry ---------------------------------------------------------------------------------------

constexpr int kRwDriverNameMax = 32;

struct RwDriverEntry {
    RwDriverFn entry;
    RwDriverEntry *next;
    char name[kRwDriverNameMax + 1];
};

// Replaces the function of the entry of that name (answering the previous one), or appends a new
// entry (answering the new function); 0 when no memory is left, the list then unchanged. Names
// are compared on their first 32 characters.
RwDriverFn rw_drv_register(const char *name, RwDriverFn entry);
// The first entry of that name; the first entry of the list for a null or empty name; null.
RwDriverEntry *rw_drv_lookup(const char *name);
// The function for a driver name; null or "" means "default"; an unknown name (or a missing
// "default") gives the text driver. Never null.
RwDriverFn rw_drv_find(const char *name);
// Empties the registry, registers the built-in drivers ("text" first, then "postscript",
// "rwmetafile" and "html" as far as they are built), then lets the window layer's callback
// register its drivers (operation 15), or makes "default" the text driver without one.
void rw_drv_register_all();
void rw_drv_free_all();
// The entries in order (tests).
const RwDriverEntry *rw_drv_first();

// Settings: operation 8 of the named driver (rw_drv_find); null when it makes none.
RwDriverSettings *rw_drv_settings_new(const char *driver);
// Operation 9 of the driver named in the record; nothing for a null record.
void rw_drv_settings_set(RwDriverSettings *settings, int item, int value);
// Operation 10 of the driver named in the record, then the name and the record are freed.
void rw_drv_settings_free(RwDriverSettings *settings);

// The built-in drivers.
int rw_drv_text(RwHandle device, int op, void *record);
int rw_drv_postscript(RwHandle device, int op, void *record);
int rw_drv_metafile(RwHandle device, int op, void *record);
int rw_drv_html(RwHandle device, int op, void *record);

// The "html" driver opens its document through this function (kw_disk_open until another is
// set; null sets it back): answers the one it replaces. Tests put a file object of their own in.
using RwHtmlOpenFn = KFILE *(*)(const char *path, int flags);
RwHtmlOpenFn rw_html_set_opener(RwHtmlOpenFn opener);
