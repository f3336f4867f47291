// report/geometry/ owns the page geometry every output driver and the output session share:
// lengths with units and their conversion to twips, paper and margin texts made into a layout
// (rw_units.cpp); items, their rectangles, the segments of line and box items and the pixels of
// pictures (rw_items.cpp); the text-run queue that places proportional text without overlaps
// (rw_text_queue.cpp); a text item's font resolved for a device class through the runtime's
// font map, and the printer escape tables with their named fonts (rw_fonts.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "report/drivers/rw_driver.h"

// Units and layouts --------------------------------------------------------------------------------

// The unit a text names after its number: "" (blanks only) 1 cells, "IN" 2, "MM" 3, "C" alone
// 1; -1 for anything else.
int rw_unit_parse(const char *text);
// A decimal number and the unit after it: 0, or 1 when there is no number or the unit is -1.
int rw_number_unit_parse(const char *text, double *value, int *unit);
// value (thousandths of its unit) in twips: cells with the cell size, inches, millimetres;
// twips, an unknown unit and values of 0 or less come back unchanged.
int rw_to_twips(int value, int unit, int cell);
// A measurement text in twips with that cell size; 0 when the text is no measurement.
int rw_measure_twips(const char *text, int cell);
// Stores the orientation; a paper text "W x H UNIT" sets paper width and height (thousandths,
// one unit for both), each margin text that parses sets its margin. 1 when the paper text does
// not parse (the paper size then stays), else 0. Null texts are left alone.
int rw_layout_parse(RwLayout *layout, int orientation, const char *paper, const char *left,
                    const char *right, const char *top, const char *bottom);
// Every length of the layout in twips (cells across at the column width, down at the line
// height; a landscape paper's width goes down and its height across); then no unit flags, and
// the column width and line height stored.
void rw_layout_resolve(RwLayout *layout, int column_width, int line_height);
// A layout of nothing set: no units, every length and the orientation -1, no settings, no web
// data.
RwLayout rw_layout_unset();

// Items ----------------------------------------------------------------------------------------------

// A new zero-filled item; null when memory runs out.
RwItem *rw_item_new();
// Frees the item with its web data and content (a shared picture is only detached); null is
// allowed.
void rw_item_free(RwItem *item);
// The same for an item held in another record: its web data and content go, the record stays.
void rw_item_release(RwItem *item);
// New items with their content: a text item (text copied, font copied when given), a line item.
// Units and places are the caller's to set. Null when memory runs out.
RwItem *rw_item_new_text(const char *text, int length, const char *font, std::uint32_t style, int size);
RwItem *rw_item_new_line(int kind, int second);

struct RwRect {
    int left;
    int top; // offset inside the line
    int width;
    int height;
};
// The item's rectangle in twips.
void rw_item_rect(const RwItem *item, RwRect *rect);

// The segments of a line or box item: callback(context, x, y, length, horizontal) for each,
// x, y and length in twips, y from base_y. The answer of the last segment's call; 1 for a kind
// without segments (5, and anything outside 3-11).
using RwSegmentFn = int (*)(void *context, int x, int y, int length, int horizontal);
int rw_line_segments(const RwItem *item, int base_y, RwSegmentFn callback, void *context);

// The colour of a pixel (three bytes red, green, blue). A pixel outside the picture, an index
// past the palette, or a picture without pixels gives black.
void rw_image_pixel(const RwImage *image, int x, int y, unsigned char rgb[3]);
// Bytes per row of a picture of that width and depth: (width x bits + 7) / 8.
long rw_image_min_stride(long width, int bits_per_pixel);

// Text-run queue -------------------------------------------------------------------------------------

// Draws a text at x, y (twips); its answer is passed on.
using RwTextDrawFn = int (*)(void *context, int x, int y, const char *text, const char *font, int size,
                             std::uint32_t style);

struct RwQueuedText {
    std::uint32_t style;
    int size;
    char *font; // owned copies
    char *text;
    int y;
    int x;
    RwRect rect;
    int free_space;
};
struct RwTextRegion {
    int zero;
    int top;
    int free_space;
    int height;
};
// One per page being drawn. Both stacks grow at the end (their tops are the last elements).
struct RwTextQueue {
    std::vector<RwQueuedText> pending;
    std::vector<RwTextRegion> regions;
};

void rw_text_queue_init(RwTextQueue *queue);
// Places an item's text (text_width its measured width in twips) beside what is queued: drawn
// at once unless it flows right (alignment 2), which waits for the flush. A null item flushes.
int rw_text_queue_put(const RwItem *item, RwTextQueue *queue, int base_y, int text_width, RwTextDrawFn draw,
                      void *context);
// Draws what waits, newest first, each moved by the free space beside it; frees the copies.
int rw_text_queue_flush(RwTextQueue *queue, RwTextDrawFn draw, void *context);
// Records a region over the rectangle's span (dropping those it wholly covers); a null
// rectangle empties the regions.
void rw_text_regions_set(RwTextQueue *queue, const RwRect *rect, int free_space);
// The smallest free space of the regions holding the rectangle's top or bottom; 0 when none.
int rw_text_regions_slack(const RwTextQueue *queue, const RwRect *rect);

// Fonts and escape sequences ---------------------------------------------------------------------

// Device classes of the runtime's font map.
enum : int {
    RW_FONTS_DISPLAY = 0,
    RW_FONTS_WINDOWS = 1,
    RW_FONTS_POSTSCRIPT = 2,
    RW_FONTS_TEXT = 3,
};
// Match flags of a resolution: the face chosen is bold or italic already.
enum : int {
    RW_FONT_FACE_BOLD = 0x4,
    RW_FONT_FACE_ITALIC = 0x8,
};
// Maps a text's font to what the device class offers and writes the result back into the
// content (face, size in twips of a point, the three styles); the font map's match flags.
int rw_font_resolve(RwHandle device, RwTextContent *content, int device_class);

// The printer's control sequences for styles and named fonts (handle kind 6).
enum : int {
    RW_ESC_BOLD_ON = 0,
    RW_ESC_BOLD_OFF = 1,
    RW_ESC_ITALIC_ON = 2,
    RW_ESC_ITALIC_OFF = 3,
    RW_ESC_UNDERLINE_ON = 4,
    RW_ESC_UNDERLINE_OFF = 5,
    RW_ESC_SEQUENCES = 6,
};
struct RwBytes {
    char *bytes; // owned; may hold any byte
    int length;
};
struct RwNamedFont {
    char *name;
    RwBytes start;
    RwBytes end;
    RwNamedFont *next;
};
struct RwEscapeTable {
    RwBytes sequences[RW_ESC_SEQUENCES];
    int state; // bit 0 bold, bit 1 italic, bit 2 underline
    RwNamedFont *active;
    RwNamedFont *fonts; // newest first
};
// The longest control text rw_escape_string builds.
constexpr int kRwEscapeMax = 255;

RwHandle rw_escape_new();
// Stores a sequence (RW_ESC_...) or a named font's start or end sequence (a new font goes to the
// front of the list; a sequence given before is replaced). 0, or -1 when memory runs out.
int rw_escape_set(RwHandle table, int which, const char *bytes, int length);
int rw_escape_set_font(RwHandle table, const char *font, int end, const char *bytes, int length);
void rw_escape_free(RwHandle table);
// The control text that takes the printer from its state to the content's (a null content is
// plain text): a named font's end first when one is active, then the font's start when it has
// one, else the style changes in the order bold, italic, underline. Valid until the next call;
// its length (0 when nothing is needed, never above 255) in *length.
const char *rw_escape_string(RwHandle table, const RwTextContent *content, int *length);
