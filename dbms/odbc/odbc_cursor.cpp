// Cursors: the statement handle prepared with the cursor's SQL text, values bound through
// SQLBindParameter (a value never becomes SQL text), execution with its row count, and the
// release of a cursor's buffers and handle.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "dbms/odbc/odbc_engine.h"

namespace {

constexpr int kParseError = 53264;

// Bind-variable types of the database manager.
enum { kText = 2, kInt = 3, kUnsigned = 4, kShort = 5, kLong = 6, kFloat = 7, kDouble = 8,
       // These codes fill the low five bits of a type, which is why odbc_bind masks with 0x1f
       // before comparing.
       kDate = 18, kBinary = 20, kBlob = 21 };
// Sits just above the type code: 0x23 is kInt (3) with the null flag set.
constexpr int kNullFlag = 0x20;

OdbcCursor *cursor_of(DmEngine *e)
{
    return e->cur_cursor ? static_cast<OdbcCursor *>(e->cur_cursor->engine_data) : nullptr;
}

bool syntax_error() { return odbc_last_syntax_error(); }

// A statement handle on the cursor's connection, kept for the cursor's life.
int ensure_statement(DmCursor *cursor, OdbcCursor *c)
{
    // A cursor prepared again keeps its handle, and with it the statement attributes set so far.
    if (c->stmt != SQL_NULL_HSTMT)
        return 0;
    auto *conn = cursor->conn ? static_cast<OdbcConn *>(cursor->conn->engine_handle) : nullptr;
    if (!conn || conn->dbc == SQL_NULL_HDBC)
        return odbc_own_error(-1, "The connection is not connected.", "08003");
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, conn->dbc, &c->stmt))) {
        // The null handle is what the other methods test for, and the error is read from the
        // connection because no statement exists to hold it.
        c->stmt = SQL_NULL_HSTMT;
        return odbc_post(SQL_HANDLE_DBC, conn->dbc, false);
    }
    return 0;
}

} // namespace

void odbc_free_buffers(OdbcCursor *c)
{
    // The driver holds the addresses of the column and parameter buffers, so it must let go of
    // them before the memory is freed. The handle itself stays usable.
    if (c->stmt != SQL_NULL_HSTMT) {
        SQLFreeStmt(c->stmt, SQL_CLOSE);
        SQLFreeStmt(c->stmt, SQL_UNBIND);
        SQLFreeStmt(c->stmt, SQL_RESET_PARAMS);
    }
    // Entries come zeroed from calloc, so a column that was never given buffers frees null
    // pointers, which does nothing.
    for (int i = 0; c->cols && i < c->col_count; i++) {
        std::free(c->cols[i].buffer);
        std::free(c->cols[i].lengths);
    }
    std::free(c->cols);
    std::free(c->row_status);
    std::free(c->param_lengths);
    std::free(c->blob_params);
    // Clearing the pointers and counts lets this run again without freeing twice. A capacity of 0
    // also makes the next odbc_fetch build and bind new buffers.
    c->blob_params = nullptr;
    c->has_blob_column = false;
    c->cols = nullptr;
    c->col_count = 0;
    c->row_status = nullptr;
    c->param_lengths = nullptr;
    c->param_count = 0;
    c->capacity = 0;
    c->fetched = 0;
    c->delivered = 0;
}

void odbc_close_cursor(DmCursor *cursor)
{
    auto *c = cursor ? static_cast<OdbcCursor *>(cursor->engine_data) : nullptr;
    if (!c)
        return;
    // The buffers go first because releasing them needs the live handle. The OdbcCursor itself is
    // not freed, so the cursor can be prepared again.
    odbc_free_buffers(c);
    if (c->stmt != SQL_NULL_HSTMT)
        SQLFreeHandle(SQL_HANDLE_STMT, c->stmt);
    c->stmt = SQL_NULL_HSTMT;
}

int odbc_prepare(DmEngine *e)
{
    OdbcCursor *c = cursor_of(e);
    const char *sql = static_cast<const char *>(e->req_arg);
    if (!c || !sql)
        return -1;
    // Columns and parameters of the previous statement must not outlast it: the new one may have
    // other counts and types.
    odbc_free_buffers(c);
    if (ensure_statement(e->cur_cursor, c) != 0)
        return -1;
    SQLRETURN rc = SQLPrepare(c->stmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>(sql)), SQL_NTS);
    if (odbc_result(rc, SQL_HANDLE_STMT, c->stmt) != 0)
        return -1;
    // Drivers that defer the work of SQLPrepare do it when asked for the result columns: a
    // statement they cannot read fails here, at its declaration, as on every engine.
    SQLSMALLINT columns = 0;
    if (odbc_result(SQLNumResultCols(c->stmt, &columns), SQL_HANDLE_STMT, c->stmt) != 0)
        return -1;
    SQLSMALLINT params = 0;
    // A driver that cannot count parameters does not fail the prepare. param_count then stays 0,
    // and odbc_bind refuses every number.
    if (SQL_SUCCEEDED(SQLNumParams(c->stmt, &params)) && params > 0) {
        c->param_lengths = static_cast<SQLLEN *>(std::calloc(static_cast<size_t>(params), sizeof(SQLLEN)));
        c->blob_params = static_cast<OdbcBlobParam *>(
            std::calloc(static_cast<size_t>(params), sizeof(OdbcBlobParam)));
        if (!c->param_lengths || !c->blob_params)
            return odbc_own_error(-1, "Not enough memory.", "HY001");
        // Set only when both arrays exist, so a number within the count has an entry in each.
        // After a failed allocation, odbc_free_buffers releases the one that succeeded.
        c->param_count = params;
    }
    return 0;
}

int odbc_bind(DmEngine *e)
{
    OdbcCursor *c = cursor_of(e);
    auto *b = static_cast<DmBindVarHead *>(e->req_arg);
    int n = e->req_index;
    if (!c || c->stmt == SQL_NULL_HSTMT || !b)
        return -1;
    // Parameters count from 1 and the arrays from 0; this check keeps n - 1 inside them.
    if (n < 1 || n > c->param_count)
        return odbc_own_error(-1, "The statement has no parameter of that number.", "07009");
    if ((b->type & 0x1f) == kBlob)
        return odbc_bind_blob(c, b, n);
    // The driver reads the length and the value at SQLExecute, not here. The length therefore
    // lives in the cursor's array rather than in a local, and the caller's value must stay in
    // place until then.
    SQLLEN *length = &c->param_lengths[n - 1];
    SQLSMALLINT c_type = SQL_C_CHAR, sql_type = SQL_VARCHAR;
    // The size stays at 1 or more even for null or empty values, since drivers may refuse a column
    // size of 0.
    SQLULEN size = 1;
    SQLPOINTER value = b->value;
    // Static because the driver keeps the address after this call returns.
    static char empty[1] = "";
    const int type = b->type & 0x1f;
    if ((b->type & kNullFlag) || !b->value) {
        *length = SQL_NULL_DATA;
        value = empty;
    } else if (type == kInt || type == kUnsigned || type == kShort || type == kLong) {
        // A long has 8 bytes on 64-bit Unix systems but 4 on Windows, so its C type and SQL type
        // follow sizeof(long).
        c_type = type == kInt ? SQL_C_SLONG : type == kUnsigned ? SQL_C_ULONG
                 : type == kShort ? SQL_C_SSHORT : (sizeof(long) == 8 ? SQL_C_SBIGINT : SQL_C_SLONG);
        sql_type = type == kLong && sizeof(long) == 8 ? SQL_BIGINT : SQL_INTEGER;
        *length = 0;
    } else if (type == kFloat || type == kDouble) {
        c_type = type == kFloat ? SQL_C_FLOAT : SQL_C_DOUBLE;
        sql_type = SQL_DOUBLE;
        *length = 0;
    } else if (type == kDate && b->length == static_cast<int>(sizeof(SQL_TIMESTAMP_STRUCT))) {
        c_type = SQL_C_TYPE_TIMESTAMP;
        sql_type = SQL_TYPE_TIMESTAMP;
        // The length of YYYY-MM-DD HH:MM:SS, without fractions of a second. A date whose length is
        // not that of the structure falls through to the text branch.
        size = 19;
        *length = sizeof(SQL_TIMESTAMP_STRUCT);
    } else if (type == kBinary) {
        c_type = SQL_C_BINARY;
        sql_type = SQL_VARBINARY;
        *length = b->length > 0 ? b->length : 0;
        // Binary data may hold zero bytes, so its length comes from the record and is not searched
        // for.
        size = *length > 0 ? static_cast<SQLULEN>(*length) : 1;
    } else {
        // Text: up to its terminator, never past the length the record gives.
        size_t room = b->length > 0 ? static_cast<size_t>(b->length) : 0;
        *length = static_cast<SQLLEN>(strnlen(static_cast<const char *>(b->value), room));
        // With a record length of 10 and the text abc, both length and size are 3; an empty text
        // has length 0 and size 1.
        size = *length > 0 ? static_cast<SQLULEN>(*length) : 1;
    }
    SQLRETURN rc = SQLBindParameter(c->stmt, static_cast<SQLUSMALLINT>(n), SQL_PARAM_INPUT, c_type,
                                    sql_type, size, 0, value, *length > 0 ? *length : 0, length);
    return odbc_result(rc, SQL_HANDLE_STMT, c->stmt);
}

int odbc_execute(DmEngine *e)
{
    OdbcCursor *c = cursor_of(e);
    if (!c || c->stmt == SQL_NULL_HSTMT)
        return -1;
    // Results left open by an earlier execution would make SQLExecute fail. Closing them keeps the
    // prepared statement and its bound values.
    SQLFreeStmt(c->stmt, SQL_CLOSE);
    c->fetched = 0;
    c->delivered = 0;
    SQLRETURN rc = SQLExecute(c->stmt);
    // The driver answers this when blob values are still to be sent. The result of sending them
    // replaces rc and is judged below like that of a plain execution.
    if (rc == SQL_NEED_DATA)
        rc = odbc_send_blobs(c);
    if (odbc_result(rc, SQL_HANDLE_STMT, c->stmt) != 0)
        return syntax_error() ? kParseError : -1;
    SQLLEN rows = 0;
    // Where long has 32 bits a row count can exceed it, so it is held to LONG_MAX. An unknown
    // count of -1 becomes 0.
    e->row_count = rc != SQL_NO_DATA && SQL_SUCCEEDED(SQLRowCount(c->stmt, &rows)) && rows > 0
                       ? static_cast<long>(rows > LONG_MAX ? LONG_MAX : rows) : 0;
    SQLSMALLINT columns = 0;
    SQLNumResultCols(c->stmt, &columns);
    // Asked only when the statement has no result columns, because SQLMoreResults would throw away
    // the rows of a query before they are fetched. On success the handle already stands on the
    // next result.
    if (columns == 0 && SQLMoreResults(c->stmt) == SQL_SUCCESS)
        e->cur_cursor->flags |= DM_CURSOR_MORE_RESULTS;
    return 0;
}
