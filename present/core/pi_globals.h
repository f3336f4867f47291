// The state the whole presentation layer shares: one globals record reached through one
// constant pointer, its module records, the update registry through which every change waits
// for the next synchronisation, and the driver-object word of presentation extension records.
// Everything runs on the program's one thread; nothing here locks.
#pragma once

#include "present/core/pi_indtbl.h"
#include "vnt/pi_driver.h"

#include <cstdint>

struct PiInputQueue;
struct PiAliasTable;
struct SmScreen;

// The menu state as far as start-up fills it: the three index tables of menus, menu items and
// menu links, and the toolbar-display flags read from behaviour option 84.
constexpr std::uint32_t PI_MENU_TOOLBAR_SHOWN = 0x2;   // copy of the flag below
constexpr std::uint32_t PI_MENU_TOOLBAR_DISPLAY = 0x4; // bit 0 of option 84
struct PiMenuState {
    PiIndexTable *menus;
    PiIndexTable *items;
    PiIndexTable *links;
    int last_popup_install_id;
    std::uint32_t flags;
};

// What the driver was last told of the caret (see pi_caret.h for the bits).
struct PiCaretState {
    int modal_box_depth;     // nesting of the file and folder boxes around their driver call
    std::int32_t window_id;  // of the screen the caret was last placed on; 0 forgotten
    std::int32_t line, column; // the screen's cursor at the last placement
    std::uint32_t flags;
    std::int32_t field;      // current field at the last placement
};

// Registry categories
enum PiRegCategory : int {
    PI_REG_HIDE = 0,
    PI_REG_UPDATE = 1,
    PI_REG_OPEN = 2,
    PI_REG_MENUS = 3,
    PI_REG_STATUS = 4,
    PI_REG_UNUSED_5 = 5,
    PI_REG_PLACE = 6,
    PI_REG_CALLBACK = 7,
    PI_REG_SHOW = 8,
    PI_REG_DESTROY = 9,
    PI_REG_CATEGORIES = 10,
};

struct PiRegEntry {
    void *object;      // a PiForm, except a menu holder (3) and the callback's object (7)
    std::int32_t window_id; // of the form's screen at registration, 0 without an object
    void *data;        // category 6: the placement record, owned; 7: {routine, ...}
    PiRegEntry *previous;
    PiRegEntry *next;
};

// The status line as the driver last saw it (pi_status.h), and the range of positions that
// changed since: the global one, or a form's. A driver that answers PI_OP_STATUS_TEXT with 0
// has shown the change, and the two range words are cleared; the snapshot stays, as the base
// the next change is compared with.
struct PiStatusLine;
struct PiStatusRange {
    std::int32_t first;   // first position that changed
    std::int32_t pending; // number of positions changed; nothing to send while not positive
    PiStatusLine *line;   // owned; null until the line first changed
};

// The field whose text the window layer is showing or editing: its window id is forgotten when
// that window closes, so nothing later writes into a screen that is gone.
struct PiCurrentText {
    std::int32_t window_id; // 0: none
    std::int32_t field;
    std::int32_t occurrence;
};

struct PiPresentState {
    PiRegEntry *head[PI_REG_CATEGORIES];
    PiRegEntry *tail[PI_REG_CATEGORIES];
    PiRegEntry *deferred_head[PI_REG_CATEGORIES];
    PiRegEntry *deferred_tail[PI_REG_CATEGORIES];
    PiStatusRange status; // the frame's status line
    PiCurrentText current_text;
};

// The form and label lookup of a registered object's screen: filled in by the form module;
// without it entries carry window id 0.
typedef SmScreen *(*PiFormScreenFn)(void *form);

struct PiGlobals {
    std::int32_t own_size;
    PiInputQueue *input_queue;
    PiAliasTable **font_aliases;
    void *key_change_state;
    PiOptions *options;
    void *current_packet;
    PiPresentState *present;
    PiCaretState *caret;
    void *mouse_state;
    PiMenuState *menus;
    void *frame_menu_holder;
    void *viewport_state;
    void *help_paths;
    std::int32_t next_form_not_dialog;
    std::int32_t colour_word;
    void *colour_merge;
    PiDriverProc driver;
    void *driver_state;
    std::int32_t next_form_centred;
    PiFormScreenFn form_screen;
};

PiGlobals *pi_globals();

// Calls the installed driver; 0 when none is installed (an operation nobody serves).
int pi_driver_call(int operation, intptr_t argument, void *data);

// The driver object of a presentation extension record: the word after the chain's type and
// link words. Null for a null record; a null record is ignored when setting.
void *pi_ext_drvobj(void *record);
void pi_ext_set_drvobj(void *record, void *object);

// Update registry
int pi_reg_add(void *object, int category);                  // 0, or -1 out of memory
void pi_reg_add_deferred(PiRegEntry *entry, int category);
PiRegEntry *pi_reg_find(void *object, int category);        // in the main list
void pi_reg_remove(PiRegEntry *entry, int category);         // unlinks, does not free
void pi_reg_free(PiRegEntry *entry, int category);           // frees (and category 6's data)
// Removes and frees every entry of the object, deferred ones too: the object is going away.
void pi_reg_drop_all(void *object);
void pi_reg_merge_deferred();
// The first entry of a category's list (the synchronisation walks them).
PiRegEntry *pi_reg_first(int category);

// The current-text record, and forgetting it when its window closes (0 matches nothing).
PiCurrentText &pi_current_text();
void pi_forget_window_text(std::int32_t window_id);

// Forgets everything the layer holds (the start of each test, shut-down); the driver stays.
void pi_globals_reset();
