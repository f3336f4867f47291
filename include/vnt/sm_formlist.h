/* Memory-resident forms: screen images that the application links in and registers by name.
 * The opener of binary files by name looks here before libraries and directories. While the
 * menu manager drives a character-mode menu (its state is not -1) the images come from the
 * menu manager's form hook instead of the list. */
#ifndef VNT_SM_FORMLIST_H
#define VNT_SM_FORMLIST_H

#include "vnt/sm_kfile.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A row of a form list; a list ends with a row whose address is null. */
typedef struct SmFormEntry {
    const char *name;
    const void *address;
} SmFormEntry;

/* Appends the rows (with size 0: a 65520-byte image) and keeps the list sorted by name; 0, or -1
 * when memory runs out. */
int sm_formlist(const SmFormEntry *entries);
/* Appends one image of a known size. */
int sm_formlist_add(const char *name, const void *address, long size);
void sm_rmformlist(void);
/* A memory file over the named image, or null when the name is not listed. */
KFILE *sm_formlist_open(const char *name);

/* The menu manager's state: -1 normally, another value while it drives a menu. */
int sm_menu_state(void);
int sm_menu_state_set(int state);
/* The menu manager's form hook, asked with request 2 and a name; answers the image's address
 * (null: none) and may set its size (left 0: 65520 bytes). */
typedef const void *(*SmMenuFormHook)(int request, const char *name, long *size);
SmMenuFormHook sm_menu_form_hook(SmMenuFormHook hook);

#ifdef __cplusplus
}
#endif

#endif
