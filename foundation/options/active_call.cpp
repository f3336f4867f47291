// The running field or group function's arguments. One record, replaced on entry and restored
// on return by the invoker; outside any call its kind is SM_CALL_NONE.
#include "foundation/options/active_call.h"

namespace {
SmActiveCall current = {SM_CALL_NONE, 0, 0, 0};

SmActiveCall replace(SmActiveCall next)
{
    SmActiveCall enclosing = current;
    current = next;
    return enclosing;
}
} // namespace

SmActiveCall sm_active_call_begin_field(int field, int occurrence, int flags)
{
    return replace({SM_CALL_FIELD, field, occurrence, flags});
}

SmActiveCall sm_active_call_begin_group(int flags) { return replace({SM_CALL_GROUP, 0, 0, flags}); }

void sm_active_call_end(SmActiveCall enclosing) { current = enclosing; }

const SmActiveCall &sm_active_call(void) { return current; }
