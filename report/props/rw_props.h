// report/props/ owns the report property set (base 2048): its names and class rows and their
// registration (rw_prop_set.cpp), the placement record of widgets and labels with its getter
// and setter (rw_placement.cpp), which property applies to which object in its present state
// and the node properties over the nodes' attributes (rw_node_props.cpp), and the application
// and screen properties with their process-wide values (rw_app_props.cpp).
#pragma once

#include <vector>

#include "property/core/pr_request.h"
#include "screen/objects/prop_names.h"
#include "screen/objects/sm_screen.h"

// The ids this room names beside vnt/sm_rw.h.
enum : int {
    RW_PROP_NAME = 47,         // a node's name
    RW_PROP_WIDGET_TYPE = 357, // a node's class
    RW_PROP_GROUP_BIT7 = 2419, // group flag bit 7, reached by id only
};

// The placement record of a widget or label (edit record 61): alignment, role and group-link
// numbers and three strings. A view: the strings point into the stored record, or at "".
struct RwPlacement {
    int alignment;
    int role;
    int group_link;
    const char *source;
    const char *reset_link;
    const char *second_link;
};
// What an object without a record reads.
constexpr int kRwNoGroupLink = 9999;

// Reads the object's record as far as it is whole: a number the record's length does not cover,
// and a string without its terminator inside the record (with every string after it), read as
// the defaults (0, 0, 9999, "").
void rw_placement_read(void *object, RwPlacement *out);
// Builds and stores the record: 0, or PR_E_PROP when it would be 256 bytes or longer or cannot
// be stored (the old record then stays).
int rw_placement_write(void *object, const RwPlacement *record);
// The record's bytes as written (length and key byte first); empty when it would not fit.
std::vector<unsigned char> rw_placement_bytes(const RwPlacement *record);

// 1 when the property applies to the object (a widget, label or node) in its present state.
int rw_prop_applies(void *object, int prop);

// The set's registration, once per process (a second call changes nothing): the result of the
// property system's registration.
int rw_prop_register();
// The name table as registered: 39 rows sorted by name, ended by a null row.
const PropName *rw_prop_names(int *count);

// The handlers of the class rows.
int rw_prop_get_placement(PropRequest *request);
int rw_prop_set_placement(PropRequest *request);
int rw_prop_get_node(PropRequest *request);
int rw_prop_set_node(PropRequest *request);
int rw_prop_get_old_miravel_compatible(PropRequest *request);
int rw_prop_set_old_miravel_compatible(PropRequest *request);
int rw_prop_get_view_full_page(PropRequest *request);
int rw_prop_set_view_full_page(PropRequest *request);
int rw_prop_get_poll_frequency(PropRequest *request);
int rw_prop_set_poll_frequency(PropRequest *request);
int rw_prop_get_merge_is_broken(PropRequest *request);
int rw_prop_set_merge_is_broken(PropRequest *request);

// The process-wide values behind the application properties.
int rw_poll_frequency();
int rw_merge_is_broken();
// old_miravel_compatible of a screen (null: the current screen).
int rw_screen_old_miravel_compatible(SmScreen *screen);
// The values back to their defaults (tests).
void rw_app_props_reset();
