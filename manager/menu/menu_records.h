// The menu manager's records: scripts (read from menu files or built at run time) holding
// menus holding items, the menu extension that screens and widgets carry, and the install
// records with their instance trees. One module creates and frees each kind: scripts, menus
// and items the manager (menu_manager.cpp), installations and trees the installer
// (menu_install.cpp). Every text is owned by its record; an absent text is null, never "".
#pragma once

#include "screen/objects/sm_screen.h"
#include "vnt/sm_menu.h"

struct SmMenu;
struct SmMenuItem;
struct MenuInstance;
struct MenuInstanceNode;
struct MenuInstall;

// Flag bits of menus and items (a menu's word holds the defaults that new items take).
enum : int {
    MNF_SEP_STYLE = 0x001F,
    MNF_EXTERNAL = 0x0040,
    MNF_TEAR = 0x0080,
    MNF_ACTIVE = 0x0100,
    MNF_INDICATOR = 0x0200,
    MNF_IS_HELP = 0x0400,
    MNF_SHOW_ACCEL = 0x0800,
    MNF_ACCEL_ACTIVE = 0x1000,
    MNF_RIGHT_2_LEFT = 0x2000,
    MNF_NOT_IN_MENU = 0x4000,
    MNF_ON_TOOLBAR = 0x8000,
    MNF_DISPLAY_ON = 0xC000,
};

// State bits of menus and items.
enum : int {
    MNS_STATE_CHANGED = 2,      // menus: changed since last shown
    MNS_STATE_WINDOW_LIST = 4,  // menus: shows a window list (character-mode driver)
    MNS_STATE_BUSY = 8,         // inside a walk of the installer (ends cyclic submenus)
    MNS_STATE_DRIVER_ITEM = 0x10, // items: the driver's own More item
};

// Item types.
enum : int {
    MI_TYPE_SEPARATOR = 1,
    MI_TYPE_SUBMENU = 2,
    MI_TYPE_ACTION = 3,
    MI_TYPE_TOGGLE = 4,
    MT_TYPE_WINDOWS_OPT = 11,
    MT_TYPE_WINDOWS_LIST = 12,
    MT_TYPE_EDIT_FIRST = 21,
    MT_TYPE_EDIT_SPECIAL = 27,
};

struct SmMenuItem {
    SmMenuItem *next;
    int type;
    char *label;
    int mnemonic; // position of the mnemonic character in the label, -1 none
    char *control;
    int accelerator;
    char *submenu_name;
    SmMenu *submenu; // resolved inside the same script, or null
    char *status_text;
    char *help_screen;
    char *memo;
    char *tm_class;
    int flags;
    int state;
    char *name;
    int reserved;
    MenuInstanceNode *instances;
    int order;
    char *active_pixmap, *inactive_pixmap, *armed_pixmap, *hot_pixmap;
    char *button_label;
    char *tool_tip;
    char *ext_help_tag;
    char *toolbar_name;
    ExtRecord *ext; // extension chain: the presentation layer's record of the item
};

struct SmMenu {
    SmMenu *next;
    SmMenuItem *items;
    int item_count;
    char *title;
    char *help_screen;
    char *entry_function;
    char *exit_function;
    int flags;
    int state;
    char *name;
    int reserved;
    MenuInstance *instances;
    char *ext_help_tag;
};

struct SmMenuScript {
    SmMenuScript *next;
    SmMenu *menus;
    int menu_count;
    char *name;
};

// Extension 9 of a screen or widget (a screen's popup uses type 18): its installed bar and the
// scripts of its location.
struct MenuExtension {
    ExtRecord ext;
    MenuInstall *installed;
    SmMenuScript *scripts;
};
constexpr int kExtMenuPopup = EXT_MENU_POPUP;

struct ToolbarEntry {
    SmMenuItem *item;
    ToolbarEntry *next;
    MenuInstance *instance;
};

struct MenuInstanceNode {
    SmMenuItem *item; // null for the root
    MenuInstance *menu_instance;
    int serial;
    int slot;
    int reserved;
    MenuInstanceNode *next; // next node of the same item
    MenuInstance *parent;   // null for the root
    ToolbarEntry *toolbar;  // root only
    ExtRecord *ext;         // extension chain: the presentation layer's record of the place
};

struct MenuInstance {
    SmMenu *menu;
    MenuInstanceNode *owner;
    int serial;
    int slot;
    int reserved;
    MenuInstance *next; // next instance of the same menu
    ExtRecord *ext;     // extension chain: the presentation layer's record of the instance
};

struct MenuInstall {
    MenuInstall *older;
    int location;
    char *script_name;
    char *menu_name;
    int flags; // 1 a name could not be copied, 2 needs redisplay
    SmMenuScript *script;
    SmMenu *menu;
    MenuInstanceNode *root;
};
constexpr int kInstallNameFailed = 1;
constexpr int kInstallRedisplay = 2;
constexpr int kMenuSlots = 6;

// --- menu_manager.cpp -------------------------------------------------------------------------

// Owned copy of a text (null stays null); a failed copy answers null with *failed set.
char *mn_text_copy(const char *text, bool *failed);
// The script list of a location (1, 2 or 4); null with *error set when there is none.
SmMenuScript **mn_scope_list(int location, int *error);
// As mn_scope_list, giving the current screen or field widget a menu extension first.
SmMenuScript **mn_scope_list_create(int location, int *error);
// A menu by location, script name and menu name (no script: every script, external menus
// passed over; no menu: the first). Null with *error set.
SmMenu *mn_find_menu(int location, const char *script, const char *menu, int *error,
                     SmMenuScript **found_script = nullptr);
// The menu extension of the current screen (type 9 or 18) or of its current field's widget.
MenuExtension *mn_screen_extension(SmScreen *screen, int type, bool create);
MenuExtension *mn_field_extension(SmScreen *screen, bool create);
// Frees a script with its menus (their instances go with them).
void mn_script_free(SmMenuScript *script);
// Sends a notification to the presentation layer when a control hook is installed.
void mn_notify(int code, long argument, void *data);
// Links items of type MI_SUBMENU to the menus of their script by name.
void mn_link_submenus(SmMenuScript *script, SmMenu *only = nullptr);
// Frees a menu and its items without touching lists (reader clean-up).
void mn_menu_free_plain(SmMenu *menu);
// The item's index in its menu, -1 when absent.
int mn_item_index(const SmMenu *menu, const SmMenuItem *item);

// Forgets every installation and application script (tests and shut-down).
void mn_manager_reset();

// --- menu_install.cpp -------------------------------------------------------------------------

int mn_request_install(int request, int argument, void *record);
void mn_refresh_bar();
void mn_validate_installs();
// Frees every node of an item (all trees).
void mn_item_free_nodes(SmMenuItem *item);
// Instantiates an item again under every installed instance of its menu.
void mn_item_instantiate_all(SmMenu *menu, SmMenuItem *item);
// Adds (add) or removes the item's toolbar entries in every instance of its menu; answers the
// first error other than MNERR_NOT_SUPPORTED.
int mn_toolbar_item(SmMenu *menu, SmMenuItem *item, bool add);
// Re-sorts the item's toolbar entries in every instance.
void mn_toolbar_resort(SmMenuItem *item);
// A menu instance is freed because its menu goes (notification 1288 already sent).
void mn_menu_instances_drop(SmMenu *menu);
// The menu extension is being freed: its installation goes, slots pointing at it are emptied.
void mn_extension_installs_drop(MenuExtension *extension);

// The item found by accelerator on the current bar, or null.
SmMenuItem *mn_find_accelerator(int key);
// 0 none, 1 mnemonic of an active bar item, 2 of an inactive one.
int mn_is_mnemonic(int character);
void mn_build_mnemonics(const SmMenu *menu, const SmMenuItem *first = nullptr);
// The submenu an item opens under an installation.
SmMenu *mn_item_submenu(SmMenuItem *item, const MenuInstall *install);
SmMenu *mn_find_menu_for_slot(int slot, const char *name);
// The current bar slot (-1 none) and a slot's top installation.
int mn_current_bar_slot();
MenuInstall *mn_slot_top(int slot);
// Puts a screen's installation into slot 1 (not owned there), or empties the slot.
void mn_slot_screen_set(MenuInstall *install);
// Forgets every installation (start-up of tests, shut-down).
void mn_install_reset();
