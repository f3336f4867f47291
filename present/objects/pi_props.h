// The presentation property set of the property system (names and ids in vnt/sm_pi_props.h):
// its registration, the dispatch of a changed attribute to the presentation record of the
// object, and the application values it keeps.
#pragma once

#include "vnt/sm_pi_props.h"

// Hands a changed attribute to the presentation record of the object (screen 0, widget 2,
// label 3, box 4); other kinds, or objects without a record, are ignored.
void pi_prop_changed(int attribute, int kind, void *object);
// The message-box width in pixels (70 to 4096, 240 at first).
int pi_message_box_width();
// Forgets the registration and the kept values (tests, shut-down; the property registry is
// reset on its own).
void pi_props_reset();
