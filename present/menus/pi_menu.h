// present/menus/ owns menus and toolbars, message dialogs, and the status line.
//
// Menus and toolbars on the window system. The menu manager tells the layer of every change
// (control requests 1282-1293); this module keeps one record per menu instance, item and tree
// place that the driver shows, queues installations and property changes until the next
// synchronisation, and turns them into driver operations. Items are shown under the identifier
// 1000 plus their record's index. The driver calls back to fill menus and toolbars, and when
// the user highlights, chooses or asks help on an item.
//
// Records are kept in the three index tables that start-up makes, and found from their menu
// manager records by walking those tables.
#pragma once

#include "present/core/pi_globals.h"
#include "screen/objects/sm_screen.h"
#include "vnt/pi_driver.h"

#include <cstdint>

struct SmMenu;
struct SmMenuItem;
struct MenuInstance;
struct MenuInstanceNode;

struct PiMenu {
    ExtRecord ext;
    MenuInstance *instance;
    std::int32_t index;
    void *driver_menu; // in a menu bar or pull-down
    void *popup_menu;  // of the popup copy
};

struct PiMenuItem {
    ExtRecord ext;
    SmMenuItem *item;
    std::int32_t index;
};

struct PiMenuLink {
    ExtRecord ext;
    MenuInstanceNode *node;
    void *form; // the owning form; null for the frame and for submenu nodes
    std::int32_t index;
    void *toolbar; // of a top node
};

struct PiMenuInstallNode {
    void *form;
    MenuInstanceNode *node;
    std::int32_t slot;
    PiMenuInstallNode *next;
};

// The menu-bar state of the frame or of one form window.
constexpr std::uint32_t PI_HOLDER_TOOLBAR_SHOWN = 0x1;
struct PiMenuHolder {
    PiMenuInstallNode *installs;
    PiMenu *shown;
    std::uint32_t flags;
};

// A form's menus with per-form menu bars: its holder, the menu of its screen-scope tree, and
// the menus of its override trees, newest first.
struct PiMenuStackNode {
    PiMenu *menu;
    PiMenuStackNode *next;
};
struct PiFormMenus {
    PiMenuHolder holder;
    PiMenu *screen_menu;
    PiMenuStackNode *overrides;
};

// The form's menus, filled by the form module; unfilled, forms have no menu bars of their own.
extern PiFormMenus *(*pi_form_menus_slot)(void *form);

// The control requests of class 5 that this module serves; -1000 for another request.
constexpr int PI_MENU_NOT_MINE = -1000;
int pi_menu_request(int request, long argument, void *data);

// Synchronisation: the queued installations of a holder (form or null: the frame), and the
// menu bars, batched property changes and toolbar display at the end of the pass.
void pi_menubar_installs_flush(void *form);
void pi_menus_flush();
// A form's window was made (per-form menu bars only).
void pi_form_menus_open(void *form);
// The internal packets of menu help.
void pi_menu_help_begin();
void pi_menu_help_end();

// Driver callbacks.
int pi_menu_build(PiMenuLink *link, void *driver_menu);
int pi_toolbar_fill(PiMenuLink *link, void *toolbar);
int pi_popup_menu_build(void *popup);
// code -11: the item's index; other codes: the item property as a number or, for texts, a
// const char * in *out. 0, or -2 for an unknown code or record.
int pi_menu_prop(PiMenuItem *record, int code, intptr_t *out);
// A shown menu's own properties (title, tear-off, entry and exit functions, right-to-left), the
// menu named as for pi_menu_entry_fn: 0, or -2 for another code or no menu.
int qi_menu_prop(int mode, void *object, int code, intptr_t *out);
PiMenuItem *pi_menu_rec_by_index(int index);
int pi_menu_item_chosen(PiMenuItem *record);
int pi_menu_status_text(int mode, void *object);
void pi_menu_status_restore();
int pi_menu_entry_fn(int mode, void *object);
int pi_menu_exit_fn(int mode, void *object);
int pi_menu_help_request(int mode, void *object);

// Fills the synchronisation's and the key filter's menu steps.
void pi_menu_steps_install();
// Forgets every record and queued change (shut-down, tests); driver objects are not touched.
void pi_menu_reset();
// The frame's holder.
PiMenuHolder *pi_frame_menu_holder();
// The records of menu manager records, or null.
PiMenu *pi_menu_of(MenuInstance *instance);
PiMenuItem *pi_menu_item_of(SmMenuItem *item);
PiMenuLink *pi_menu_link_of(MenuInstanceNode *node);
