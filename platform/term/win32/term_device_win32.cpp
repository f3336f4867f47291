// The terminal device on Windows: the runtime runs there through the MS-Windows driver, never
// in a console, so the device reports itself unusable and installs nothing.
#include "platform/term/term_device.h"

extern "C" int term_device_usable(void) { return 0; }

extern "C" int term_device_install(void) { return -1; }

extern "C" int term_device_window_size(int *, int *) { return -1; }
