/* Field settings by code: change one layout setting of a field or array (FD_LINE 16384 to
 * FD_TASIZE 16405, vnt/sm_options.h) and everything it implies, keeping the field's data.
 * 0, or -1 with nothing changed. The edit-record family stores a text as the edit record whose
 * key is the ED_ code less 768 (no text deletes it). */
#ifndef VNT_SM_FSET_H
#define VNT_SM_FSET_H

#ifdef __cplusplus
extern "C" {
#endif

int sm_fset(int field_no, int code, int value);
int sm_o_fset(int field_no, int occurrence, int code, int value);
int sm_n_fset(const char *name, int code, int value);
int sm_e_fset(const char *name, int element, int code, int value);
int sm_i_fset(const char *name, int occurrence, int code, int value);
/* By object id (id space in the low bits of id_flags). */
int sm_obj_fset(int id_flags, int object_id, int occurrence, int code, int value);

int sm_edit_set(int field_no, int code, const char *text);
int sm_o_edit_set(int field_no, int occurrence, int code, const char *text);
int sm_n_edit_set(const char *name, int code, const char *text);
int sm_e_edit_set(const char *name, int element, int code, const char *text);
int sm_i_edit_set(const char *name, int occurrence, int code, const char *text);
int sm_obj_edit_set(int id_flags, int object_id, int code, const char *text);

#ifdef __cplusplus
}
#endif

#endif
