// Presentation attribute records: every screen object may carry window-system attributes as
// '>' (62) edit records, one numbered attribute each; attribute 1 packs 31 yes/no bits (property
// numbers 128 and above). Building a window never reads them one by one: the decoder turns all
// of an object's '>' records into one transient PiAttrRecord, the builder reads what it needs
// and frees it. Malformed values never fail: they give the documented defaults.
#pragma once

#include "screen/objects/sm_screen.h"

#include <cstdint>

// Units of a measure
enum PiMeasureUnit : std::int32_t {
    PI_MEASURE_NONE = 0, // not given, or given relative ("+3", "-2", "0:")
    PI_MEASURE_PIXELS = 1,
    PI_MEASURE_CHARACTERS = 2,
    PI_MEASURE_CELLS = 3,
    PI_MEASURE_INCHES = 4,
    PI_MEASURE_MILLIMETRES = 5,
};

struct PiMeasure {
    float value;
    std::int32_t unit;
};

// Bits of PiAttrRecord::flags
enum : std::uint32_t {
    PI_ATTR_FLAG_0 = 0x1,            // set when attribute bit 17 is clear
    PI_ATTR_FLAG_1 = 0x2,            // set when attribute bit 18 is clear
    PI_ATTR_FRAMED = 0x4,            // bit 19: the field has a frame
    PI_ATTR_SHIFT_PAGES = 0x8,       // bit 16: the shifting length spans pages
    PI_ATTR_NO_POSITION_REGION = 0x10, // bit 25
    PI_ATTR_WALLPAPER_TILED = 0x20,  // bit 28
};

// Border-style codes of attribute 20 (10: anything not known)
enum : std::int32_t {
    PI_BORDER_UNKNOWN = 10,
    PI_BORDER_DEFAULT = 11,
    PI_BORDER_RAISED = 25,
    PI_BORDER_SUNKEN = 26,
};

// The largest pixel value an attribute can hold: pixel geometry is kept in 16 bits.
constexpr int PI_ATTR_PIXEL_MAX = 32767;

struct PiAttrRecord {
    char *font;             // 4, through the font alias table when read
    char *text_12;          // 12 popup_menu
    char *pointer;          // 7
    char *picture;          // 3 and 28
    char *armed_picture;    // 29
    char *inactive_picture; // 36
    char *text_21;          // 21 text of a field's frame
    char *wallpaper;        // 59
    PiMeasure height;       // 13
    PiMeasure width;        // 14
    PiMeasure start_column; // 15
    PiMeasure start_row;    // 16
    PiMeasure end_column;   // 38
    PiMeasure end_row;      // 37
    float horiz_anchor;     // 18
    float vert_anchor;      // 19
    PiMeasure spacing;      // 17
    std::uint32_t flags;    // from attribute 1
    std::int32_t border_style; // 20
    PiMeasure frame_margin_22;
    PiMeasure frame_margin_23;
    PiMeasure grid_height;  // 10
    PiMeasure grid_width;   // 9
    std::int16_t stored_cell_width;  // 44
    std::int16_t stored_cell_height; // 45
    std::int16_t pixel_width;        // 39, -1 not set
    std::int16_t pixel_height;       // 40
    std::int16_t spacing_override;   // 43
    std::int16_t pixel_x;            // 41
    std::int16_t pixel_y;            // 42
    std::int16_t pixel_end_x;        // 47
    std::int16_t pixel_end_y;        // 46
    PiMeasure window_height_cells;   // 25
    PiMeasure window_width_cells;    // 24
    PiMeasure min_horiz_space;       // 48
    PiMeasure min_vert_space;        // 49
    PiMeasure region_margin_h;       // 50
    PiMeasure region_margin_v;       // 51
    std::uint16_t horiz_shrinking;   // 52
    std::uint16_t vert_shrinking;    // 53
    std::int16_t auto_horiz_resize;  // bit 29
    std::int16_t auto_vert_resize;   // bit 30
    PiMeasure horiz_min_size;        // 62
    PiMeasure vert_min_size;         // 63
    PiMeasure horiz_max_size;        // 64
    PiMeasure vert_max_size;         // 65
    PiMeasure row_margin;            // 76
};

// Query codes of pi_attr_str and pi_attr_tiled
enum : int {
    PI_ATTR_Q_FONT = 0,
    PI_ATTR_Q_PICTURE = 4,
    PI_ATTR_Q_POINTER = 5,
    PI_ATTR_Q_PICTURE_2 = 6,
    PI_ATTR_Q_POPUP_MENU = 10,
    PI_ATTR_Q_WALLPAPER = 17,
    PI_ATTR_Q_TILED = 18,
};

// A record with the defaults, or null when memory runs out.
PiAttrRecord *pi_attr_new();
void pi_attr_free(PiAttrRecord *record);
// Fills the record from the '>' records of an edit run (pointing at a record's length byte; the
// run ends at a length byte 0), of an object on `screen` (values colon-expand there).
void pi_attr_decode(PiAttrRecord *record, const unsigned char *edits, SmScreen *screen);
// Decodes the '>' records of an object's own edit list.
void pi_attr_decode_object(PiAttrRecord *record, void *object);
void pi_parse_measure(PiMeasure *measure, const char *text);
const char *pi_attr_str(PiAttrRecord *record, int query);
int pi_attr_tiled(PiAttrRecord *record, int query);
// Replaces an owned text with a copy; the old text stays when the copy cannot be made.
void pi_attr_set_string(char **slot, const char *text);
// The code of a border-style keyword (exact text), 10 for anything else.
int pi_border_style_code(const char *text);
