// dbms/outerjoin/ owns the rewrite of the engine-neutral outer-join clauses of SQL text into
// the syntax of a connection's engine (run at every cursor declaration).
#pragma once

#include <string>

#include "vnt/dm.h"

// Rewrites every ":{outerjoin ...}" clause of text in place: 0, DM_OUTER_JOIN_SYNTAX,
// DM_OUTER_JOIN_MULTIPLE_TABLE, DM_TM_OJ_UNSUPPORTED or a request's failure.
int dm_rewrite_outer_joins(DmEngine *engine, DmConnection *conn, std::string *text);
