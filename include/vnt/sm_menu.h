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

int sm_mnscript_load(int location, const char *file);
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
