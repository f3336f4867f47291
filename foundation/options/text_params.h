// Text parameters: release of what sm_pset leaves in a screen record.
#pragma once

struct SmScreen;

// Frees the copy of a script's text that sm_pset_script stored in the screen's pointer word
// (code 512), if the word holds one. Whoever frees a screen record calls this first.
void sm_pset_screen_release(SmScreen *screen);
