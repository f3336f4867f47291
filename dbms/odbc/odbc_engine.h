// dbms/odbc/ is the ODBC engine library and its transaction-model library: an engine the ini
// file names, over the platform's ODBC driver manager (unixODBC; odbc32 on Windows). It links
// nothing of the runtime: what it needs of it comes through the globals block it is handed.
// Connections keep their ODBC connection handle in the connection's engine buffer and cursors
// their statement handle and fetch buffers in the cursor's engine data.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include "vnt/dm_dll.h"

#ifdef _WIN32
#define ODBC_EXPORT extern "C" __declspec(dllexport)
#else
#define ODBC_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// The connection's engine buffer.
struct OdbcConn {
    SQLHDBC dbc;
};

// One result column's fetch buffer: rows x elem bytes and one length indicator per row.
struct OdbcColumn {
    SQLSMALLINT c_type;
    SQLLEN elem;
    char *buffer;
    SQLLEN *lengths;
    int number; // 6 or 8: the text fetched is converted to a long or a double
    DmColumnHead *target;
    bool blob;  // a blob variable's column: not bound, read with SQLGetData row by row
};

// A blob variable bound as a value (request 75): sent at execution with SQLPutData.
struct OdbcBlobParam {
    const DmBindVarHead *var;
    int number; // the parameter's number, 0 until request 26 binds it
    int occurrence;
    char name[256];
};

// The cursor's engine data.
struct OdbcCursor {
    SQLHSTMT stmt;
    int col_count;
    OdbcColumn *cols;
    SQLULEN capacity; // rows the buffers hold
    SQLULEN fetched;
    SQLULEN delivered; // rows of the last fetch that delivered any
    SQLUSMALLINT *row_status;
    int param_count;
    SQLLEN *param_lengths;
    OdbcBlobParam *blob_params; // param_count entries
    bool has_blob_column;       // fetch one row at a time
};

// The globals block and the services taken from it.
const DmDllWord *odbc_globals();
DmEngine *odbc_engine();
SQLHENV odbc_env();

// Driver diagnostics into the engine status, posted as error or warning; answers -1.
int odbc_post(SQLSMALLINT handle_type, SQLHANDLE handle, bool warning);
// 0 on success (a warning posted), -1 on failure (the error posted). SQL_NO_DATA is success.
int odbc_result(SQLRETURN rc, SQLSMALLINT handle_type, SQLHANDLE handle);
// The SQLSTATE of the last error posted, and whether it said the statement could not be read.
const char *odbc_last_state();
bool odbc_last_syntax_error();
// An error of the engine's own (no driver diagnostics): code, text, SQLSTATE.
int odbc_own_error(long code, const char *text, const char *state);

// Requests, by concern.
int odbc_connect(DmEngine *e);
int odbc_disconnect(DmEngine *e);
int odbc_end_transaction(DmEngine *e, SQLSMALLINT completion);
int odbc_autocommit(DmEngine *e, bool on);
int odbc_exec_immediate(DmEngine *e);
int odbc_connection_option(DmEngine *e, bool set);
int odbc_statement_option(DmEngine *e, bool set);
int odbc_prepare(DmEngine *e);
int odbc_bind(DmEngine *e);
int odbc_execute(DmEngine *e);
void odbc_free_buffers(OdbcCursor *c);
void odbc_close_cursor(DmCursor *cursor);
int odbc_column_count(DmEngine *e);
int odbc_describe(DmEngine *e);
int odbc_fetch_length(DmEngine *e);
int odbc_bind_target(DmEngine *e);
int odbc_fetch(DmEngine *e);
// Request 54: the length of a binary value of the last fetch, by its address.
int odbc_binary_length(DmEngine *e);
int odbc_date(DmEngine *e, int request);
// Blobs: request 75 (a blob variable bound as a value) and its binding at request 26; the
// values sent when the driver asks for them at execution (SQL_NEED_DATA); request 46 for a
// blob column: the current row's value read in chunks into the variable's occurrence.
int odbc_blob_value(DmEngine *e);
int odbc_bind_blob(OdbcCursor *c, const DmBindVarHead *b, int number);
int odbc_send_blobs(OdbcCursor *c);
int odbc_blob_column(DmEngine *e);
// The outer joins the driver says it has: the connection's flags, and the engine's syntax
// descriptors set to its form of them.
int odbc_outer_join_flags(DmEngine *e, SQLHDBC dbc);
