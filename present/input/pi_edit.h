// Text editing in fields on a window system. The user selects text inside a field's native
// control while the screen manager keeps the field's value and edits it only through keys. This
// module reads the control's selection (PiEditState, driver ops 0x200-0x20a) and turns the
// editing commands (delete, cut, copy, paste, drop, select all, clear) into the keys and packets
// that make the screen manager perform the same edit; it keeps the native selection in step when
// the user extends it with the selection keys. Nothing here writes a field's data: every change
// goes through the input queue, and the screen manager applies it in order.
//
// Field numbers named n below are 0-based (the field number less one), as the control hook
// passes them.
#pragma once

#include "vnt/pi_driver.h"

struct SmScreen;
struct SmElement;

// Fills the state for field n of the screen (the driver reads the selection, op 0x203): 0, or
// -9 when the field has no presentation object. select_all asks bit 2.
int pi_edit_state_of(int n, SmScreen *screen, bool select_all, PiEditState *state);
// Whether field n's control holds a selection.
int pi_field_edit_active(int n, SmScreen *screen);

// 2560, 4099: deletes the selection through keys, then lets the key through. 0 nothing was
// selected; 1 deleted (key 0); 2 deleted and the key performed or queued after the deletion.
int pi_edit_sync(int n, int key);
// 2561: the length of a selection inside one occurrence (its start offset to *start), else 0.
int pi_edit_selection_length(int n, int *start);
// 2562: collapses the selection; -9 without object, -8 without selection.
int pi_edit_collapse(int n);
// 4097: copies the selection to the clipboard; -9, -8, -10 when the driver fails.
int pi_edit_copy(int n);
// 4096: copies, then deletes the selection; -1 when the copy failed.
int pi_edit_cut(int n);
// 4098 (mode 1, the clipboard) and drops (mode 2): deletes the selection, then queues the text
// as a paste; -9 without object, -10 without text.
int pi_edit_paste(int n, int mode);
// 4100: selects the field's whole text and moves the cursor to its end.
int pi_edit_select_all(int n);
// Selects the text of a field (1-based) without moving the cursor: a field that shows its text
// selected on entry.
int pi_edit_select_field(int field_no, SmScreen *screen);
// 4101: replaces the selection with blanks; -9, -8.
int pi_edit_clear(int n);
// 2563: the selection keys. 1 the key was performed, 0 the screen manager moves as usual.
int pi_edit_extend_key(int key, SmElement *element);
// 2564: editing keys on word-wrapped text with a selection; 1 when handled.
int pi_edit_wrap_key(int key, SmElement *element);
// The editing requests on the current field (4096-4101).
int pi_edit_current(int request);
