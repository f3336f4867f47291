// Option string 4: the library that holds the local data block.
#pragma once

// The library name; "ldb.lib" unless the setup named another.
const char *sm_ldb_library_name(void);
// Replaces it with a copy; null or empty empties it. -1 when the copy cannot be made (the old
// name is kept), else 0.
int sm_ldb_library_name_set(const char *name);
