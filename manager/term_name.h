// The terminal name: the terminal type the runtime runs on, which selects terminal-qualified
// setup values and the key and video files.
#pragma once

#define SM_TERM_NAME_MAX 29

// The name, empty when not known yet.
const char *sm_term_name(void);
// Replaces the name, keeping at most SM_TERM_NAME_MAX characters; null empties it.
void sm_term_name_set(const char *name);
