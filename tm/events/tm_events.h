// tm/events/ owns the event chain: the names of the events (event_names.cpp), the delivery of
// an event to the hook function, the transaction model and the common model with the stack of
// model events (event_chain.cpp), and the checks handlers ask for by their answers: database
// status, failure messages, requests handled by named functions (checks.cpp).
#pragma once

#include <string>
#include <vector>

#include "vnt/sm_tm.h"

// The label of a chain level in messages.
const char *tm_level_label(int level);
// One level of the chain for one event.
void hook_call(int level, int event);
// Turns a handler's answer into the next event.
int sm_tm_checker(int answer);
// The message number of a failed script call (its status and result), 0 when it ran.
struct KslResult;
int ksl_call_failure(int status, const KslResult &result);
// Forgets the stack of model events (tests).
void tm_events_reset();
// The DBMS statements the transaction manager ran, the newest last (at most 200 kept), for
// traces and tests.
const std::vector<std::string> &tm_dbms_log();
void tm_dbms_log_clear();
