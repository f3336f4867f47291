// Presentation attribute records (see pi_attr.h).
//
// Pixel attributes (39 to 47) are kept in 16 bits, as the window system takes them; a stored
// value beyond that range saturates at 32767 instead of wrapping to a negative position or size.
#include "present/objects/pi_attr.h"

#include "ksl/calc/colon_expand.h"
#include "manager/windows/window_stack.h"
#include "present/core/pi_alias.h"
#include "present/core/pi_screens.h"
#include "screen/field/field_number.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/pi_flags.h"
#include "vnt/sm_memory.h"

#include <cstring>

namespace {

// An edit record here is a length byte that counts itself, this key, a subkey that is the
// attribute number, then the data. Bytes 6, 62, 39, '1', '2', 0 give attribute 39 the text "12".
constexpr int kPresentationKey = 62;
constexpr int kPackedSubkey = 1;

struct Keyword {
    const char *text;
    int code;
};

// Matching is exact and case-sensitive, so "Default" or "etched  in" with two blanks gives
// PI_BORDER_UNKNOWN.
constexpr Keyword kBorderStyles[] = {
    {"default", 11}, {"etched in", 12}, {"etched out", 13}, {"single", 14},
    {"dash", 15},    {"dot", 16},       {"dashdot", 17},    {"dashdotdot", 18},
    {"in", 19},      {"out", 20},       {"double", 21},     {"double dash", 22},
    {"raised", 25},  {"sunken", 26},
};

constexpr Keyword kUnits[] = {
    {"p", PI_MEASURE_PIXELS}, {"c", PI_MEASURE_CHARACTERS}, {"g", PI_MEASURE_CELLS},
    {"in", PI_MEASURE_INCHES}, {"mm", PI_MEASURE_MILLIMETRES},
};

const char *skip_blanks(const char *text)
{
    while (*text == ' ' || *text == '\t')
        text++;
    return text;
}

// The slot of a text attribute, null for another subkey.
char **string_slot(PiAttrRecord *record, int subkey)
{
    switch (subkey) {
    case 3:
    case 28: return &record->picture;
    case 4: return &record->font;
    case 7: return &record->pointer;
    case 12: return &record->text_12;
    case 21: return &record->text_21;
    case 29: return &record->armed_picture;
    case 36: return &record->inactive_picture;
    case 59: return &record->wallpaper;
    default: return nullptr;
    }
}

// The order of width and height is not uniform: 9 is a width and 10 a height, but 13 is a height
// and 14 a width. Check both members of a pair when adding a case.
PiMeasure *measure_slot(PiAttrRecord *record, int subkey)
{
    switch (subkey) {
    case 9: return &record->grid_width;
    case 10: return &record->grid_height;
    case 13: return &record->height;
    case 14: return &record->width;
    case 15: return &record->start_column;
    case 16: return &record->start_row;
    case 17: return &record->spacing;
    case 22: return &record->frame_margin_22;
    case 23: return &record->frame_margin_23;
    case 24: return &record->window_width_cells;
    case 25: return &record->window_height_cells;
    case 37: return &record->end_row;
    case 38: return &record->end_column;
    case 48: return &record->min_horiz_space;
    case 49: return &record->min_vert_space;
    case 50: return &record->region_margin_h;
    case 51: return &record->region_margin_v;
    case 62: return &record->horiz_min_size;
    case 63: return &record->vert_min_size;
    case 64: return &record->horiz_max_size;
    case 65: return &record->vert_max_size;
    case 76: return &record->row_margin;
    default: return nullptr;
    }
}

// The start position is x then y (41, 42), while the end position is y then x (46, 47).
std::int16_t *pixel_slot(PiAttrRecord *record, int subkey)
{
    switch (subkey) {
    case 39: return &record->pixel_width;
    case 40: return &record->pixel_height;
    case 41: return &record->pixel_x;
    case 42: return &record->pixel_y;
    case 43: return &record->spacing_override;
    case 44: return &record->stored_cell_width;
    case 45: return &record->stored_cell_height;
    case 46: return &record->pixel_end_y;
    case 47: return &record->pixel_end_x;
    default: return nullptr;
    }
}

// Leading digits as a pixel count, saturating at the largest 16-bit value.
std::int16_t pixel_value(const char *text)
{
    long value = 0;
    for (const char *p = skip_blanks(text); *p >= '0' && *p <= '9'; p++) {
        value = value * 10 + (*p - '0');
        // Testing after each digit also keeps a long digit string from overflowing value: "70000"
        // passes 7000, reaches 70000 and returns 32767 at once.
        if (value > PI_ATTR_PIXEL_MAX)
            return PI_ATTR_PIXEL_MAX;
    }
    return static_cast<std::int16_t>(value);
}

void set_flag(std::uint32_t &flags, std::uint32_t bit, bool on) { flags = on ? flags | bit : flags & ~bit; }

// Attribute 1: the packed bits that the record keeps.
void decode_bits(PiAttrRecord *record, const unsigned char *edit)
{
    const unsigned char *bits = pi_flag_packed_data(edit);
    if (!bits)
        return; // a damaged packed record counts as absent
    // Bits count from the low end of each byte: bit 19 is byte 2, mask 0x08.
    auto bit = [bits](int n) { return ((bits[n / 8] >> (n % 8)) & 1) != 0; };
    set_flag(record->flags, PI_ATTR_SHIFT_PAGES, bit(16));
    // Bits 17 and 18 are stored inverted: a clear bit sets the flag. This agrees with pi_attr_new,
    // which sets both flags for an object without attribute 1.
    set_flag(record->flags, PI_ATTR_FLAG_0, !bit(17));
    set_flag(record->flags, PI_ATTR_FLAG_1, !bit(18));
    set_flag(record->flags, PI_ATTR_FRAMED, bit(19));
    set_flag(record->flags, PI_ATTR_NO_POSITION_REGION, bit(25));
    set_flag(record->flags, PI_ATTR_WALLPAPER_TILED, bit(28));
    record->auto_horiz_resize = bit(29) ? 1 : 0;
    record->auto_vert_resize = bit(30) ? 1 : 0;
}

// Tries each slot family in turn. The subkeys of the families do not overlap, so the order of the
// tests is free, and a subkey that none of them knows is ignored. Text is copied into the record,
// so the caller may free its buffer afterwards.
void decode_text(PiAttrRecord *record, int subkey, const char *text)
{
    if (char **slot = string_slot(record, subkey)) {
        pi_attr_set_string(slot, text);
    } else if (PiMeasure *measure = measure_slot(record, subkey)) {
        pi_parse_measure(measure, text);
    } else if (subkey == 18 || subkey == 19) {
        const char *cursor = skip_blanks(text);
        auto value = static_cast<float>(parse_number(&cursor));
        (subkey == 18 ? record->horiz_anchor : record->vert_anchor) = value;
    } else if (subkey == 20) {
        record->border_style = pi_border_style_code(text);
    } else if (std::int16_t *pixels = pixel_slot(record, subkey)) {
        *pixels = pixel_value(text);
    } else if (subkey == 52 || subkey == 53) {
        (subkey == 52 ? record->horiz_shrinking : record->vert_shrinking) = static_cast<unsigned char>(*text);
    }
}

} // namespace

PiAttrRecord *pi_attr_new()
{
    // The zeroed memory matters: pi_attr_set_string frees whatever a slot holds before filling it,
    // so the text slots must start null, and a zero unit means PI_MEASURE_NONE. Only defaults
    // other than zero are set below.
    auto *record = static_cast<PiAttrRecord *>(sm_zalloc(sizeof(PiAttrRecord)));
    if (!record)
        return nullptr;
    record->vert_anchor = 0.5f;
    record->flags = PI_ATTR_FLAG_0 | PI_ATTR_FLAG_1;
    record->stored_cell_width = record->stored_cell_height = 1;
    record->pixel_width = record->pixel_height = -1;
    record->spacing_override = -1;
    record->pixel_x = record->pixel_y = -1;
    // A relative value for these margins changes the unit to PI_MEASURE_NONE but leaves 0.5 in
    // value, so readers must look at the unit first.
    record->region_margin_h = record->region_margin_v = PiMeasure{0.5f, PI_MEASURE_CELLS};
    record->horiz_shrinking = record->vert_shrinking = 'D';
    return record;
}

void pi_attr_free(PiAttrRecord *record)
{
    if (!record)
        return;
    // These are the texts the record owns. A new text member has to be added here as well as in
    // string_slot, or it leaks.
    for (char *text : {record->font, record->text_12, record->pointer, record->picture,
                       record->armed_picture, record->wallpaper, record->text_21, record->inactive_picture})
        sm_ffree(text);
    sm_ffree(record);
}

void pi_attr_set_string(char **slot, const char *text)
{
    if (!slot)
        return;
    // The copy is made before the old text is freed, so text may point into the slot's own string.
    // A null text empties the slot.
    char *copy = text ? sm_strdup(text) : nullptr;
    if (text && !copy)
        return;
    sm_ffree(*slot);
    *slot = copy;
}

int pi_border_style_code(const char *text)
{
    if (text)
        for (const Keyword &style : kBorderStyles)
            if (std::strcmp(style.text, text) == 0)
                return style.code;
    return PI_BORDER_UNKNOWN;
}

// Reads a number followed by an optional unit keyword: "12 mm" gives 12 in PI_MEASURE_MILLIMETRES,
// and "7" gives 7 in PI_MEASURE_CELLS.
void pi_parse_measure(PiMeasure *measure, const char *text)
{
    if (!measure)
        return;
    const char *cursor = text ? skip_blanks(text) : "";
    if (!*cursor || *cursor == '+' || *cursor == '-') {
        measure->unit = PI_MEASURE_NONE; // relative or not given: the value stays
        return;
    }
    measure->value = static_cast<float>(parse_number(&cursor)); // also skips blanks after it
    // Unlike the signed forms above, "0:" has already overwritten the value with 0 by the time the
    // unit is cleared.
    if (measure->value == 0.0f && *cursor == ':') {
        measure->unit = PI_MEASURE_NONE;
        return;
    }
    // Cells is the fallback unit. The whole rest of the text must equal a keyword, so an unknown
    // unit or trailing characters after a known one also leave cells.
    measure->unit = PI_MEASURE_CELLS;
    for (const Keyword &unit : kUnits)
        if (std::strcmp(unit.text, cursor) == 0)
            measure->unit = unit.code;
}

void pi_attr_decode(PiAttrRecord *record, const unsigned char *edits, SmScreen *screen)
{
    if (!record || !edits)
        return;
    // Values colon-expand in the context of the object's own screen and its script: a value
    // naming a variable of the screen's module finds it whoever asked for the decode. The
    // bracket is entered for any screen, current or not: a screen below the current one would
    // otherwise read the current screen's fields and variables.
    if (screen)
        pi_screen_push_for_decode(screen);
    // The length byte is the step to the next record, and 0 ends the run. Records are applied in
    // order, so a repeated attribute takes its last value.
    for (const unsigned char *edit = edits; edit[0] != 0; edit += edit[0]) {
        // A record shorter than 3 bytes has no subkey to read.
        if (edit[1] != kPresentationKey || edit[0] < 3)
            continue;
        const int subkey = edit[2];
        // The packed bits are binary data, not text, so they must be taken before the terminator
        // check below.
        if (subkey == kPackedSubkey) {
            decode_bits(record, edit);
            continue;
        }
        const int length = edit[0] - 3;
        // A value must be a terminated text; a damaged record is skipped.
        if (length < 1 || edit[3 + length - 1] != 0)
            continue;
        const char *stored = reinterpret_cast<const char *>(edit + 3);
        char *expanded = nullptr;
        if (std::strchr(stored, ':')) {
            // Without a current screen the expansion runs with field 0.
            const int field = sm_cur_screen ? sm_cur_screen->current_field : 0;
            if (colon_expand(&expanded, stored, field, 0, -1, 0) != 0) {
                // The pointer is cleared after the free because the common sm_ffree below runs on
                // every path and would free it twice.
                sm_ffree(expanded);
                expanded = nullptr;
            }
        }
        // A failed or empty expansion falls back to the stored text, colon included. That is how a
        // literal "0:" can still reach pi_parse_measure if it does not expand.
        decode_text(record, subkey, expanded && *expanded ? expanded : stored);
        sm_ffree(expanded);
    }
    // Closes the bracket opened before the loop. The loop therefore skips bad records with
    // continue; a return inside it would leave the screen pushed.
    if (screen)
        pi_screen_push_for_decode(nullptr);
}

void pi_attr_decode_object(PiAttrRecord *record, void *object)
{
    if (!object)
        return;
    // The object must begin with an SmObjHead. A screen is its own expansion context, while any
    // other object uses the screen that owns it.
    auto *head = static_cast<SmObjHead *>(object);
    SmScreen *screen = head->kind == SM_OBJ_SCREEN ? static_cast<SmScreen *>(object) : head->owner;
    pi_attr_decode(record, edit_list_data(head->ext), screen);
}

// The font goes through the alias table, while the other texts come straight from the record and
// stay valid only until that attribute is set again or the record is freed. Null means no record,
// no such attribute or an unknown query.
const char *pi_attr_str(PiAttrRecord *record, int query)
{
    if (!record)
        return nullptr;
    switch (query) {
    case PI_ATTR_Q_FONT: return record->font ? pi_alias_lookup(record->font, pi_alias_table()) : nullptr;
    case PI_ATTR_Q_PICTURE:
    case PI_ATTR_Q_PICTURE_2: return record->picture;
    case PI_ATTR_Q_POINTER: return record->pointer;
    case PI_ATTR_Q_POPUP_MENU: return record->text_12;
    case PI_ATTR_Q_WALLPAPER: return record->wallpaper;
    default: return nullptr;
    }
}

int pi_attr_tiled(PiAttrRecord *record, int query)
{
    // Any query other than PI_ATTR_Q_TILED answers 0, as does a null record.
    return record && query == PI_ATTR_Q_TILED && (record->flags & PI_ATTR_WALLPAPER_TILED) ? 1 : 0;
}
