// bridge/tp/ owns the runtime's side of transaction monitors and middleware servers
// (vnt/sm_xa.h): the XA functions, monitor commands and engine requests over the two hooks with
// the forwarders of the engine libraries (tp_hooks.cpp), the service requests through the
// server system (tp_service.cpp), and the application properties that hold the monitor's state
// (tp_props.cpp).
//
// This header: the monitor's property set, and the state of the module back to start.
//
// The property set: no other set of the transaction-monitor class (ids from 6144) exists in the
// runtime. This least one holds the six properties the XA functions read, each readable and
// settable on the application object, where the monitor's integration keeps them and scripts
// read them. Start-up does not register it: without a monitor the ids from 6144 answer
// PR_E_PROP (and the XA status queries with them); the integration of a monitor registers it.
#pragma once

// Registers the set (once): 0, or the registry's error.
int tp_props_install();
// The values back to their start (0 and empty), for tests.
void tp_props_reset();
// The XA timeout and the two forwarders' slots back to their start, for tests.
void tp_hooks_reset();
