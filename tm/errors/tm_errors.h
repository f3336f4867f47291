// tm/errors/ owns the reporting of transaction-manager failures: the report itself with its
// debugger trace and message, the codes' texts and the mappings of message numbers to codes
// (error_report.cpp), and the error-log file with its read-back by entry number (error_log.cpp).
#pragma once

#include <string>

#include "vnt/sm_tm.h"

// Appends one report to the log when a log file is set and the severity is not suppressed.
void tm_log_write(const char *caller, const char *text, const char *user, int severity);
// The debugger hook (null when none).
TmDebugHook tm_debug_hook();
// The message's text, or an empty string when the message files lack it.
std::string tm_msg_text(int number);
// Forgets the log settings, closes the log and restarts the numbering (start-up, tests).
void tm_errorlog_reset();
