// The status bar's side for the rest of the runtime (the exported part is vnt/sm_statbar.h):
// making it at start-up and the columns of its panes. The time panes read the date module's
// clock (sm_date_set_clock) and tick from the timer "s" of the key reader's timer list.
#pragma once

#include "vnt/sm_statbar.h"

// Makes the status bar with the message pane only; -1 when one exists or memory runs out.
int sm_statbar_create(void);
// Frees the status bar and every saved one (the message line then spans the whole line).
void sm_statbar_destroy(void);
// The position of the pane of a unique kind; -1 without a status bar or such a pane.
int sm_sb_pane_id(int kind);
// The first and last column of a pane; -1 for no such pane.
int sm_sb_pane_extent(int position, int *first, int *last);
// Lays a text into a pane from a column of the pane, at most `length` columns and never past
// the pane, in the current message attribute, and shows those columns; from column 0 the text
// also becomes the pane's own. A null text or a missing pane does nothing.
void sm_sb_put_text(int position, int column, int length, const char *text);
// The columns of the message pane: the first, and the one after its last. The whole line
// without a status bar.
void sm_sb_message_columns(int *first, int *end);
// Refreshes the time panes and the overstrike mark (the one-second timer does it).
void sm_sb_tick(void);
// Shows the insert mode in the overstrike pane, when there is one (at every change of mode).
void sm_sb_overstrike_refresh(void);
