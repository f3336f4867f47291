// report/items/ owns the item table of a format screen: one record per printable thing (a field
// occurrence, a display text, a piece of a box or line, a picture, a chart), placed in
// hundredths of a character cell across and of a line down, sorted into reading order and
// clipped at the layout areas that divide the screen (rw_items_build.cpp); the questions the
// engine asks of a record and the layout areas (rw_item_query.cpp); and the printable item a
// record becomes (rw_item_make.cpp), with the web data it carries from its object
// (rw_item_web.cpp).
#pragma once

#include <cstdint>

#include "report/drivers/rw_driver.h"
#include "report/geometry/rw_geometry.h"
#include "screen/objects/sm_screen.h"

// Record types: 1 field text, 2 display text, 3 to 11 a line piece of that line kind, 12
// picture, 13 chart.
enum : int {
    RW_AREA_FIELD = 1,
    RW_AREA_LABEL = 2,
    RW_LINE_HORIZONTAL = 3,
    RW_LINE_VERTICAL = 4,
    RW_LINE_TOP_RIGHT = 6,
    RW_LINE_TOP_LEFT = 7,
    RW_LINE_BOTTOM_RIGHT = 8,
    RW_LINE_BOTTOM_LEFT = 9,
    RW_LINE_VERTICAL_TOP = 10,
    RW_LINE_VERTICAL_BOTTOM = 11,
    RW_AREA_PICTURE = 12,
    RW_AREA_CHART = 13,
};
// Record flag: a copy made for a further line of a taller record.
constexpr std::uint16_t RW_AREA_CONTINUATION = 0x1;

struct RwAreaItem {
    std::uint16_t flags;
    std::int32_t type;
    std::int32_t x, y, width, height;
    void *object;  // the widget, display text or box
    void *element; // the occurrence's element of a widget, else the object itself
};

// The item table of a screen: its records and the column and line units (twips per cell) of
// the format.
struct RwItemTable {
    RwAreaItem *items;
    int count;
    int column_unit;
    int line_unit;
};

// Builds the table of the current screen (with snap, a pixel screen's rows are first moved onto
// whole lines); the records (sm_ffree; null when none) with their count and the format's units
// (0 when the screen keeps none).
RwAreaItem *rw_items_build(int *count, int *column_unit, int *line_unit, int snap);
// The same into a table record, and its release.
RwItemTable *rw_item_table_build(int snap);
void rw_item_table_free(RwItemTable *table);

// Queries of record index: 1 its column, 2 its line, 12 the offset inside its line plus its
// height (into *out, 0 for continuations); 2049 and 2054 the placement's alignment (4 for a
// right-justified field) and group link; 2050 its role; 2051-2053 the placement strings (into
// *out); 5 the text (into *out, not terminated), 3 its length, 6 whether the occurrence is
// hidden, 9 the field number. Other codes answer 0.
int rw_item_info(RwItemTable *table, int index, int code, void *out);
// The printable item of record index, cut at the right limit (a column), or null when the record
// prints nothing (hidden, nothing left, no content to be had).
RwItem *rw_item_make(RwItemTable *table, int index, int right_limit);
// The web data of an object: its script lines and set web properties (a chart also its size in
// pixels, from its cells and lines, and its background); null when it has none.
RwWebData *rw_item_webdata(void *object, int chart, int cells_across, int lines_down);
// The web data of a report screen: head markup, body attributes, load and unload handlers and
// its script lines; null when it has none.
RwWebData *rw_report_webdata(void *screen);
// The record's placement string for 2051-2053, else the widget's string property; null when
// none.
const char *rw_item_string(const RwAreaItem *record, int prop);
void *rw_item_object(const RwAreaItem *record);
// Makes the screen of the table's first record current; answers the screen that was.
SmScreen *rw_item_screen(RwItemTable *table);

// Layout areas (boxes flagged 0x20) of the current screen in screen order.
SmArea *rw_first_layout_area();
SmArea *rw_next_layout_area(SmArea *area);
// Code 2: the area's line; code 11: its position in hundredths of a line into *out (answers 0);
// other codes -1.
int rw_layout_area_line(SmArea *area, int code, int *out);
// The area's name, or null.
const char *rw_layout_area_name(SmArea *area);

// Maps every byte of a text through the output character table when one is installed.
void rw_translate_text(char *text, long length);
// Installs the table (256 bytes) the output device gives, or none.
void rw_translate_table_set(const unsigned char *table);
// Whether an object prints as a picture: it names one, and the screen is laid out in pixels or
// the report was opened for a driver that reads pictures (open flag 8192).
int rw_item_is_picture(void *object);
