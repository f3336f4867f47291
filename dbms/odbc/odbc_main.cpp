// The engine library's two entries: the globals block is checked and kept, and the support
// routine dispatches each request. Request 0 sets what the database manager relies on: the
// capabilities, "?" markers without names, the connection options, the keywords the engine
// leaves out (BEGIN, SAVE, PREPARE_COMMIT: ODBC begins transactions by itself and has no
// savepoints or two-phase commit) and the model "odb".
#include <cstring>

#include "dbms/odbc/odbc_engine.h"

namespace {

const DmDllWord *globals = nullptr;
SQLHENV env = SQL_NULL_HENV;

constexpr int kKeywordBegin = 11;
constexpr int kKeywordSave = 13;
constexpr int kKeywordPrepareCommit = 15;

// The connect dialog's completion prompt: drivers here cannot prompt.
const DmOptionName kConnOptions[] = {{"COMPLETION_PROMPT", 0}};

int initialise(DmEngine *e)
{
    if (env == SQL_NULL_HENV) {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
            return odbc_own_error(-1, "The ODBC driver manager cannot be started.", "HY000");
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    }
    e->caps = DM_CAP_AUTOCOMMIT | DM_CAP_MULTI_ROW_FETCH | DM_CAP_EXEC_IMMEDIATE |
              DM_CAP_LOGON_WHILE_CONNECTED | DM_CAP_MULTI_CONNECTION;
    e->param_marker = '?';
    e->bind_names_kept = 0;
    e->quote_chars = "'";
    e->escape_char = '\'';
    e->conn_opt_mask = (1 << DM_CONN_OPT_DATABASE) | (1 << DM_CONN_OPT_USER) |
                       (1 << DM_CONN_OPT_PASSWORD) | (1 << DM_CONN_OPT_TIMEOUT);
    e->conn_opt_count = 1;
    e->conn_opt_table = kConnOptions;
    e->max_cursors = 0x7fff;
    e->model_name = "odb";
    // Blob variables move their values in chunks of this many bytes.
    e->blob_width = 4096;
    e->cursor_data_size = sizeof(OdbcCursor);
    e->conn_data_size = sizeof(OdbcConn);
    if (DmDllWord w = globals[DM_DLLW_SET_KEYWORD_SUPPORTED]) {
        auto set = reinterpret_cast<int (*)(int, int)>(w);
        set(kKeywordBegin, 0);
        set(kKeywordSave, 0);
        set(kKeywordPrepareCommit, 0);
    }
    return 0;
}

void reset()
{
    if (env != SQL_NULL_HENV) {
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        env = SQL_NULL_HENV;
    }
}

// The handle of the current connection or cursor for requests 95 and 96.
int handle_of(DmEngine *e, bool cursor)
{
    e->req_arg = nullptr;
    e->req_index = 0;
    if (cursor) {
        auto *c = e->cur_cursor ? static_cast<OdbcCursor *>(e->cur_cursor->engine_data) : nullptr;
        if (!c || c->stmt == SQL_NULL_HSTMT)
            return 0;
        e->req_arg = &c->stmt;
        e->req_index = sizeof c->stmt;
        return 0;
    }
    auto *conn = e->cur_conn ? static_cast<OdbcConn *>(e->cur_conn->engine_handle) : nullptr;
    if (!conn || conn->dbc == SQL_NULL_HDBC)
        return 0;
    e->req_arg = &conn->dbc;
    e->req_index = sizeof conn->dbc;
    return 0;
}

// Requests 71 and 72: the text of the end of data, where the caller's buffer has room.
int end_of_data(DmEngine *e, const char *text)
{
    char *buffer = static_cast<char *>(e->req_arg);
    if (buffer && std::strlen(text) <= std::strlen(buffer))
        std::strcpy(buffer, text);
    return 0;
}

} // namespace

const DmDllWord *odbc_globals() { return globals; }

SQLHENV odbc_env() { return env; }

DmEngine *odbc_engine()
{
    auto find = reinterpret_cast<DmEngine *(*)(const char *)>(globals[DM_DLLW_FIND_ENGINE]);
    return find(nullptr);
}

ODBC_EXPORT int dm_dll_set_globals(const DmDllWord *block)
{
    if (!block || block[DM_DLLW_SIZE] != DM_DLL_ENGINE_SIZE || block[DM_DLLW_KIND] != DM_DLL_KIND ||
        block[DM_DLLW_VERSION] != DM_DLL_VERSION || !block[DM_DLLW_FIND_ENGINE] ||
        !block[DM_DLLW_POST_STATUS])
        return 1;
    globals = block;
    return 0;
}

ODBC_EXPORT int dm_dllsup(int request)
{
    if (!globals)
        return -1;
    DmEngine *e = odbc_engine();
    if (!e)
        return -1;
    switch (request) {
    case DM_REQ_INIT: return initialise(e);
    case DM_REQ_RESET: reset(); return 0;
    case DM_REQ_CONNECT: return odbc_connect(e);
    case DM_REQ_DISCONNECT: return odbc_disconnect(e);
    case DM_REQ_DATE_TO_LITERAL:
    case DM_REQ_DATE_TO_VALUE:
    case DM_REQ_VALUE_TO_DATE: return odbc_date(e, request);
    case DM_REQ_EXEC_IMMEDIATE: return odbc_exec_immediate(e);
    case DM_REQ_COMMIT: return odbc_end_transaction(e, SQL_COMMIT);
    case DM_REQ_ROLLBACK: return odbc_end_transaction(e, SQL_ROLLBACK);
    case DM_REQ_AUTOCOMMIT_ON: return odbc_autocommit(e, true);
    case DM_REQ_AUTOCOMMIT_OFF: return odbc_autocommit(e, false);
    case DM_REQ_DECLARE_CURSOR: return odbc_prepare(e);
    case DM_REQ_BIND: return odbc_bind(e);
    case DM_REQ_EXECUTE: return odbc_execute(e);
    case DM_REQ_FREE_BUFFERS:
        if (e->cur_cursor && e->cur_cursor->engine_data)
            odbc_free_buffers(static_cast<OdbcCursor *>(e->cur_cursor->engine_data));
        return 0;
    case DM_REQ_CLOSE_CURSOR: odbc_close_cursor(e->cur_cursor); return 0;
    case DM_REQ_COLUMN_COUNT: return odbc_column_count(e);
    case DM_REQ_DESCRIBE: return odbc_describe(e);
    case DM_REQ_FETCH_LENGTH: return odbc_fetch_length(e);
    case DM_REQ_BIND_TARGET: return odbc_bind_target(e);
    case DM_REQ_FETCH: return odbc_fetch(e);
    case DM_REQ_BINARY_FETCHED: return odbc_binary_length(e);
    case DM_REQ_PREPARE_VALUE: return odbc_blob_column(e);
    case DM_REQ_BIND_BLOB: return odbc_blob_value(e);
    case DM_REQ_END_CODE: return end_of_data(e, "100");
    case DM_REQ_END_TEXT: return end_of_data(e, "No data.");
    case DM_REQ_SET_DRIVER_OPTION: return odbc_statement_option(e, true);
    case DM_REQ_GET_DRIVER_OPTION: return odbc_statement_option(e, false);
    case DM_REQ_CONN_HANDLE: return handle_of(e, false);
    case DM_REQ_CURSOR_HANDLE: return handle_of(e, true);
    case DM_REQ_SET_CONN_OPTION: return odbc_connection_option(e, true);
    case DM_REQ_GET_CONN_OPTION: return odbc_connection_option(e, false);
    default: return 0;
    }
}
