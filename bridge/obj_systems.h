// The component-system registry (vnt/sm_objsys.h) as the runtime's own modules see it.
#pragma once

#include "vnt/sm_objsys.h"

// Forgets every system and the current one (tests).
void sm_obj_systems_reset();
