// bridge/com/ owns the COM side of the object interface that every platform shares: the COM
// hook's slot (com_hook.cpp), the COM status with its text and the reporting of negative
// statuses (com_status.cpp), the sm_com_ and sm_ax_ entry points with COM's destroy slot
// (com_entry.cpp), the table of COM object ids (com_objects.cpp), and what scripts write of
// member paths and what event handlers get (com_member_text.h). What a COM hook does with a
// request is the Windows bridge's.
//
// This header: the status as the entry points set it without the reporting of
// sm_com_set_status_text.
#pragma once

// Clears the status before an operation: 0 and no text, the hook not asked for one.
void com_status_clear();
// A request the bridge refuses itself (a call text, an argument): the status word only; the
// text stays, the hook is not asked, nothing is reported (the caller showed its message).
void com_status_refuse(int status);
// The quiet flag as it is.
int com_status_quiet();
// Back to start: status 0, no text, no handler, quiet flag clear (tests).
void com_status_reset();
