/* Cursor motion on the current screen: the field-to-field keys (TAB, BACK, NL, HOME, EMOH),
 * going to a field by number, occurrence, name, element or character offset, and the searches
 * that reach a field by typing. None of these runs exit or entry processing: the caller runs
 * the exit processing of the field being left, and the field input loop runs the entry
 * processing of the new field when it next starts on it. */
#ifndef VNT_SM_MOTION_H
#define VNT_SM_MOTION_H

#ifdef __cplusplus
extern "C" {
#endif

/* Field to field. sm_tab and sm_backtab: 0 when the cursor moved, negative when no field can
 * be entered. sm_home: the field entered, 0 when none (the cursor then stands at the top-left
 * corner with no current field). */
int sm_tab(void);
int sm_backtab(void);
int sm_nl(void);
int sm_home(void);
int sm_last(void);

/* Going to a field: 0, or -1 for no screen, a field number or occurrence out of range, or a
 * scroll that failed. Occurrence 0 means the field's own element. */
int sm_gofield(int field_no);
int sm_o_gofield(int field_no, int occurrence);
int sm_n_gofield(const char *name);
int sm_e_gofield(const char *name, int element);
int sm_i_gofield(const char *name, int occurrence);
int sm_off_gofield(int field_no, int offset);
int sm_o_off_gofield(int field_no, int occurrence, int offset);
int sm_n_off_gofield(const char *name, int offset);
int sm_e_off_gofield(const char *name, int element, int offset);
int sm_i_off_gofield(const char *name, int occurrence, int offset);

/* Menu mode of the current screen: request 0 asks, 1 sets, 2 clears, 3 toggles; the previous
 * state (1 on, 2 off), -1 for another request or no screen. */
int sm_mnutogl(int request);

/* Typing to reach a field. sm_type_ahead moves to the next field whose significant character
 * is the key (sm_type_ahead_test only searches): 1 one field matched, -1 the match was not
 * unique or is an array occurrence, 0 nothing matched. sm_item_select moves to the first field
 * whose text begins with the typed text (count characters compared). */
int sm_type_ahead(int key);
int sm_type_ahead_test(int key);
int sm_item_select(const char *text, int count);
/* The value checked against the items of a lookup screen: 0 found, -1 not (SM_TABLOOK shown,
 * the cursor on the field). */
int sm_table_lookup(int field_no, int occurrence, const char *value, const char *screen_name,
                    int length);

#ifdef __cplusplus
}
#endif

#endif
