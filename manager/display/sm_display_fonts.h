// Fonts: entries of one numbered font list (name, device name, size in tenths of a point, three
// style fields, match flags), read from and written to an object's font edits (98 name, 99 size,
// 100 style), merged to inherit what an object leaves out, and matched against the fonts the
// colour map offers for a device class. Whoever creates an entry frees it.
#pragma once

#include "vnt/sm_edit_keys.h" // the font edit keys (FONTNAME, FONTSIZE, FONTSTYLE)

// Font attributes of sm_font_get and sm_font_set.
enum {
    FONT_ATTR_NAME = 1,
    FONT_ATTR_DEVICE_NAME = 2,
    FONT_ATTR_SIZE = 3,
    FONT_ATTR_BOLD = 4,
    FONT_ATTR_ITALIC = 5,
    FONT_ATTR_UNDERLINE = 6,
    FONT_ATTR_UNSET = 7,
    FONT_ATTR_MATCH = 8,
    FONT_ATTR_FLAGS = 9,
};
// Style field values.
enum { FONT_STYLE_ABSENT = 0, FONT_STYLE_ON = 1, FONT_STYLE_OFF = 2 };
// Font edit keys.

int sm_font_new();
int sm_font_copy(int number);
// 0, or 1 for a number not in the list or an attribute outside 1..9. Strings (1, 2) go to
// *text (null when absent), the rest to *value.
int sm_font_get(int number, int attribute, int *value, const char **text);
int sm_font_set(int number, int attribute, int value, const char *text);
void sm_font_free(int number); // not an entry held by an owner key
void sm_font_free_any(int number);
void sm_font_set_owner(int number, int key);
void sm_font_free_owned(int key);
void sm_font_free_all();
// The number of entries in the list (tests).
int sm_font_count();

// A new entry from an object's font edits; 0 when memory runs out.
int sm_font_from_edits(void *object);
// Writes the entry back into the object's edits 98, 99, 100; 0, or 1 when it failed.
int sm_font_to_edits(int number, void *object);
// f inherits what it leaves out from g; 1 when f still has no name.
int sm_font_merge(int f, int g);
// "12" for 120 tenths, "12.5" for 125.
void sm_font_size_text(char *buffer, int tenths);
// Chooses the device face for a font from the colour map's class: 0 matched (or the class
// default taken), 1 named but not offered, 2 the colour map has no such class (the face is
// taken as named). The match flags say what the colour map decided; a class's default size
// only chooses the entry and is not stored in the font.
int font_map_resolve(int number, int device_class);
// The application default font, resolved for the windows class.
int sm_app_font();
