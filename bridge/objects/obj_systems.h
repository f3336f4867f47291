// bridge/objects/ owns the object interface over outside component systems (vnt/sm_objsys.h):
// the registry of systems with the current and the server system, which system an object record
// belongs to, freeing records of kinds 13-16 (obj_systems.cpp); creating, calling and property
// access through a system (obj_calls.cpp); the generic error handler and the handler calls that
// every error and event handler of the bridges goes through (obj_handler.h).
//
// This header: the registry as the runtime's own modules see it, and the head of the records
// of kinds 15 and 16 (a component system's own record begins with it).
#pragma once

#include "screen/objects/sm_screen.h"
#include "vnt/sm_objsys.h"

struct SmForeignObjHead {
    SmObjHead head; // kind 15 or 16; owner null
    int bean;       // kind 16: nonzero for an enterprise bean (system 9), else a Java object (8)
};

// Forgets every system, the current and the server one (tests).
void sm_obj_systems_reset();
// Forgets the generic error handler (tests).
void sm_obj_handlers_reset();
