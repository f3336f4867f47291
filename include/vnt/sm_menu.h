/* The menu interface: every sm_menu_, sm_mnitem_ and sm_mnscript_ function packs its arguments
 * into a MenuRequest and sends one numbered request to the menu manager through the menu hook;
 * the answer is kept for sm_menu_bar_error. Without a menu manager the functions answer
 * MNERR_NOT_SUPPORTED (-3) and keep nothing. */
#ifndef VNT_SM_MENU_H
#define VNT_SM_MENU_H

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes */
#define MNERR_OK 0
#define MNERR_SCRIPT (-1)
#define MNERR_EMPTY_SCOPE (-2)
#define MNERR_NOT_SUPPORTED (-3)
#define MNERR_MENU (-4)
#define MNERR_ITEM (-5)
#define MNERR_DATA (-6)
#define MNERR_MALLOC (-7)
#define MNERR_NULL (-8)
#define MNERR_READ_ONLY (-9)
#define MNERR_LOCATION (-10)

/* Locations of menu scripts (a bit set) */
#define MNL_APPLIC 1
#define MNL_SCREEN 2
#define MNL_FIELD 4
#define MNL_ANY 7

/* Item properties the runtime itself changes */
#define SM_MNI_INDICATOR 208
#define SM_MNI_ACTIVE 209

/* Install slots */
#define MNS_APPLIC 0
#define MNS_SCREEN 1
#define MNS_SYSTEM 2
#define MNS_FIELD 3
#define MNS_OVERRIDE 4
#define MNS_SCRN_POPUP 5
#define MNS_SCOPES 6

/* Menu properties */
#define MN_NAME 101
#define MN_TITLE 102
#define MN_TEAR 103
#define MN_EXTERNAL 104
#define MN_NUM_ITEMS 105
#define MN_ENTRY_FNC 111
#define MN_EXIT_FNC 112

/* Item properties (205, 206, 208, 209, 211, 217, 218 and 225 also apply to menus) */
#define MNI_NAME 201
#define MNI_LABEL 202
#define MNI_CONTROL 203
#define MNI_ACCEL 204
#define MNI_SHOW_ACCEL 205
#define MNI_SEP_STYLE 206
#define MNI_SUBMENU 207
#define MNI_INDICATOR 208
#define MNI_ACTIVE 209
#define MNI_STAT_TEXT 210
#define MNI_HELP_SCREEN 211
#define MNI_HELP_TAG 211
#define MNI_QEL_HELP 211
#define MNI_IS_HELP 212
#define MNI_MEMO 213
#define MNI_TM_CLASS 214
#define MNI_MNEMONIC 215
#define MNI_TYPE 216
#define MNI_ACCEL_ACTIVE 217
#define MNI_RIGHT_2_LEFT 218
#define MNI_DISPLAY_ON 219
#define MNI_ORDER 220
#define MNI_ACT_PIXMAP 221
#define MNI_INACT_PIXMAP 222
#define MNI_ARM_PIXMAP 223
#define MNI_TOOL_TIP 224
#define MNI_EXT_HELP_TAG 225
#define MNI_HOT_PIXMAP 226
#define MNI_BUTTON_LABEL 227
#define MNI_TOOLBAR_NAME 228

/* Item types */
#define MI_SEPARATOR 1
#define MI_SUBMENU 2
#define MI_ACTION_BTTN 3
#define MI_TOGGLE_BTTN 4
#define MT_WINDOWS_OPT 11
#define MT_WINDOWS_LIST 12
#define MT_EDIT_CUT 21
#define MT_EDIT_DELETE 22
#define MT_EDIT_PASTE 23
#define MT_EDIT_SELECT 24
#define MT_EDIT_COPY 25
#define MT_EDIT_CLEAR 26
#define MT_EDIT_SPECIAL 27

/* MNI_DISPLAY_ON values */
#define DISPLAY_MENU 0
#define DISPLAY_NEITHER 16384
#define DISPLAY_BOTH 32768
#define DISPLAY_TOOL 49152

/* The string readers' result buffer holds this many bytes (longer values are cut). */
#define SM_MENU_STRING_MAX 260

/* The record of a request (all zero but the item position, -1, when a request starts). */
typedef struct MenuRequest {
    int location;
    const char *script;
    const char *menu;
    const char *item;
    int position;
    int property;
    int int_value;
    char *string_value;
    void *install;
} MenuRequest;

/* The menu hook: request code, integer argument, record; answers a result code. */
typedef int (*SmMenuHook)(int request, int argument, void *record);
/* Installs the menu hook (null removes it); answers the one before. */
SmMenuHook sm_menu_hook_set(SmMenuHook hook);
int sm_menu_hook_installed(void);

/* The menu manager of this runtime (what sm_mncrinit6 puts into the menu hook). */
int sm_menu_manager(int request, int argument, void *record);

/* The menu driver hook: the character-mode menu driver, (operation, argument, record) to a
 * pointer to an integer result or null. Set by sm_mncrinit6 only without a presentation
 * driver. */
typedef int *(*SmMenuDriver)(int operation, int argument, void *record);
SmMenuDriver sm_menu_driver(void);
SmMenuDriver sm_menu_driver_set(SmMenuDriver driver);

/* Start-up: the character-mode driver (without a presentation driver) and the menu manager. */
int sm_mncrinit6(void);
/* The lines kept for the character-mode menu bar (behaviour option MB_LINES_PROT). */
void sm_menu_lines_init(void);
int sm_menu_lines_reserved(void);

int sm_mnscript_load(int location, const char *file);
int sm_mnscript_unload(int location, const char *file);
int sm_menu_create(int location, const char *script, const char *menu);
int sm_menu_change(int location, const char *script, const char *menu, int property, int int_value,
                   const char *string_value);
int sm_menu_get_int(int location, const char *script, const char *menu, int property);
char *sm_menu_get_str(int location, const char *script, const char *menu, int property);
int sm_menu_delete(int location, const char *script, const char *menu);
int sm_mnitem_create(int location, const char *script, const char *menu, int position, int type,
                     const char *name);
int sm_n_mnitem_create(int location, const char *script, const char *menu, const char *before,
                       int type, const char *name);
char *sm_mnitem_get_str(int location, const char *script, const char *menu, int position, int property);
char *sm_n_mnitem_get_str(int location, const char *script, const char *menu, const char *item,
                          int property);
/* The fixed-location item changes of scripts. */
int sm_mnitem_change_i_app(const char *script, const char *menu, int position, int property, int value);
int sm_mnitem_change_i_screen(const char *script, const char *menu, int position, int property, int value);
int sm_mnitem_change_i_field(const char *script, const char *menu, int position, int property, int value);
int sm_mnitem_change_i_any(const char *script, const char *menu, int position, int property, int value);
int sm_mnitem_change_s_app(const char *script, const char *menu, int position, int property, const char *value);
int sm_mnitem_change_s_screen(const char *script, const char *menu, int position, int property,
                              const char *value);
int sm_mnitem_change_s_field(const char *script, const char *menu, int position, int property,
                             const char *value);
int sm_mnitem_change_s_any(const char *script, const char *menu, int position, int property, const char *value);
int sm_n_mnitem_change_i_app(const char *script, const char *menu, const char *item, int property, int value);
int sm_n_mnitem_change_i_screen(const char *script, const char *menu, const char *item, int property, int value);
int sm_n_mnitem_change_i_field(const char *script, const char *menu, const char *item, int property, int value);
int sm_n_mnitem_change_i_any(const char *script, const char *menu, const char *item, int property, int value);
int sm_n_mnitem_change_s_app(const char *script, const char *menu, const char *item, int property,
                             const char *value);
int sm_n_mnitem_change_s_screen(const char *script, const char *menu, const char *item, int property,
                                const char *value);
int sm_n_mnitem_change_s_field(const char *script, const char *menu, const char *item, int property,
                               const char *value);
int sm_n_mnitem_change_s_any(const char *script, const char *menu, const char *item, int property,
                             const char *value);
/* The script name stored with a slot's top installation; null for a bad or empty slot. */
char *sm_inst_script(int slot);
/* Opens the popup menu as if the mouse were clicked at the cursor; -3 without a screen. */
int sm_popup_at_cur(void);

/* Names the outer subsystems use. sm_menu_popup_changed tells the menu manager that a
 * screen's popup menu changed (request 47); sm_menu_popup_query has it store the tree that pops
 * up now (request 61). Both answer -3 without a menu manager. sm_menu_bar_slots reads the six
 * menu-bar slots (the top installation of each), the current slot (-1 none) and whether a menu
 * manager is installed; 0, or -1 for a null record. */
#define SM_MENU_BAR_SLOTS 6
typedef struct SmMenuBarSlot {
    void *menu;
    const char *script;
    const char *menu_name;
    int location; /* MNL_ location of the script, for the sm_mnitem_ functions */
} SmMenuBarSlot;
typedef struct SmMenuBarSlots {
    SmMenuBarSlot slot[SM_MENU_BAR_SLOTS];
    int current;
    int manager_installed;
} SmMenuBarSlots;
int sm_menu_popup_changed(void *screen);
int sm_menu_popup_query(void **install);
int sm_menu_bar_slots(SmMenuBarSlots *slots);
/* The menu-item help context: the menu item the presentation layer asks help for. While it is
 * set, HELP and CSHLP give that item's external help tag (MNI_EXT_HELP_TAG) to the help hook,
 * else show its help screen (MNI_HELP_SCREEN); an item with neither shows SM_NOHELP and the
 * context is dropped. sm_help_menu_item_set copies the item (null or location 0 clears); 0, or
 * -1 out of memory. sm_help_menu_item reads it (null when none). */
typedef struct SmHelpMenuItem {
    int location;
    const char *script;
    const char *menu;
    int position;
} SmHelpMenuItem;
int sm_help_menu_item_set(const SmHelpMenuItem *item);
const SmHelpMenuItem *sm_help_menu_item(void);
/* Shows a text through the help hook, else in a message box; the hook's or box's answer. */
int sm_help_text_show(const char *text, const char *title);
/* Keeps a transfer text (sm_transfer) that the next item selection applies before it runs;
 * null forgets it. 0, or -1 out of memory. */
int sm_help_transfer_pending(const char *text);
/* 1 for an option menu or combo box without a list-source edit, else 0. */
int sm_optmnu_is_plain(const void *widget);

/* Internal entry points of the runtime. */
void sm_menu_obj_freed(void *extension);
int sm_menu_bar_refresh(void);
int sm_menu_key_filter(int key);
/* 1 when the menu bar in force is the screen's own installation, else 0. */
int sm_menu_bar_is_screens(void *screen);
int sm_menu_softkey_key(int key);
int sm_menu_flush(void);
int sm_menu_drop_screen_popup(void *screen);
int sm_menu_ext_make(void *holder);
int sm_menu_popup_install(void *record);
int sm_menu_soft_bar(int on);
void *sm_menu_slot_top(int slot);
int sm_menu_slot_push(int slot, void *install);
int sm_menu_slot_pop(int slot);
int sm_menu_install_free(void *install);
/* Request 13: choose and show the bar. */
int sm_menu_choose_bar(void);
/* Stores a result for sm_menu_bar_error (the manager's own entry points). */
void sm_menu_last_result_set(int result);
int sm_menu_install(int slot, int locations, const char *script, const char *menu);
int sm_menu_remove(int slot);
int sm_mnitem_delete(int location, const char *script, const char *menu, int position);
int sm_n_mnitem_delete(int location, const char *script, const char *menu, const char *item);
int sm_mnitem_change(int location, const char *script, const char *menu, int position, int property,
                     int int_value, const char *string_value);
int sm_n_mnitem_change(int location, const char *script, const char *menu, const char *item,
                       int property, int int_value, const char *string_value);
/* Integer readers: the value, or -1 (told from a value of -1 only by sm_menu_bar_error). */
int sm_mnitem_get_int(int location, const char *script, const char *menu, int position, int property);
int sm_n_mnitem_get_int(int location, const char *script, const char *menu, const char *item,
                        int property);
int sm_menu_bar_error(void);

#ifdef __cplusplus
}
#endif

#endif
