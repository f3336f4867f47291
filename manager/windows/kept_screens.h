// Memory-resident screens: names whose screen record is kept after its window closes, so the
// next opening reuses the record (with the values of the last opening) instead of reading the
// file again. The screen manager's window opener asks here first, and its closer offers the
// closing window's record.
#pragma once

#include "screen/objects/sm_screen.h"

// Whether an opening of the name can use a kept record (row -1: an opening as the base form,
// which may also take the record of a window that has the screen open).
int svscreen_in_use(const char *name, int row);
// Opens the kept record as a window; the open result.
int svscreen_open(const char *name, int row, int column);
// Called as the top window closes: 1 when the registry keeps its record (the closer must not
// free it), else 0.
int svscreen_keep_current(void);
// The registered canonical name of a screen name, null when it is not registered.
const char *svscreen_name(const char *name);
// Drops every registration and frees the kept records not open in a window (shut-down, tests).
void svscreen_reset(void);
