// Lookup of installed functions by kind and name, for the script engine and every caller that
// runs a hook or list function by name.
#pragma once

#include "vnt/sm_install.h"

extern "C" {

// The entry of a name (a call text: the name ends at "(" or white space) in list kind 15-30,
// as a static copy that the next lookup overwrites. Names missing from lists 15-19, 29 and 30
// are looked up in list 20. A name without a native function yields an entry with language
// SM_LANG_KSL and no function: it runs as the KSL procedure of that name. The copy's name is
// the caller's text, never the installed prototype. Null for another kind or an empty name.
FuncEntry *sm_find_function(int kind, const char *name);

// The static copy that every lookup fills (whatever it holds now).
FuncEntry *sm_find_function_result(void);

} // extern "C"
