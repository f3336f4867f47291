/* Screen objects: edit records of fields and screens, and the object listings that scripts use
 * to enumerate the objects inside a container. */
#ifndef VNT_SM_OBJECTS_H
#define VNT_SM_OBJECTS_H

#ifdef __cplusplus
extern "C" {
#endif

/* The record {length, key, data} of a key in the edit list of the widget or group that a field
 * number or name names on the current screen, null when none. Colon-expanded values live in a
 * scratch buffer. */
const unsigned char *sm_edit_ptr(int field, int key);
const unsigned char *sm_n_edit_ptr(const char *name, int key);
/* The record of a key in the current screen's own edit list. */
const unsigned char *sm_fedit_ptr(int key);

/* Object listings: the ids of the objects inside a container, handed out one by one.
 * start answers the listing's id (-3 unknown object, -2 no memory); next the next id, -1 at
 * the end (the listing is then gone), -3 for an unknown listing; count the ids not yet handed
 * out; end frees the listing. */
int sm_list_objects_start(int id);
int sm_list_objects_next(int listing);
int sm_list_objects_end(int listing);
int sm_list_objects_count(int listing);

/* Deleting an object by id or by reference text: 0, -3 for an unknown id or a screen, -10 for
 * splitter frames and panes (a name that cannot be resolved answers its lookup error). */
int sm_obj_delete_id(int id);
int sm_obj_delete(const char *name);
/* Copying an object into a container (a screen, a tab card, a grid, a tab deck or a plain box):
 * the copy's id, -3 unknown id, -10 refused by the container, -103 does not fit, -2 the copy
 * could not be made. */
int sm_obj_copy_id(int id, int container_id);
int sm_obj_copy(const char *name, const char *container);

/* Sorting the occurrences of an array, and of every array synchronised with it, by the array's
 * values ("sm_obj_sort(i,i)": direction 1 ascending, 0 descending): 0 or an error code. The
 * column click of a grid ("sm_obj_sort_auto(i)") sorts the other way from the column's arrow
 * and turns the arrow. */
int sm_obj_sort(int id, int direction);
int sm_obj_sort_auto(int id);

#ifdef __cplusplus
}
#endif

#endif
