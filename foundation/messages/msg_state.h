// State of the message display shared with the rest of the runtime: the message-in-progress
// value (the global parameter I_INERROR), the message suppression switch (I_NOMSG), the cached
// quiet-error prefix and the error hook. sm_inquire and sm_iset read and write the first two
// through these functions.
#pragma once

#include "vnt/sm_messages.h"

// I_INERROR: 0 when no message is shown, 1 while one is, with 4 added while a message window is
// built or up. Setters answer the previous value.
int msg_in_error();
int msg_set_in_error(int value);

// The no-interaction state: while non-zero nothing may wait for the user (a message box answers
// with its default button at once). Setters answer the previous value.
int msg_no_interaction();
int msg_set_no_interaction(int value);

// The quiet start-up mode: while non-zero start-up errors go back to the caller instead of
// being shown, sm_d_msg_line does nothing and sm_query_msg prints its question and answers yes.
int sm_startup_quiet();
int sm_startup_quiet_set(int value);

// I_NOMSG: while non-zero every message request is dropped.
int msg_suppressed();
int msg_set_suppressed(int value);

// The quiet-error prefix shown before quiet messages: the cached text when one was set, else
// the current text of message 32787 (SM_ERROR). The message files refresh the cache when class
// 8 is loaded or message 32787 is overridden; a caller may replace the prefix for one message
// and put it back afterwards. Null forgets the cache. -2 when memory runs out (the previous
// prefix then stays).
const char *msg_quiet_prefix();
int msg_set_quiet_prefix(const char *text);

// The error hook installed with sm_set_msg_hook, or null.
SmMsgErrorHook msg_error_hook();
