// report/services/ owns how the report writer reaches the rest of the runtime: colon expansion,
// file names and calls of scripts and installed functions (rw_calls.cpp); statements for the
// database manager, commands for the transaction manager and stepwise bundle receives
// (rw_data.cpp); opening and closing report screens and stepping them off and onto the window
// stack (rw_screens.cpp); and the short interaction loop that lets pending input act while a
// report or its output window is busy (rw_interaction.cpp). Every service reports its own
// failures through the error channel and answers a simple code.
#pragma once

#include "screen/objects/sm_screen.h"

// Texts and names -------------------------------------------------------------------------------

// Colon-expands a text: 0 with *result a new text (sm_ffree) or null when nothing was expanded
// (the caller then uses the text itself); 0 without touching *result for a null text; -1 for a
// null slot or a failed expansion ("Colon expansion error.", the text as extra line); -2 when
// memory runs out.
int rw_colon_expand(const char *text, char **result);
// The same for a statement text: every value is put in as an SQL literal, so that no value can
// change what the statement does: outside quotes a value that is not a plain number is quoted,
// inside quotes its quotes are doubled; ":+" and ":=" values are the database manager's to
// quote and stay as it gives them.
int rw_colon_expand_sql(const char *text, char **result);
// A new file name: name with extension added when it has none (sm_ffree); null on failure.
char *rw_file_with_ext(const char *name, const char *extension);
// The library number of "vntrw4.lib" (-1 before start-up opened it).
int rw_library_number();
void rw_library_number_set(int number);

// Calls -----------------------------------------------------------------------------------------

// Runs a call text (a name with optional arguments) as an installed control function, else as a
// script procedure: its integer result (0 for a result of another type or an empty text), or
// -1 when the call failed ("Error occurred in function call.").
int rw_call_ksl(const char *call);
// The screen a run was started from: a script procedure that neither the running script nor the
// report screen has is looked for among its procedures (a report run from the browser, whose
// rows come from the calling form). The previous one is answered.
SmScreen *rw_calling_screen_set(SmScreen *screen);
// Calls an installed control function with its own prototype, else runs the text through
// rw_call_ksl; 0 for an empty text.
int rw_call_function(const char *call);
// Calls the installed control function of that name with (operation, data): its result; 0 for
// an empty name; -1 when none is installed ("Function not installed.", the name as extra line).
int rw_call_named(const char *name, int operation, void *data);

// The database and transaction managers -----------------------------------------------------------

// Runs a DBMS statement (rw_dbms_exec) or an SQL statement on the default cursor (rw_sql_exec,
// "Bad query." with the statement when it fails) through the database-interface hook, which
// first checks the statement (request 4: 0 or -3 go on). 0 when done, else the failure;
// -1 with "DBi not installed." without the hook.
int rw_dbms_exec(const char *text);
int rw_sql_exec(const char *text);
// Whether the last statement fetched a row ("@dmrowcount" above 0).
int rw_row_fetched();
// A transaction-manager command through the script function "sm_tm_command": 0 when done, its
// failure, or -1 when the function is not installed ("Function not installed."). Whether rows
// are available (sm_tm_inquire(17) above 0); 0 when not installed.
int rw_tm_command(const char *text);
int rw_tm_rows();

// Bundles -----------------------------------------------------------------------------------------

// Starts receiving a bundle (empty name: the unnamed bundle) into the target list: 0, or -1
// with "Bad bundle." and the receive command as detail statement.
int rw_bundle_start(const char *bundle, const char *targets);
// Moves the next items into the targets: 0 a row arrived, 3 the bundle is exhausted or gone.
int rw_bundle_next(const char *bundle);
// Frees the bundle: 3, or -1 when it did not exist.
int rw_bundle_finish(const char *bundle);

// Report screens and the window stack --------------------------------------------------------------

enum : int {
    RW_OPEN_WINDOW = 0,           // the screen opened as a window
    RW_OPEN_RESIDENT = 1,         // a memory-resident screen
    RW_OPEN_SELECT = 2,           // the window already open under the name
    RW_OPEN_VISIBLE = 0x100,      // the opened screen stays visible
    RW_OPEN_KEEP_DIALOG = 0x200,  // the presentation layer is not told the form is no dialog
    RW_OPEN_NO_TM_EVENTS = 0x400, // the transaction manager hears nothing of the open or close
    RW_OPEN_MARK_PLACEMENT = 0x4000,
};
// 0 when open, else the opener's failure (-1 for an unknown mode).
int rw_report_screen_open(const char *name, int flags);
// Closes the current screen (flag RW_OPEN_NO_TM_EVENTS as for the open); the close result.
int rw_report_screen_close(int flags);
// Takes the top window off the stack and answers it (null when none); puts one back on top,
// with its window number, as the base form when the stack is empty.
SmScreen *rw_report_pop();
void rw_report_push(SmScreen *screen);

// Interaction -------------------------------------------------------------------------------------

// Lets pending input act (interval in tenths of a second, at least 1): 0 at once when no key is
// waiting, else the last key read. Keys run their control strings; without one EXIT and CLWIN
// close the current window and any other key ends the loop, as does closing a window that was
// open at the start. Timers, the screen-editor flag and the remaps of EXIT and CLWIN are put
// back afterwards.
int rw_interaction_loop(int interval);
// The loop's timer: pushes back a key that has no control string, so that the input loop
// returns, while nothing else happens; -1 then, else 0.
int rw_interaction_tick(int event);
// The key the tick pushes back.
constexpr int kRwTickKey = 29698;
