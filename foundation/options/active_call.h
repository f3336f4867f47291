// The arguments of the field or group function that is running, for the sm_inquire codes
// SC_AFLDNO, SC_AFLDOCC, SC_AFLDMDT and SC_AGRPMDT.
#pragma once

enum SmActiveCallKind { SM_CALL_NONE, SM_CALL_FIELD, SM_CALL_GROUP };

struct SmActiveCall {
    SmActiveCallKind kind;
    int field;      // field number passed to a field, grid or tab-card function
    int occurrence; // occurrence passed to it
    int flags;      // flags passed to the field or group function
};

// The invoker brackets each call of a field function (lists 15, 29, 30) or a group function
// (list 19): begin answers the record of the enclosing call, which end puts back, so nested
// calls report their own arguments and the outer ones again after they return.
SmActiveCall sm_active_call_begin_field(int field, int occurrence, int flags);
SmActiveCall sm_active_call_begin_group(int flags);
void sm_active_call_end(SmActiveCall enclosing);
const SmActiveCall &sm_active_call(void);
