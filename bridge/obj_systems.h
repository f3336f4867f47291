// The component-system registry (vnt/sm_objsys.h) as the runtime's own modules see it.
#pragma once

#include "vnt/sm_objsys.h"

struct PropRequest;

// Getter and setter of the application property current_component_system: the getter answers
// the current number; the setter takes a registered number in 1..count, else PR_E_RANGE.
int pr_component_system_get(PropRequest *request);
int pr_component_system_set(PropRequest *request);
// Forgets every system and the current one (start-up of tests).
void sm_obj_systems_reset();
