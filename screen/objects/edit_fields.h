// Edit records of fields and screens: reading and setting an edit by field number, field name
// or on the current screen, and the two element helpers that read a widget's edits.
#pragma once

#include "screen/objects/sm_screen.h"

// Stores the records of a key through edit_set_paired on the widget (or group) a field number
// or name names on the current screen; -1 for anything else. Setting the name (key 1) of a
// widget drops the screen's name index and the widget's local-data-block binding; setting the
// status text (key 6) refreshes the status line.
int field_edit_set(int field_no, int key, const unsigned char *records);
int field_n_edit_set(const char *name, int key, const unsigned char *records);
// The same for the current screen's own list; -1 without a current screen.
int screen_edit_set(int key, const unsigned char *records);
// Forgets a screen's field-name index, so lookups search linearly until it is built again.
void screen_name_index_invalidate(SmScreen *screen);

// The first data position of an element's text: leading blanks skipped for push and toggle
// buttons, then the count of the widget's edit 56 added, then blanks skipped; -1 when nothing
// remains, -2 when the widget has no edit 56.
int field_data_start(const SmElement *element, const char *text);
// The fill character of the widget's edit 97, blank when absent.
int field_fill_char(const SmElement *element);
