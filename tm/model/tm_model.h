// tm/model/ owns the transaction models: the common model every engine shares
// (common_model.cpp) and the built-in engine's, which checks keys before inserts
// (qdb_model.cpp).
#pragma once

#include "tm/trans/tm_trans.h"

// Forgets the cursor names and save bookkeeping of the common model (tests).
void tm_model_reset();
void tm_qdb_model_reset();

extern "C" int dm_qdb1(int event);
