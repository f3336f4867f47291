// dbms/status/ owns the outcome of a DBMS statement: the status variables' values, the target
// variables named by ERROR, WARN, RETVAR, RETURN, COUNT and SERIAL, the posting of engine
// errors and warnings, the ONERROR/ONENTRY/ONEXIT handlers and the statement-event function,
// the statement end that turns a result code into what the script sees, the detailed error
// message and the transaction trace. It also holds the state of the statement being run (its
// text, keyword label and error position), which the statement path fills.
#pragma once

#include <string>

#include "vnt/dm.h"

// The statement being run: process-wide, replaced by a statement run from inside another.
struct DmStatementState {
    int prefix_flags = 0; // 0x1 a cursor named, 0x2 any prefix, 0x4 an engine or connection named
    int prefix_length = 0;
    DmEngine *before = nullptr; // the engine current before the prefix
    std::string label;          // the keyword's name, "DECLARE CURSOR", ...
    std::string full_text;      // the statement as expanded, for messages and handlers
    char name[32] = {};         // the name after DECLARE
    int error_pos = -1, error_length = 0;
    // The PASSWORD value of the last DECLARE CONNECTION, never shown in clear.
    int password_pos = -1, password_length = 0;
    bool companion_running = false;
    // A result remembered from a failed prefix check (hook operation 4).
    bool pending = false;
    int pending_result = 0;
};
DmStatementState &dm_statement();

enum DmPrefixFlags { DM_PREFIX_CURSOR = 0x1, DM_PREFIX_ANY = 0x2, DM_PREFIX_ENGINE = 0x4 };

// Handler statement types, as the dispatcher passes them.
enum DmHandlerType {
    DM_H_ONERROR = 0, DM_H_ERROR_CONTINUE = 1, DM_H_RETVAR = 3, DM_H_ERROR = 4, DM_H_WARN = 5,
    DM_H_RETURN = 6, DM_H_COUNT = 7, DM_H_SERIAL = 8, DM_H_ONENTRY = 9, DM_H_ONEXIT = 10
};
int dm_handler_statement(int type, const char *rest);

// The two callback slots of the database-interface hook: the first (operations 7-12, 18, 19,
// 24), which no part of this system installs, and the second (operations 25, 26).
typedef int (*DmDbiSlot)(int operation, long integer, void *text);
void dm_set_first_dbi_slot(DmDbiSlot slot);
DmDbiSlot dm_first_dbi_slot();
void dm_set_second_dbi_slot(DmDbiSlot slot);
DmDbiSlot dm_second_dbi_slot();

void dm_reset_posting_counters();
// Clears the targets and status variables before a statement (nothing in DBI4 mode).
void dm_clear_status();

// The statement's entry: the statement-event time, the trace box, the ONENTRY handler.
int dm_statement_entry();
// The statement's end with its result code; answers what the statement returns.
int dm_statement_end(int code);

// The detailed error text of a failed statement (message-line escapes "%N").
std::string dm_error_detail(int code);
// Word-wraps text to width columns: each line ends in "%N", further lines indented.
std::string dm_wrap_text(const std::string &text, int width, int indent);
// The text a CALL or KSL handler is called with.
std::string dm_handler_call_text(const std::string &handler, const std::string &statement,
                                 const char *engine_name, int context);

// The engine-prompt switch of the connection screens: while on, 53309 and 53310 are not shown.
void dm_set_engine_prompting(bool on);

// Forgets handlers, targets, the event function and the trace flag (start-up, tests).
void dm_status_forget_all();

// A debugger follows each statement through the script engine's hook (class 10): its text at
// the start and the end, and between them the message of a failure or of the end of rows.
enum { DM_DEBUG_CLASS = 10, DM_DEBUG_BEGIN = 1, DM_DEBUG_FAILED = 2, DM_DEBUG_END = 3, DM_DEBUG_NO_MORE_ROWS = 4 };
void dm_tell_debugger(int event, const char *text);
// Event 4 for the end of rows, 2 for another failure, nothing for success.
void dm_tell_debugger_outcome(int result);
