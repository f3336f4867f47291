// The built-in header record of the runtime's binary files (sm_pinquire code 16386).
#pragma once

#include "vnt/sm_options.h"

// The record itself; sm_pinquire hands out this pointer.
SmRuntimeHeader *sm_runtime_header(void);
// Copies the display size in (the screen manager's data set-up, after every display resize).
void sm_runtime_header_set_display(int rows, int cols);
