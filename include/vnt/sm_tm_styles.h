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

#ifdef __cplusplus
}
#endif

#endif
