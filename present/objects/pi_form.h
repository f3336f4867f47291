// present/objects/ owns the presentation records of a shown screen's objects: forms, arrays
// and their elements, labels, graphics objects and charts, grids, window-system attributes,
// colours, and the presentation property set.
//
// The form presentation record: one PiForm per screen the presentation layer shows, hung in the
// screen's extension chain (type 4, record class PI_REC_FORM). It anchors everything the layer
// keeps about a form window: the driver's window record, the grid cell size, the decoded
// attributes while a window is opened or updated, menus, status line, queued changes, the
// objects waiting for creation, colours, layout sizes and the viewport. This module makes and
// frees the record, finds it from other presentation records, and derives what the driver needs
// to create the window: the style bits, the title and the dialog decision.
#pragma once

#include "screen/objects/sm_screen.h"

#include <cstdint>

struct PiAttrRecord;

// State flags of a form
enum : std::uint32_t {
    PI_FORM_DETACHED = 0x1,       // the screen was closed; the record waits for destruction
    PI_FORM_CREATED = 0x2,        // the window exists and its widgets were created
    PI_FORM_KEPT_HIDDEN = 0x4,    // closed with the keep request
    PI_FORM_ATTR_FLAG_0 = 0x8,    // bits 0 and 1 of the attribute flags
    PI_FORM_ATTR_FLAG_1 = 0x10,
    PI_FORM_APPLYING = 0x20,      // pending updates are being applied
    PI_FORM_IN_SYNC = 0x80,       // handled by the synchronisation pass under way
    PI_FORM_NOT_DIALOG = 0x100,
    PI_FORM_SIZE_FROM_ATTRS = 0x200,
    PI_FORM_MARGINS_KEPT = 0x800,
    PI_FORM_KEEP_SIZE_ONCE = 0x1000,
    PI_FORM_STRETCHED = 0x2000,
    PI_FORM_CENTRED = 0x4000,     // centre the window when it is first placed
    PI_FORM_CELL_NOT_FONT = 0x8000,
    PI_FORM_KEEP_VISIBLE = 0x10000,
};

// Bits of the style word handed to the driver with a new form window
enum : std::uint32_t {
    PI_STYLE_NO_MAXIMIZE = 0x1,
    PI_STYLE_NO_MINIMIZE = 0x2,
    PI_STYLE_START_MAXIMISED = 0x4,
    PI_STYLE_START_MINIMISED = 0x8,
    PI_STYLE_NO_CLOSE = 0x10,
    PI_STYLE_NO_MOVE = 0x20,
    PI_STYLE_NO_SYSTEM_MENU = 0x40,
    PI_STYLE_NO_CAPTION = 0x80,
    PI_STYLE_NO_BORDER = 0x100,
    PI_STYLE_NO_SIZING = 0x200,
    PI_STYLE_TOPMOST = 0x400,
    PI_STYLE_OWN_WINDOW = 0x800,
    PI_STYLE_OWNED_BY_FRAME = 0x1000,
};

// The form's viewport: the window's place, client size and scroll position in pixels.
struct PiViewport {
    SmScreen *screen;
    std::int32_t window_x, window_y;
    std::int32_t client_width, client_height;
    std::int32_t scroll_x, scroll_y;
};

// A list of records waiting for creation or update (arrays, labels, graphics objects).
struct PiFormList {
    void *first;
    void *last;
};

struct PiForm {
    ExtRecord ext;        // type 4 in the screen's chain
    void *driver_object;  // the driver's window record (PI_OP_FORM_CREATE)
    SmScreen *screen;     // cleared when the screen is closed
    std::uint32_t state;  // PI_FORM_ bits
    char *popup_menu;     // presentation attribute 12, owned
    std::uint16_t cell_width, cell_height;
    void *menu_installs;  // menu installations waiting for the next synchronisation
    void *menu_bar;       // PiMenu shown as the form's menu bar
    std::uint32_t menu_flags;
    void *screen_menu;
    void *override_menus;
    PiAttrRecord *attrs;  // decoded attributes while the window is opened or updated
    std::int32_t status_first_pane, status_pane_count;
    void *status_record;
    void *change_list;    // PiChangeNode list of queued object changes
    PiFormList arrays_to_create;
    PiFormList label_lists[3];
    PiFormList graph_lists[3];
    std::uint32_t pending;
    std::uint16_t form_width, form_height; // 0xffff when never set
    void *colours;
    std::int16_t min_horiz_space, min_vert_space; // -1 when not given
    std::int16_t region_margin_h, region_margin_v;
    std::uint16_t shrink_h, shrink_v;             // 'D', 'K' or 'P'
    std::uint16_t stored_cell_width, stored_cell_height;
    std::uint16_t window_width, window_height;
    std::uint16_t requested_width, requested_height;
    std::uint16_t margin_h[2], margin_v[2];       // {start, end}
    PiViewport viewport;
};

// Pending updates of a form window, applied by the form update of the next synchronisation.
enum : std::uint32_t {
    PI_FORM_PENDING_COLOURS = 0x1,
    PI_FORM_PENDING_RELAYOUT = 0x2,
    PI_FORM_PENDING_STYLE = 0x4,
    PI_FORM_PENDING_WALLPAPER = 0x8,
    PI_FORM_PENDING_TITLE = 0x10,
    PI_FORM_PENDING_PLACEMENT = 0x20,
    PI_FORM_PENDING_CURSOR = 0x80,
    PI_FORM_PENDING_FONT = 0x100,
    PI_FORM_PENDING_ICON = 0x200,
    PI_FORM_PENDING_3D = 0x400,
    PI_FORM_PENDING_GRID = 0x800,
};

// Classes of pi_form_of
enum PiFormOfClass : int {
    PI_FORM_OF_ARRAY = 1,
    PI_FORM_OF_OBJECT = 2,
    PI_FORM_OF_LABEL = 8,
    PI_FORM_OF_SCREEN = 10,
    PI_FORM_OF_GRAPH = 13,
    PI_FORM_OF_FRAME = 14,
};

// A new record on the screen, or null (no screen, a screen never presented, no memory). Takes
// the one-shot flags of the globals: not-a-dialog always, centred when a record is made.
PiForm *pi_form_new(SmScreen *screen);
// Unhooks nothing: frees the record and what it owns; null is ignored.
void pi_form_free(PiForm *form);
// The screen's PiForm, or null.
PiForm *pi_screen_form(SmScreen *screen);
// The PiForm of a record of a class of PiFormOfClass; null for null or another class.
PiForm *pi_form_of(int record_class, void *record);
// The modules that define the other records tell how to find their form.
void pi_form_of_register(int record_class, PiForm *(*resolver)(void *record));
// Takes the screen's PiForm out of its chain without freeing it; answers it.
PiForm *pi_form_unhook(SmScreen *screen);
void *pi_screen_drvobj(SmScreen *screen);
SmScreen *pi_form_screen(PiForm *form);
// The grid cell size in pixels; 0 and 0 without a form.
void pi_form_cell_size(PiForm *form, std::uint16_t *width, std::uint16_t *height);
const char *pi_form_attr_str(PiForm *form, int code);
int pi_form_attr_flag(PiForm *form, int code);
// 0, or -2 without a form (the word is cleared).
int pi_form_style_flags(std::uint32_t *style, PiForm *form);
int pi_form_starts_minimised(PiForm *form);
int pi_form_starts_maximised(PiForm *form);
// The screen's title through display table 1 into the buffer (of `size` bytes); null without
// a form.
char *pi_form_title(PiForm *form, char *buffer, int size);
int pi_form_is_dialog(PiForm *form);
int pi_form_centred(PiForm *form);
// Marks pending updates and registers the form for the next synchronisation; 0, -1.
int pi_form_mark_pending(PiForm *form, std::uint32_t bits);

// The form's lists of objects waiting for creation or update: each object at most once, in the
// order added. 0, or -1 when memory runs out.
int pi_form_list_add(PiFormList *list, void *object);
// True when removed.
bool pi_form_list_remove(PiFormList *list, void *object);
// The first object, taken off the list; null when empty.
void *pi_form_list_pop(PiFormList *list);
bool pi_form_list_has(const PiFormList *list, void *object);
void pi_form_list_drop(PiFormList *list);

// What frees the lists of a form that other modules fill (arrays to create, changes, labels,
// graphics, colours, status): each module registers its part.
enum PiFormPart : int {
    PI_FORM_PART_ARRAYS,
    PI_FORM_PART_CHANGES,
    PI_FORM_PART_LABELS,
    PI_FORM_PART_GRAPHS,
    PI_FORM_PART_COLOURS,
    PI_FORM_PART_STATUS,
    PI_FORM_PARTS,
};
typedef void (*PiFormPartFree)(PiForm *form);
void pi_form_part_free_register(int part, PiFormPartFree free_function);

// The object as a form record, or null when it is none (the registry and the synchronisation
// pass hand out plain object pointers).
PiForm *pi_form_checked(void *object);
