// The ODBC engine's transaction model "odb": ODBC needs nothing of its own in any event, so
// every event goes on to the common model (TM_PROCEED).
#include "dbms/odbc/odbc_engine.h"

namespace {
const DmDllWord *globals = nullptr;
constexpr int kProceed = -2;
} // namespace

ODBC_EXPORT int dm_dll_set_globals(const DmDllWord *block)
{
    if (!block || block[0] != DM_DLL_MODEL_SIZE || block[1] != DM_DLL_KIND ||
        block[2] != DM_DLL_VERSION)
        return 1;
    globals = block;
    return 0;
}

ODBC_EXPORT int dm_dll1(int event)
{
    (void)event;
    return kProceed;
}
