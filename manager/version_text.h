// The version text that scripts read as P_VERNO.
#pragma once

#define SM_VERSION_TEXT_MAX 31

// The version text; made from the release numbers when nothing has set it.
const char *sm_version_text(void);
// Replaces the text (at most SM_VERSION_TEXT_MAX characters); null or empty lets the next
// reader make it from the release numbers again.
void sm_version_text_set(const char *text);
