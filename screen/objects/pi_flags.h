// Presentation flags: attributes the presentation interface keeps in an object's edit list
// under key 62. Flags below 128 are texts (subkey = flag); flags 128 to 159 are bits of one
// packed record {key 62, subkey 1} of exactly 4 data bytes. Key 60 holds lists of presentation
// texts, one list per subkey.
#pragma once

#include "screen/objects/sm_screen.h"

#define PI_FIRST_BIT_FLAG 128
#define PI_FLAG_BYTES 4

// A text flag: its text, null when absent. A bit flag: *set tells whether it is set; answers
// the packed record's data, null when there is none (a damaged record of another length counts
// as absent).
const char *pi_flag_get(ExtRecord *chain, int flag, int *set);
// The 4 data bytes of a packed bit record given by its length byte, null for a record of
// another length (damaged) or a null record.
const unsigned char *pi_flag_packed_data(const unsigned char *record);
// Stores a text flag (null or empty deletes; the same text again changes nothing) or sets or
// clears a bit flag (the packed record goes when all its bits are clear). Numeric text flags
// are stored with "." as their decimal point whatever the locale. 0, or the edit-list error.
int pi_flag_set(void *object, int flag, int on, const char *text);
// Clears the position and size text flags of an object (a screen's own set for kind 0).
void pi_flags_reset(int kind, void *object);
// For a screen whose presentation-reset byte is 1: pi_flags_reset on the screen and every
// widget, display text and box of it (after loading, before saving). Nothing otherwise.
void pi_flags_reset_screen(SmScreen *screen);
// Adds a text at the end of the key-60 list of a subkey; -2 for an empty or null text.
int pi_string_add(void *object, int subkey, const char *text);
// The i-th text (from 0) of a subkey's key-60 list, null when none.
const char *pi_string_get(ExtRecord *chain, int subkey, int i);
