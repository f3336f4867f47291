// report/startup/ owns the report writer's face towards the runtime's start-up and the layers
// below: sm_rw_init (rw_init.cpp), which opens the writer's library and installs its hook,
// script functions and property set, and the control hook itself (rw_control.cpp), through
// which the screen objects, screen files, the property system, the screen manager and the
// script engine reach the writer (the requests are listed in vnt/rw_hooks.h).
#pragma once

// The report writer's library, opened as a system library along SMPATH.
constexpr const char *kRwLibrary = "vntrw4.lib";

// The control hook: the answer to a request; 0 for a request the writer does not serve.
int rw_ctrl_callback(int request, long argument, void *data);
// The runtime shuts down: the writer's records and kept texts are let go.
void rw_shutdown();
