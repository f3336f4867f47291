// dbms/fetch/ owns what happens to fetched rows; so far the suppression of repeated values
// (UNIQUE, SUPREPS): the lists of columns whose value is left empty when it repeats the
// previous row's, per cursor, and process-wide in DBI4-compatible mode.
#pragma once

#include "vnt/dm.h"

// Frees a cursor's lists (the cursor is being freed).
void dm_unique_free(DmCursor *cursor);
// Empties the process-wide list (tests, shut-down).
void dm_supreps_forget();
