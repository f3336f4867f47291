// What the screen model asks of the property layer: a field reference to a property reads and
// writes it and counts its items, copying and scaling a widget change its field settings and
// carry its occurrences across, and a loaded ActiveX widget makes its property names known.
// The property layer sits above the model and fills these slots as it is linked; with a slot
// empty the model behaves as without properties (no object is found, nothing is set).
#pragma once

#include "vnt/sm_prop.h"

struct OccQueue;
struct SmWidget;

struct ScreenPropertySlots {
    // The property requests (pr_get_str, pr_set_str, pr_set_int, pr_max_items, pr_num_items)
    // and the property layer's last error.
    char *(*get_str)(unsigned flags, int id, int occurrence, int prop, int item);
    int (*set_str)(unsigned flags, int id, int occurrence, int prop, int item, const char *text);
    int (*set_int)(unsigned flags, int id, int occurrence, int prop, int item, int value);
    int (*max_items)(unsigned flags, int id, int prop);
    int (*num_items)(unsigned flags, int id, int occurrence, int prop);
    int (*last_error)(void);
    void (*set_last_error)(int error);
    // A field setting of a widget (fset_widget) and its occurrences saved and written back
    // (widget_save_occurrences, widget_restore_occurrences).
    int (*fset_widget)(SmWidget *widget, int code, int value);
    OccQueue *(*save_occurrences)(SmWidget *widget);
    int (*restore_occurrences)(SmWidget *widget, OccQueue *queue);
    // The property names of a loaded ActiveX widget (ax_prop_scan_widget).
    void (*activex_names)(SmWidget *widget);
};

// Fills the slots (a copy is kept); answers the slots filled before.
ScreenPropertySlots screen_property_slots_install(const ScreenPropertySlots &slots);

// The calls through the slots. With the slot empty: no text, PR_E_OBJID for a request and as
// the last error, -1 for a field setting or occurrences written back, null for saved ones.
char *prop_get_str(unsigned flags, int id, int occurrence, int prop, int item);
int prop_set_str(unsigned flags, int id, int occurrence, int prop, int item, const char *text);
int prop_set_int(unsigned flags, int id, int occurrence, int prop, int item, int value);
int prop_max_items(unsigned flags, int id, int prop);
int prop_num_items(unsigned flags, int id, int occurrence, int prop);
int prop_last_error(void);
void prop_set_last_error(int error);
int prop_fset_widget(SmWidget *widget, int code, int value);
OccQueue *prop_save_occurrences(SmWidget *widget);
int prop_restore_occurrences(SmWidget *widget, OccQueue *queue);
void prop_activex_names(SmWidget *widget);
