// The cursor keys that the field input loop hands over: arrows between lines, occurrences and
// fields, the shift keys, word, line and occurrence edges, the extend-selection page keys, the
// exit chain that runs the exit processing of everything the cursor leaves, the cursor placement
// after a mouse click, character shifting inside the current field, and edit-mask texts.
//
// Key functions answer 0 when the key was handled (a refused exit processing consumes it and
// leaves the cursor where it was) and -1 when there is nowhere to go.
#pragma once

struct SmElement;

// UARR, DARR, EXTD, EXTU; LARR, RARR. flags: the key's motion bits (menu bit added here).
int sm_key_vertical(int key, int flags);
int sm_key_horizontal(int key, int flags);
// The searches of IN_VARROW and IN_HARROW; act 0 only reports whether a target exists (0) or
// not (-1).
int sm_arrow_search_vertical(int direction, int flags, int act);
int sm_arrow_search_horizontal(int direction, int flags, int act);
// The tab-order rules through the motion engine; without wrap a result past the table's end is
// refused.
int sm_arrow_by_motion(int direction, int flags, int act, int wrap, int with_edits);
// BOFD and EOFD; BOLN and EOLN; LWRD and RWRD.
int sm_key_occ_edge(int key);
int sm_key_line_edge(int key);
int sm_key_word(int key);
// EXTPU, EXTPD, EXTFB, EXTFE: -1 when the occurrence did not change.
int sm_key_extend_page(int key);
// When the current occurrence cannot be entered, tries EXTD and EXTU (or the reverse): 1 when
// the cursor stands on an enterable occurrence, -1 otherwise.
int sm_extend_select(int downward_first);
// LSHF, RSHF, LARR, RARR on a field's horizontal shift: 1 when the shift changed.
int sm_field_shift_key(int key);
int sm_elem_shift_key(SmElement *element, int key);
// Exit processing toward a target element (null: none); 0 allows the move.
int sm_exit_chain(int reason, int validation_mode, SmElement *target);
// Exit processing of the group whose exit is pending.
int sm_group_exit(int reason, int validate);
// Cursor placement after a mouse click recorded by the mouse layer: 1 when the click was
// consumed, else 0.
int sm_mouse_place(void);
// Character shifting in the current field: mode 0 removes the character at the cursor, mode 1
// opens a gap there (only when the character pushed out is a blank). 0, or -1.
int sm_field_shift_chars(int mode, int write_back);
int sm_field_delete_char(void);
int sm_field_open_gap(int write_back);
// Edit-mask texts and their (kind, character) pairs: the bytes written, -1 for a bad mask.
int sm_mask_to_pairs(char *output, const char *mask);
int sm_pairs_to_mask(char *output, const char *pairs);
