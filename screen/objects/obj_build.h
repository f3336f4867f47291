// Laying objects onto a screen record: the primitives that the screen loader and the
// create-and-copy operations build on. Each keeps the screen's invariants: elements sit in the
// element table at their field numbers, display texts and boxes stay in screen-position order,
// group and table-view memberships carry their extension records.
#pragma once

#include "screen/objects/sm_screen.h"

// Grows the element table to hold at least count entries (new slots empty); 0, -1 on memory.
int screen_elements_reserve(SmScreen *screen, int count);

// A widget of count elements (1 to 255) of the on-screen length, the first at row and column
// and each further one row_step rows and col_step columns on, taking field numbers first_field
// onward. Element buffers are blank-filled. Null when memory runs out, or when a field number
// is below 1, beyond the table or already taken.
SmWidget *widget_new(SmScreen *screen, int first_field, int count, int row, int col,
                     int row_step, int col_step, int length, int type);
// The same with each element's field number given (fields[i] for element i): the elements of a
// widget need not take consecutive numbers (side-by-side arrays in position order interleave).
SmWidget *widget_new_fields(SmScreen *screen, const int *fields, int count, int row, int col,
                            int row_step, int col_step, int length, int type);

// A display text, inserted in screen-position order; null on memory.
SmLabel *label_insert(SmScreen *screen, int row, int col, const char *text, unsigned attr);
// A box, line or area, inserted in screen-position order; its shape flag comes from its
// corners (a box when both rows and columns differ, a vertical line when only the rows do).
SmArea *area_insert(SmScreen *screen, int first_row, int first_col, int last_row, int last_col,
                    unsigned attr);

// A group in the next slot of the group table; null on memory.
SmGroup *group_new(SmScreen *screen, unsigned char flags);
// Makes a widget a member of a group (extension 258); 0, -1 on memory or when it already is.
int group_add_member(SmGroup *group, SmWidget *widget);

// A table view at the end of the screen's list; null on memory.
SmTableView *table_view_new(SmScreen *screen);
// Appends a widget to a table view's members (extension 261); 0, -1.
int table_view_add_member(SmTableView *view, SmWidget *widget);
// The first table view of a screen, null when none.
SmTableView *screen_table_views(SmScreen *screen);

// A synchronised-array group at the end of the screen's list; null on memory.
SyncGroup *sync_group_new(SmScreen *screen);
// The first synchronised-array group of a screen, null when none.
SyncGroup *screen_sync_groups(SmScreen *screen);

// Gives a widget a scroll record (extension 257) with the maximum occurrences, its ring
// pointing to itself; answers the existing record when it has one. Null on memory.
ScrollRecord *widget_scroll_record(SmWidget *widget, int maximum);
// Puts a scrolling array into a synchronised-array group's ring; 0, -1 when it has no scroll
// record or is in a group already.
int sync_group_link(SyncGroup *group, SmWidget *widget);
