// Option menus and combo boxes (widget types 8 and 12): the item list each keeps, filled from its
// source, and the keys that open and move through it.
//
// The source is the widget's list-source edit (87): items filled from another screen when the
// widget's screen opens (kind 0) or when the list is first needed (kind 1), or fixed items, one
// per edit 26 (kind 2). A widget without edit 87 lists its own occurrences (kind 3).
//
// The list is an extension (262) of the widget: built on first use, marked stale after each key
// handled and whenever the list properties change, rebuilt on the next use, freed with the
// widget (ext_free) or when its source goes.
#pragma once

#include "screen/objects/option_list.h"
#include "screen/objects/sm_screen.h"

struct InputKey;

// The widget's current list, built when missing or stale; null for other widget types or on
// failure. With at_open set only a list filled from a screen at opening (kind 0) is built.
OptionList *sm_optmnu_build_list(SmWidget *widget, int at_open);
// Builds the at-open lists of every option menu of a screen that was just read.
void sm_optmnu_fill_at_open(SmScreen *screen);
// With free_it the list and its extension go; without, the list is marked stale. Nothing while
// the list window is being filled.
void sm_optmnu_list_invalidate(SmWidget *widget, int free_it);
// Drops the lists of every option menu of a screen.
void sm_optmnu_free_all(SmScreen *screen);
// The 1-based number of the first item whose first n characters equal the field's text (n the
// field's length); 0 when none or no list.
int sm_optmnu_find_item(SmElement *element);
// An option menu or combo box without a list-source edit.
bool sm_optmnu_has_no_source(const SmWidget *widget);
// Frees an item-list extension record (called by ext_free).
void sm_optmnu_list_free(ExtRecord *record);

// Key handling of an option-menu field for the field input loop: 1 handled (the key may be
// changed), 0 not handled, -2 refused, 2 leave the screen.
int sm_optmnu_key(InputKey *k);
// Moves the selection of the option menu at the element for a key from item n: the item chosen
// shown in the field (or the array scrolled to it); 1, -1 when nothing matched.
int sm_optmnu_select(SmElement *element, OptionList *list, int key, int current);

extern "C" {
// The object id of the option menu whose list is being filled from a screen (0 outside a fill).
int sm_optmnu_id(void);
// The list window's field-entry function ("fentry"): the option field takes the item the
// cursor enters, except on the first entry after the list opens and on entries flagged 0x100.
int sm_optmnu_fentry(int field_no, const char *text, int occurrence, int flags);
}
