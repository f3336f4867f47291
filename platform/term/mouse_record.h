// A recording mouse driver for tests: scripted events (cell, buttons, modifiers, time), handed
// out as MOUS keys through the mouse support's ready and read requests, and a list of the
// requests the driver received. Installed in list 24 under the name "record".
#pragma once

#include <string>
#include <vector>

// Installs the driver (and forgets earlier events and requests); flags are the capability
// flags it reports (manager/mouse/mouse_support.h MOUSE_DRIVER_...).
void mouse_record_install(int flags = 0);
// Disables the entry in list 24 (the mouse support forgets it when it stops).
void mouse_record_uninstall();
// An event: the pointer at a display cell with these buttons down (bit 0 button 1, ...) at a
// time in milliseconds of the driven clock.
void mouse_record_event(int row, int column, int buttons, unsigned int time, int shift = 0, int ctrl = 0);
// Events not yet read.
int mouse_record_pending();
// The requests received, as "start", "stop", "flags", "keys", "ready", "read", "decode",
// "reset", "show", "hide", ...; handed over and forgotten.
std::vector<std::string> mouse_record_requests();
