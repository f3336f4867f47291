// The headless presentation driver: control and I/O hooks that show nothing, so that the
// runtime can start and stop without a display (checks of a installation, batch runs). It sets
// the keys up itself when asked, so that no key file is needed.
#pragma once

extern "C" {

// Installs both hooks, replacing any others.
void pi_headless_install(void);

} // extern "C"
