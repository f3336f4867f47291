// Field references: the one record through which every read or write of field data names its
// target (an occurrence of a field or array, a group, a variable, a constant or a property
// item), resolved once from a field number, a reference text or a parsed reference.
//
// A FieldRef is built, used and released within one operation; its screen, element and data
// pointers are valid only until the screen's widgets change. Resolution never shows a message:
// every failure is a null answer that the operations turn into their own failure value.
#pragma once

#include <cstdint>

#include "screen/objects/sm_screen.h"
#include "vnt/sm_calc.h"

// Kinds (the low bits of kind, mask FREF_KIND_MASK)
enum : unsigned char {
    FREF_ELEMENT = 0,   // an element of a field or of an array that does not scroll
    FREF_SHOWN = 1,     // an occurrence of a scrolling array shown by an element
    FREF_OFFSCREEN = 2, // an occurrence of a scrolling array that no element shows
    FREF_GROUP = 4,
    FREF_VARIABLE = 5,  // an @-variable or a KSL variable
    FREF_CONSTANT = 8,
    FREF_PROPERTY = 0x20,
    FREF_KIND_MASK = 0x6f,
    FREF_LDB = 0x10,      // the object lies on a screen of the local data block
    FREF_DETACHED = 0x80, // keeps its own copy of the data
};

// Flags
enum : std::uint16_t {
    FREF_OWNS_DATA = 0x1,
    FREF_ALL_SCREENS = 0x4,
    FREF_BY_NUMBER = 0x8,
    FREF_MISSING = 0x20,
    FREF_BY_ELEMENT = 0x40,
    FREF_OCC_GIVEN = 0x100,
    FREF_PROP_OCC = 0x200,
    FREF_LDB_BOUND = 0x400,
    // The screen field a read-only block entry's write falls back to: stored as the entry
    // would be, without display work.
    FREF_BLOCK_STORE = 0x800,
};

// Modes of making and re-pointing
enum { FREF_READ = 0, FREF_WRITE = 1, FREF_INQUIRE = 2, FREF_OFFSCREEN_FORM = 3 };

// The descriptor of a variable (kind 5): slot n starts at data + (n - 1) * slot_length. A KSL
// variable keeps its texts in the engine; its reference carries a copy in `data` and
// `ksl_var` says where a store goes.
struct VarDescriptor {
    int reserved;
    int max_occurrences;
    int slot_length;
    char *data;
    void *ksl_var; // the engine's KslVar, null for @-variables
    int reserved2;
};

struct FieldRef {
    unsigned char kind;
    unsigned char length; // data length
    unsigned char attrs[4];
    std::uint16_t flags;
    int occurrence;
    int substring_start, substring_length;
    int element_word;
    SmScreen *screen;
    char *data;
    void *target; // SmElement, SmGroup, VarDescriptor, or the property id
    int object_id;
    int item;
    VarDescriptor ksl_descriptor; // filled for a KSL variable reference
    // With FREF_LDB_BOUND: the screen widget or group the reference was made for; the
    // reference itself addresses the block object bound to it.
    void *bound_object;
};

inline int fref_kind(const FieldRef *ref) { return ref->kind & FREF_KIND_MASK; }
inline bool fref_is_element(const FieldRef *ref) { return ref && fref_kind(ref) <= FREF_OFFSCREEN; }
inline SmElement *fref_element(const FieldRef *ref)
{
    return fref_is_element(ref) ? static_cast<SmElement *>(ref->target) : nullptr;
}

// The property id of a property-item reference (kind 0x20), 0 for any other kind.
inline int fref_property_id(const FieldRef *ref)
{
    return ref && fref_kind(ref) == FREF_PROPERTY ? static_cast<int>(reinterpret_cast<std::intptr_t>(ref->target)) : 0;
}

void fref_init(FieldRef *ref);
FieldRef *fref_make(FieldRef *ref, const char *text, int field_no, int element, int occurrence,
                    int mode);
FieldRef *fref_make_on_screen(FieldRef *ref, SmScreen *screen, const char *text, int field_no,
                              int element, int occurrence, int mode);
FieldRef *fref_from_parse(RefSpec *parsed, FieldRef *ref, int default_occurrence, int mode);
FieldRef *fref_of_object(FieldRef *ref, void *object, int occurrence, int mode, int binding);
// The widget or group of an object id in the id space of the flags, at an occurrence (an
// element number when the id names an element); 0 means the default.
FieldRef *fref_of_id(FieldRef *ref, int id_flags, int object_id, int occurrence, int mode);
FieldRef *fref_of_widget(FieldRef *ref, SmWidget *widget, int mode);
FieldRef *fref_of_widget_elem(FieldRef *ref, SmWidget *widget, int occurrence, int mode);
FieldRef *fref_of_element(FieldRef *ref, SmElement *element, int occurrence, int mode);
FieldRef *fref_set_occ(FieldRef *ref, int occurrence, int mode);
FieldRef *fref_find_next(FieldRef *ref, int mode);
void fref_release(FieldRef *ref, int free_self);
// Gives an off-screen occurrence the store does not hold yet a blank buffer of its own (which
// the store takes when the text is stored) and the array's attribute bytes; negative on failure.
int sm_occbuf_blank(FieldRef *ref);
SmScreen *fref_screen(const FieldRef *ref);

// @-variables
int at_var_create(const char *name, int slot_length, int max_occurrences, int user_value,
                  int (*callback)(const char *, int, int, char *, int, int), int callback_value);
int at_var_create_plain(const char *name, int slot_length, int max_occurrences);
FieldRef *at_var_ref(FieldRef *ref, const char *name, int occurrence);
// Frees every @-variable (the built-ins are made again on the next lookup).
void at_var_reset(void);

// The field-name index of a screen
int screen_field_by_name(const char *name, SmScreen *screen);
SmWidget *screen_widget_by_name(const char *name, SmScreen *screen);
void screen_build_name_index(SmScreen *screen);
void screen_drop_name_index(SmScreen *screen);
// Moves whenever any screen's name index is built or dropped: a screen_widget_by_name answer
// got while its screen had an index holds for that screen until this moves.
std::uint64_t screen_name_index_generation(void);
int screen_each_named_widget(SmScreen *screen, int (*function)(SmWidget *, const char *, void *),
                             void *data);
int field_occ_element(int field_no, int *occurrence_cell);

// The occurrence an element shows: its index in its widget, plus the scroll offset of a
// scrolling array (wrapped for circular scrolling).
int element_shown_occurrence(const SmElement *element);
// The element of a widget that shows occurrence k: positive field number when shown, 0 when
// scrolled out of view, -1 when the occurrence is invalid.
int widget_element_showing(const SmWidget *widget, int occurrence);
// The screen an open window was opened under, searched from the top down; null when none.
SmScreen *screen_find_open(const char *name);

// The data length of a widget's elements: its shift length when it shifts, else its on-screen
// length; 4 less for radio buttons and check boxes, whose first columns show the button.
int widget_length(const SmWidget *widget);
// The occurrences an element reference may reach: the array's maximum, or its element count.
int fref_max_occurrences(const FieldRef *ref);
// A group read as a field: its data length (the decimal digits of its total occurrences) and
// its most occurrences (1 for a single-selection group, else its total occurrences).
int group_data_length(const SmGroup *group);
int group_max_occurrences(const SmGroup *group);

// The field inquiry worker of sm_finquire, used directly by the presentation layer.
int sm_widget_inquire(FieldRef *ref, int code);
// GP_FLAGS and GP_NOCCS for a group reference; -1 for any other kind or code.
int fref_gp_inquire(const FieldRef *ref, int code);
