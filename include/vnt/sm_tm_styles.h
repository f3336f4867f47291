/* Application styles: in each transaction mode a field of a table view, and a menu item, gets
 * the style that its style class (DM_MODALITY, else a built-in class by the field's place)
 * names for the mode. The classes and styles come from the binary file "styles.sty" and from
 * the built-in tables. */
#ifndef VNT_SM_TM_STYLES_H
#define VNT_SM_TM_STYLES_H

#ifdef __cplusplus
extern "C" {
#endif

/* The styles switch; both answer the previous setting (1 on). */
int dm_disable_styles(void);
int dm_enable_styles(void);

/* Reads "styles.sty" (a library member of that name, else along the search path): frees the
 * styles read before, turns the switch on. 0; SM_MALLOC when memory runs out. A missing file or
 * one of a foreign kind leaves the built-in styles alone. */
int tm_load_styles(void);

/* Applies the styles of a mode: to every base field of the current screen; to the members of a
 * table view (occurrence 0: whole arrays); to one field (over count occurrences from first, or
 * the whole array for 0). 0 or the first failure (DM_TM_BAD_MODE for a mode outside 0-5). */
int tm_apply_mode_screen(int mode);
int tm_apply_mode_view(int mode, const char *view, int first, int count);
int tm_apply_mode_field(int mode, int field, int first, int count);

/* The current mode's styles for the items of the current menu bar and their submenus (when a
 * menu is shown): -1 without a menu manager or a current menu, else 0. */
int tm_apply_menu_styles(void);

/* Records the attributes every base field of the current screen has now (once per field). */
int tm_save_field_attrs(void);

#ifdef __cplusplus
}
#endif

#endif
