// Object property lists: per-occurrence values of one property of a widget (the push-button
// control strings of property 52 above all), kept as extension 25 records, one per property
// id, whose 250-character items live in a scrolling store.
#pragma once

#include "screen/objects/sm_screen.h"
#include "vnt/sm_scroll.h"

#define OPROP_ITEM_WIDTH 250

struct OpropList {
    ExtRecord ext;
    int key;            // the property id whose values the list holds
    SmScrollFunc store; // keeps the items
    void *store_data;
    int count;          // items the store holds
    SmWidget *widget;
    int maximum;        // the widget's maximum occurrences
};

// A new list of the key (replacing one of that key): the widget's own scrolling store for a
// scrolling array, else the installed default store, else the vector store; item count 1.
OpropList *oprop_new(SmWidget *widget, int key);
OpropList *oprop_find(SmWidget *widget, int key);
int oprop_count(SmWidget *widget);
// Copies item (from 1) into buffer (at least 251 bytes) without its trailing blanks; -1 when
// there is no list, buffer or store, or the item is above the count.
int oprop_get_text(OpropList *list, int item, char *buffer);
// Stores the first 250 characters of text as item, raising the count to the item first; -1
// when there is no list, text or store, the item is above the maximum or the count cannot be
// raised; else the store's answer.
int oprop_set_text(OpropList *list, int item, const char *text);
// Sets the count (at most the maximum); 0, or -1 when the store reached another count.
int oprop_set_count(OpropList *list, int n);
int oprop_last_nonblank(OpropList *list);
// Occurrences inserted into or deleted from the widget's array: every list follows. 0 or -1.
int oprop_insert_all(SmWidget *widget, int position, int n);
int oprop_delete_all(SmWidget *widget, int position, int n);
void oprop_set_max_all(SmWidget *widget, int maximum);
// Frees the store and the record (the caller has unlinked it).
void oprop_free(OpropList *list);
void widget_free_oprops(SmWidget *widget);
void screen_free_oprops(SmScreen *screen);
