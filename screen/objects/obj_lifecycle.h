// Creating, copying and deleting objects of a loaded screen while the program runs, and the
// repair of a screen's derived tables (field order, field numbers, groups, name index) after
// objects were added, copied, moved or removed.
#pragma once

#include "screen/objects/sm_screen.h"

// ---- Derived tables ----
// Sorts the element table by position, renumbers, stores the default and cancel buttons back
// into the screen's edits, rebuilds groups and the name index, recolours, re-aligns the
// synchronised groups and marks the window for redraw.
void screen_refresh_tables(SmScreen *screen);
// The element table compacted, sorted by position and renumbered (screen_renumber_specials).
void screen_sort_fields(SmScreen *screen);
// Every element takes its table index plus one as field number; the current field, default
// and cancel buttons follow their elements (the buttons only while they are push buttons).
void screen_renumber_specials(SmScreen *screen);
// Group slots in order of first member, member ranges and counts, one-selection groups
// normalised, groups without members freed.
void screen_build_groups(SmScreen *screen);

// ---- Deleting ----
// Objects of outside component systems (kinds 13-16) are freed by their bridge: the object
// interface fills this slot, and deleting such an object by id answers what it answers (-10
// while the slot is empty). Filling answers the previous slot.
typedef int (*ObjForeignDestroy)(void *record);
ObjForeignDestroy obj_set_foreign_destroy(ObjForeignDestroy destroy);
inline bool obj_kind_is_foreign(int kind) { return kind >= SM_OBJ_COM_DISPATCH && kind <= SM_OBJ_JAVA; }
// Frees one object by kind; 1 for groups and widgets (the caller refreshes the tables), else 0.
int obj_delete_by_kind(int kind, void *object);
// Takes a widget out of the element table (and its grid, default and cancel buttons), then
// frees it. Field numbers are repaired by screen_refresh_tables.
void widget_remove(SmWidget *widget);
// Frees a widget record and everything it owns; it must no longer be in the element table.
// Before the record itself goes (widget_free_record), everything else that points at the
// widget lets go of it: its tab card's objects, the presentation, the name index, the block
// bindings, the cursor, table views, its scrolling store, grid columns and groups.
void widget_free(SmWidget *widget);
// Drops every member's membership, frees the group and closes the gap in the group table.
void group_delete(SmGroup *group);
void table_view_free(SmTableView *view);
void table_view_detach_members(SmTableView *view);
void table_view_rebuild_members(SmScreen *screen);
// Frees a display text or a box (unlinked from the screen's list).
void label_delete(SmLabel *label);
void area_delete(SmArea *area);

// ---- Creating and copying ----
// Makes a widget a scrolling array (a new scroll record and store); 0, -1.
int widget_make_scrolling(SmWidget *widget, int maximum, int flags, int increment);
// A copy of a widget appended to a screen's element table; null on failure (nothing left).
SmWidget *widget_copy(SmScreen *screen, SmWidget *widget);
// A new one-element widget of length 1 and attribute 7.
SmWidget *widget_new_blank(SmScreen *screen);
SmGroup *group_copy(SmScreen *screen, SmGroup *group);
SmGroup *group_by_name(SmScreen *screen, const char *name);
SmTableView *table_view_copy(SmScreen *screen, SmTableView *view);
SmTableView *table_view_copy_unique(SmScreen *screen, SmTableView *view);
SmTableView *table_view_by_name(SmScreen *screen, const char *name);
// A copy of an object in a screen (widgets, groups, display texts, boxes, table views,
// synchronised groups); null on failure.
void *obj_copy_by_kind(int kind, void *object, SmScreen *screen);
// Moving objects: widgets through the field settings, display texts and boxes directly.
int obj_move_to(int kind, void *object, int row, int column);
int obj_move_by(void *object, int row_delta, int column_delta);
