// The screen object model: making and freeing object records, the current screen, walking a
// screen's objects in their fixed order, geometry and containment, finding objects by name,
// and the free-callbacks through which other modules (the object-id registry) learn that an
// object goes.
#pragma once

#include "screen/objects/sm_screen.h"

// The head of any object record.
inline SmObjHead *obj_head(void *object) { return static_cast<SmObjHead *>(object); }
inline int obj_kind(const void *object) { return static_cast<const SmObjHead *>(object)->kind; }

// A zero-filled record of the kind's layout with the head filled in (owner: the screen, or the
// record itself for a screen); null when memory runs out. An unknown kind stops the program: it
// is a programming error, never the result of input.
void *obj_new(int kind, SmScreen *screen);

// A new empty screen of the size (1 to 254 each), named with a copy of name (may be null): no
// elements, group count 1, no name index. Null when memory runs out.
SmScreen *screen_new(const char *name, int rows, int cols);
// Frees a screen and everything it owns, telling every object's free-callbacks first.
void screen_free(SmScreen *screen);
// Frees one widget record with its elements and extensions, telling its free-callbacks first.
// The caller takes its elements out of the screen's element table and rebuilds what refers to
// them; widget_free (obj_lifecycle.h) does all of that for a widget deleted on its own.
void widget_free_record(SmWidget *widget);
// Frees one display text or box record with its text and every extension record, telling its
// free-callbacks first. The caller has unlinked it from the screen's list.
void label_free_record(SmLabel *label);
void area_free_record(SmArea *area);
// Makes a screen current; answers the previous current screen.
SmScreen *screen_set_current(SmScreen *screen);
// The extension chain of the screen that owns an object.
ExtRecord **obj_screen_chain(void *object);

// Walks every object of a screen in the fixed order; stops at the first non-zero answer of
// the callback and returns it, else 0.
typedef int (*ObjWalkFn)(int kind, void *object, void *data);
int screen_walk_objects(SmScreen *screen, ObjWalkFn callback, void *data);
int screen_walk_boxes(SmScreen *screen, ObjWalkFn callback, void *data);
// What the report writer's and the splitter's hooks get with request 10.
struct ObjWalkRequest {
    SmScreen *screen;
    ObjWalkFn callback;
    void *data;
    int *result;
};

// Geometry by kind (screen, widget, label, box); -1 for other kinds and for widgets without a
// position (type 21).
int obj_first_row(int kind, void *object);
int obj_last_row(int kind, void *object);
int obj_first_col(int kind, void *object);
int obj_last_col(int kind, void *object);
int obj_width(int kind, void *object);
int obj_height(int kind, void *object);

// An object's rectangle in character cells and, when the presentation interface fills it
// (request 5121), in presentation units.
struct ObjRect {
    int kind;
    void *object;
    int first_col, first_row, last_col, last_row;
    int pu_first_col, pu_first_row, pu_last_col, pu_last_row;
    int pu_valid;
};
// 1 when filled, 0 for kinds without a rectangle.
int obj_rect(void *object, ObjRect *rect);
// The rectangle of a widget, display label or box (0 for any other object, screens too): its
// lines and columns, and its pixels when the presentation layer knows them (pu_valid).
extern "C" int sm_obj_rect_query(void *object, ObjRect *rect);
// Whether the inner object's rectangle lies inside the outer's.
bool obj_encloses(void *outer, void *inner);
// The box containing an object, null when none; flags select the kinds of box (AREA_ bits).
SmArea *obj_find_container(void *object, unsigned flags);
// The last box carrying one of the flags, not on a hidden card, overlapping the rectangle.
SmArea *screen_area_at(SmScreen *screen, unsigned flags, int first_row, int first_col,
                       int last_row, int last_col);

// Tab-card membership as the tab-deck code records it: the card an object lies on (null when
// none), and whether that card, or one it lies on, is not the current card of its deck.
TabCard *obj_card(void *object);
bool obj_on_hidden_card(void *object);

// Finding objects by name (edit record 1, compared exactly).
void *screen_find_object(const char *name, SmScreen *screen);
bool screen_has_object(const char *name, SmScreen *screen);
SmTableView *screen_find_table_view(const char *name, SmScreen *screen);
// What the report writer's hook (request 18) and the splitter hook (request 5) get.
struct ObjFindRequest {
    SmScreen *screen;
    const char *name;
    void **result;
};
// The first "<stem><n>" (n = 1, 2, ...) that no object of the screen carries, in a scratch
// buffer; null when the stem leaves no room.
const char *screen_unique_name(SmScreen *screen, const char *stem);
// Scans an object name at the start of text: 1 when it is longer than 31 characters, else
// stores the position after it in *rest and answers whether more text follows (1) or not (0).
int split_name_prefix(const char *text, const char **rest);
// The name of an object (its edit record 1), null when it has none.
const char *obj_name(void *object);

// Free-callbacks. The node lives in the object's extension 21 list; callbacks get (2, object,
// data) when the object is freed.
typedef int (*ObjFreeFn)(int code, void *object, void *data);
struct ObjCallback {
    ObjCallback **back;
    ObjCallback *next;
    ObjFreeFn function;
    void *data;
};
ObjCallback *obj_add_callback(void *object, ObjFreeFn function, void *data);
// Unlinks and frees one registration (nothing when null).
void obj_remove_callback(ObjCallback *node);
// Before an object's memory goes: runs and frees its callbacks, drops its card membership and
// its object ids.
void obj_release_attachments(void *object);
// The extension 21 record's release (no callbacks are run).
void obj_callbacks_free(ExtRecord *record);

// The position just after the close character that balances an open one already passed, or
// null when the text ends first; quoted runs are skipped.
const char *find_closing(const char *text, int open, int close);

// Data length of a widget's elements: its shift length when it shifts, else its length.
int widget_data_length(const SmWidget *widget);
// The widget's first and last field numbers.
inline int widget_first_field(const SmWidget *widget) { return widget->first->field_no; }
inline SmElement *widget_last_element(const SmWidget *widget)
{
    return widget->first + (widget->element_count ? widget->element_count - 1 : 0);
}
// Whether the element is the first element of its widget.
inline bool element_is_first(const SmElement *element)
{
    return element && element->widget && element->widget->first == element;
}
// The widget holding field number n of a screen, null when out of range or empty.
SmWidget *screen_widget_of_field(SmScreen *screen, int field_no);
