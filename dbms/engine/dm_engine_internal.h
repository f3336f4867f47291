// dbms/engine/ owns the engines: their records and list, the current engine, registration and
// removal, the call of a support routine with its failures mapped to messages, the engine
// argument string, the status-variable store, the database manager's start-up and the
// database-interface hook through which script statements arrive. It also holds the least of
// the connection and cursor records that the statement language needs (lookup by name, the
// default cursor); their statements grow them.
#pragma once

#include <string>

#include "vnt/dm.h"

// The statement buffer: 2048 bytes kept for the process; the first half takes the words of
// argument strings, the second the user-and-password text of a connect.
constexpr int kDmStatementBufferSize = 2048;
char *dm_statement_buffer();

// Makes an engine current (null: none).
void dm_set_current_engine(DmEngine *engine);
DmEngine *dm_engine_list();

// Whether DBI4-compatible mode (behaviour option 46 set to 1) is on.
bool dm_dbi4_mode();

// Status variables: numbers of the store.
enum DmStatusVar {
    DM_SV_TMP = 0, DM_SV_ENGERRCODE, DM_SV_ENGERRDESC, DM_SV_ENGERRMSG, DM_SV_ENGRETURN,
    DM_SV_ENGWARNCODE, DM_SV_ENGWARNMSG, DM_SV_RETCODE, DM_SV_RETMSG, DM_SV_ROWCOUNT,
    DM_SV_SERIAL, DM_SV_WARNCODE, DM_SV_WARNMSG, DM_SV_ERRSQLSTATE, DM_SV_WARNSQLSTATE,
    DM_SV_TM_INITIALIZED, DM_SV_TM_OCC, DM_SV_TM_OCC_TYPE, DM_SV_TM_POCC,
    DM_SV_TM_SAVE_CURSOR, DM_SV_TM_SEL_CURSOR, DM_SV_COUNT
};
constexpr int kDmStatusOccurrences = 20;

// Empties every occurrence of every status variable (start-up, tests).
void dm_stvar_clear_all();
// Creates the fifteen fixed status variables and gives them their start values.
int dm_stvar_create();
// Widens the per-engine variables to the largest counts over all engines.
int dm_stvar_widen(const DmEngine *engine);
// The start values of the per-engine variables, once an engine widened them.
void dm_stvar_engine_start_values();
// How many occurrences a status variable was created with (0: not created).
int dm_stvar_occurrences(int number);
// Forgets the widening (the engines are all gone).
void dm_stvar_forget_widths();

// The highest cursor number the engine's bitmap records (numbers 0 to 2047).
constexpr int kDmCursorNumbers = 8 * static_cast<int>(sizeof(DmEngine::cursor_numbers)) - 1;

// Connections and cursors: the least the statement language needs.
DmConnection *dm_conn_create(DmEngine *engine, const char *name);
DmConnection *dm_conn_find(const char *name);
void dm_conn_free(DmConnection *conn);
// The pool of parked connections (process-wide): its size (0: no pooling), how many are
// parked, and the sequence that numbers them as they are parked.
struct DmConnPool {
    int size = 0;
    int parked = 0;
    int sequence = 0;
};
DmConnPool &dm_conn_pool();
// Disconnects every connected connection (request 3) and frees them all.
void dm_conn_free_all(DmEngine *engine);
// The default cursor of a connection, made when it has none; null when it cannot be made.
DmCursor *dm_default_cursor(DmConnection *conn);
// The same with the reason: 0, DM_MANY_CURSORS past the engine's limit, or SM_MALLOC.
int dm_new_default_cursor(DmConnection *conn, DmCursor **out);
// Set while a connection whose declaration failed is closed again (engine libraries ask).
int dm_closing_failed_connection();
// A named cursor of any connection of any engine.
DmCursor *dm_cursor_find(const char *name);
// A named cursor on a connection, made when missing (53259 past the engine's limit).
int dm_cursor_make(DmConnection *conn, const char *name, DmCursor **out);
void dm_cursor_free(DmCursor *cursor);
// dm_reset_cursor without its request 29: the current cursor's binds, columns, counters and
// store released.
void dm_reset_cursor_release();
// Makes the cursor's engine current with its connection and the cursor.
void dm_cursor_make_current(DmCursor *cursor);
// The cursor of a name in a statement made current with its connection and engine: "" and
// "default_cursor" name the current connection's default cursor. Null when the statement's
// prefix already chose the cursor's context (any prefix for another name, WITH CURSOR for
// "default_cursor"), when no cursor has the name, or when its connection is not connected.
DmCursor *dm_select_cursor(const char *name);
// A named cursor, or the default cursor, of the current connection, made the current cursor;
// 0, DM_MANY_CURSORS past the engine's limit, SM_MALLOC or DM_NOCONNECTION.
int dm_new_named_cursor(const char *name);
int dm_new_default_cursor();
// A declared transaction of any engine; its engine becomes current and cur_trans is set.
DmTransaction *dm_trans_find(const char *name);
void dm_trans_free_all(DmEngine *engine);
