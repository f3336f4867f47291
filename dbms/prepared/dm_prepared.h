// dbms/prepared/ owns the prepared statements behind DECLARE CURSOR, EXECUTE and the SQL path:
// declaring a cursor with its SQL text (bind variables scanned, request 24), executing it
// (USING values bound, request 27 until the engine has no more results) and the return values
// of a procedure written into their targets.
#pragma once

#include "vnt/dm.h"

// Delivers the rows of a SELECT the current cursor has just executed into their targets;
// 0, DM_NO_MORE_ROWS or a message number. Installed by the fetching code; without one an
// execution delivers no rows.
typedef int (*DmRowDelivery)(DmCursor *cursor);
void dm_set_row_delivery(DmRowDelivery delivery);
// The return values of the procedure the cursor ran (requests 49 and 48), each written into its
// target from occurrence 1; 0 or the engine's failure. CONTINUE calls it after its rows.
int dm_deliver_return_values(DmCursor *cursor);
