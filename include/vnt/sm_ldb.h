/* The local data block: the runtime's application-wide store of named values. It is made of
 * screens loaded without being displayed (entries); their named fields are the values. While a
 * screen opens and while its entry or exit processing runs, its named fields bind to the
 * same-named entry fields; sm_allget copies the block into the current screen and sm_lstore
 * copies the screen back.
 *
 * Entries are kept newest first; lookups walk that order, so among active entries holding a
 * name the one loaded last wins. Handles are the entries' object ids. */
#ifndef VNT_SM_LDB_H
#define VNT_SM_LDB_H

#ifdef __cplusplus
extern "C" {
#endif

/* States */
#define LDB_ACTIVE 2
#define LDB_READ_ONLY 3

int sm_ldb_init(void);
int sm_ldb_load(const char *name);
int sm_ldb_unload(const char *name);
int sm_ldb_h_unload(int handle);
int sm_ldb_state_get(const char *name, int state);
int sm_ldb_h_state_get(int handle, int state);
int sm_ldb_state_set(const char *name, int state, int value);
int sm_ldb_h_state_set(int handle, int state, int value);
int sm_ldb_is_loaded(const char *name);
int sm_ldb_handle(const char *name);
int sm_ldb_next_handle(int handle);
char *sm_ldb_name(int handle);
int sm_ldb_get_active(void);
int sm_ldb_get_inactive(void);
int sm_ldb_get_next_active(int handle);
int sm_ldb_get_next_inactive(int handle);
int sm_ldb_push(void);
int sm_ldb_pop(void);
int sm_dd_able(int on);

int sm_n_ldb_fldno(const char *field, const char *entry);
int sm_n_ldb_h_fldno(const char *field, int handle);

/* Entry field text: buffer, field (number or name), occurrence, then entry name or handle.
 * The text copy's result, or -2 when the entry does not exist or no entry is loaded. */
int sm_ldb_getfield(char *buffer, int field_no, const char *entry);
int sm_n_ldb_getfield(char *buffer, const char *field, const char *entry);
int sm_o_ldb_getfield(char *buffer, int field_no, int occurrence, const char *entry);
int sm_i_ldb_getfield(char *buffer, const char *field, int occurrence, const char *entry);
int sm_ldb_h_getfield(char *buffer, int field_no, int handle);
int sm_n_ldb_h_getfield(char *buffer, const char *field, int handle);
int sm_o_ldb_h_getfield(char *buffer, int field_no, int occurrence, int handle);
int sm_i_ldb_h_getfield(char *buffer, const char *field, int occurrence, int handle);
int sm_ldb_putfield(int field_no, const char *entry, const char *text);
int sm_n_ldb_putfield(const char *field, const char *entry, const char *text);
int sm_o_ldb_putfield(int field_no, int occurrence, const char *entry, const char *text);
int sm_i_ldb_putfield(const char *field, int occurrence, const char *entry, const char *text);
int sm_ldb_h_putfield(int field_no, int handle, const char *text);
int sm_n_ldb_h_putfield(const char *field, int handle, const char *text);
int sm_o_ldb_h_putfield(int field_no, int occurrence, int handle, const char *text);
int sm_i_ldb_h_putfield(const char *field, int occurrence, int handle, const char *text);

/* Copying the block into the current screen (careful mode: leave what the user modified) and
 * back. sm_allget answers 0 also when some value could not be written (callers rely on it);
 * sm_lstore answers -3 then. */
int sm_allget(int careful);
int sm_lstore(void);
/* One screen field: 0; -1 the screen field cannot be referenced; -2 lookup off, nothing loaded
 * or no entry field of the screen field's name; -3 a store could not write; -4 unknown entry. */
int sm_h_ldb_fld_get(int careful, int handle, int field_no);
int sm_n_ldb_fld_get(int careful, const char *entry, int field_no);
int sm_h_ldb_n_fld_get(int careful, int handle, const char *field);
int sm_n_ldb_n_fld_get(int careful, const char *entry, const char *field);
int sm_h_ldb_fld_store(int handle, int field_no);
int sm_n_ldb_fld_store(const char *entry, int field_no);
int sm_h_ldb_n_fld_store(int handle, const char *field);
int sm_n_ldb_n_fld_store(const char *entry, const char *field);

/* Called by the window opener when a screen has been opened and its entry processing has run,
 * while it is still the current screen: copies the block in when the screen still binds to it
 * (screen flag 0x1000000), then ends the binding. 0. */
int sm_ldb_screen_opened(int careful);

#ifdef __cplusplus
}
#endif

#endif
