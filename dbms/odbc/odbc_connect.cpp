// Connections: the connection string from the connection's options, SQLDriverConnect without
// a prompt, disconnect, transactions and autocommit, statements run at once, and the
// connection and statement attributes by name. A password goes only into the connection
// string, which is wiped as soon as the driver has read it.
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbms/odbc/odbc_engine.h"

namespace {

// The answer of odbc_connect when the connection's options ask for a prompt, given before a handle
// is allocated or the driver is called.
constexpr int kNativeNoSupport = 53309;
constexpr int kParseError = 53264;

// Null when there is no current connection. A non-null result does not mean connected: callers
// also compare dbc with SQL_NULL_HDBC.
OdbcConn *conn_of(DmEngine *e)
{
    return e->cur_conn ? static_cast<OdbcConn *>(e->cur_conn->engine_handle) : nullptr;
}

const char *option(DmConnection *conn, int n)
{
    // A missing option array, a missing entry and an empty string all answer null, so callers test
    // one pointer to learn whether an option was given.
    return conn->std_options && conn->std_options[n] && *conn->std_options[n]
               ? conn->std_options[n] : nullptr;
}

// A value of a connection string: in braces (a closing brace doubled) whenever it holds a
// character that would end it or start another attribute.
void append_value(std::string &out, const char *value)
{
    // The test for an empty value comes first, as there is no last character to look at. An empty
    // value counts as not plain and is written as {}. A space at either end needs braces too, or
    // it could be trimmed.
    bool plain = *value && value[0] != ' ' && value[std::strlen(value) - 1] != ' ';
    for (const char *p = value; *p && plain; p++)
        plain = !std::strchr(";{}=", *p);
    if (plain) {
        out += value;
        return;
    }
    out += '{';
    // Only the closing brace is doubled, since it alone could end the braced value: a;b}c becomes
    // {a;b}}c}.
    for (const char *p = value; *p; p++) {
        out += *p;
        if (*p == '}')
            out += '}';
    }
    out += '}';
}

void wipe(std::string &text)
{
    // Writing through a volatile pointer keeps the compiler from dropping stores to memory that is
    // not read again. The loop must run before clear(), which sets the size to 0.
    volatile char *p = text.data();
    for (size_t i = 0; i < text.size(); i++)
        p[i] = '\0';
    text.clear();
}

std::string connection_string(DmEngine *e, DmConnection *conn)
{
    // The connection's own database name wins over the option. User and password go the other way
    // about: the options come first, and the engine arguments 0 and 1 fill in only what they leave
    // out.
    const char *database = conn->database && *conn->database ? conn->database
                                                             : option(conn, DM_CONN_OPT_DATABASE);
    const char *user = option(conn, DM_CONN_OPT_USER);
    const char *password = option(conn, DM_CONN_OPT_PASSWORD);
    if (!user && e->arg_count > 0)
        user = e->arg_vector[0];
    if (!password && e->arg_count > 1)
        password = e->arg_vector[1];
    std::string out;
    // An equals sign marks text that already holds attributes, so it goes in unchanged: in braces
    // it would be read as one value. User and password are still appended to it.
    if (database && std::strchr(database, '=')) {
        out = database; // a connection string of its own
    } else if (database) {
        out = "DSN=";
        append_value(out, database);
    }
    // Each part brings its own leading semicolon. Database sales, user ann and password x;y give
    // DSN=sales;UID=ann;PWD={x;y}.
    if (user) {
        out += ";UID=";
        append_value(out, user);
    }
    if (password) {
        out += ";PWD=";
        append_value(out, password);
    }
    return out;
}

bool prompt_asked(DmEngine *e, DmConnection *conn)
{
    if (!conn->engine_options || e->conn_opt_count < 1)
        return false;
    const char *v = conn->engine_options[0];
    // Setting bit 0x20 folds N to n, so a value starting with either letter means no, as does
    // exactly "0". Other non-empty text asks for a prompt.
    return v && *v && std::strcmp(v, "0") != 0 && (v[0] | 0x20) != 'n';
}

bool syntax_error() { return odbc_last_syntax_error(); }

} // namespace

int odbc_connect(DmEngine *e)
{
    DmConnection *conn = e->cur_conn;
    OdbcConn *c = conn_of(e);
    if (!conn || !c)
        return -1;
    if (prompt_asked(e, conn))
        return kNativeNoSupport;
    // When the allocation fails there is no connection handle to ask, so the diagnostics are read
    // from the environment.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, odbc_env(), &c->dbc)))
        return odbc_post(SQL_HANDLE_ENV, odbc_env(), false);
    const char *timeout = option(conn, DM_CONN_OPT_TIMEOUT);
    // A positive timeout on the connection wins over the option's text. Text that is no number
    // gives 0 from atol, and then the driver's own default stays.
    long seconds = conn->timeout > 0 ? conn->timeout : (timeout ? std::atol(timeout) : 0);
    // The login timeout governs the connecting itself, so it has to be set before
    // SQLDriverConnect. The number travels in the pointer argument, not as an address.
    if (seconds > 0)
        SQLSetConnectAttr(c->dbc, SQL_ATTR_LOGIN_TIMEOUT,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(seconds)), 0);
    std::string text = connection_string(e, conn);
    SQLCHAR completed[1024];
    SQLSMALLINT completed_length = 0;
    SQLRETURN rc = SQLDriverConnect(c->dbc, nullptr, reinterpret_cast<SQLCHAR *>(text.data()),
                                    static_cast<SQLSMALLINT>(text.size()), completed,
                                    sizeof completed, &completed_length, SQL_DRIVER_NOPROMPT);
    // The wipe stands before the result is tested, so the failing path goes through it as well.
    wipe(text);
    std::memset(completed, 0, sizeof completed);
    if (!SQL_SUCCEEDED(rc)) {
        // The diagnostics belong to the handle and must be read before it is freed. Setting dbc
        // back to null afterwards makes the other requests treat the connection as not connected.
        odbc_post(SQL_HANDLE_DBC, c->dbc, false);
        SQLFreeHandle(SQL_HANDLE_DBC, c->dbc);
        c->dbc = SQL_NULL_HDBC;
        return -1;
    }
    if (rc == SQL_SUCCESS_WITH_INFO)
        odbc_post(SQL_HANDLE_DBC, c->dbc, true);
    // Changes wait for COMMIT, as on every engine of this system, until AUTOCOMMIT ON.
    SQLSetConnectAttr(c->dbc, SQL_ATTR_AUTOCOMMIT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_AUTOCOMMIT_OFF)), 0);
    // The driver can be asked about its outer joins only once it is connected. The answer is added
    // to the flags already set.
    conn->flags |= odbc_outer_join_flags(e, c->dbc);
    return 0;
}

int odbc_disconnect(DmEngine *e)
{
    DmConnection *conn = e->cur_conn;
    OdbcConn *c = conn_of(e);
    // With nothing connected this is a success, so a repeated disconnect does no harm.
    if (!conn || !c || c->dbc == SQL_NULL_HDBC)
        return 0;
    // Statement handles go before the connection: SQLDisconnect frees those still open, and the
    // cursors would be left holding dead handles. A cursor met twice is no problem, as its handle
    // is null after the first close.
    odbc_close_cursor(conn->default_cursor);
    for (DmCursor *cursor = conn->cursors; cursor; cursor = cursor->next)
        odbc_close_cursor(cursor);
    // Changes not committed are rolled back: the driver refuses to disconnect while they wait.
    SQLEndTran(SQL_HANDLE_DBC, c->dbc, SQL_ROLLBACK);
    SQLDisconnect(c->dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, c->dbc);
    c->dbc = SQL_NULL_HDBC;
    return 0;
}

// The completion, SQL_COMMIT or SQL_ROLLBACK, is passed on as it comes and covers the work of all
// statements on the connection.
int odbc_end_transaction(DmEngine *e, SQLSMALLINT completion)
{
    OdbcConn *c = conn_of(e);
    if (!c || c->dbc == SQL_NULL_HDBC)
        return -1;
    return odbc_result(SQLEndTran(SQL_HANDLE_DBC, c->dbc, completion), SQL_HANDLE_DBC, c->dbc);
}

int odbc_autocommit(DmEngine *e, bool on)
{
    OdbcConn *c = conn_of(e);
    if (!c || c->dbc == SQL_NULL_HDBC)
        return -1;
    // Going from off to on commits a transaction that is still open, as ODBC defines it.
    SQLULEN value = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    return odbc_result(SQLSetConnectAttr(c->dbc, SQL_ATTR_AUTOCOMMIT,
                                         reinterpret_cast<SQLPOINTER>(value), 0),
                       SQL_HANDLE_DBC, c->dbc);
}

int odbc_exec_immediate(DmEngine *e)
{
    OdbcConn *c = conn_of(e);
    const char *sql = static_cast<const char *>(e->req_arg);
    if (!c || c->dbc == SQL_NULL_HDBC || !sql)
        return -1;
    // The statement gets a handle of its own for this one call, so the current cursor's prepared
    // statement and bindings are left alone.
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, c->dbc, &stmt)))
        return odbc_post(SQL_HANDLE_DBC, c->dbc, false);
    SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>(sql)), SQL_NTS);
    int status = odbc_result(rc, SQL_HANDLE_STMT, stmt);
    if (status == 0) {
        SQLLEN rows = 0;
        // SQL_NO_DATA means a statement that touched no rows, and a driver that does not know the
        // count answers -1; both give 0. On failure row_count keeps its old value.
        e->row_count = rc != SQL_NO_DATA && SQL_SUCCEEDED(SQLRowCount(stmt, &rows)) && rows > 0
                           ? static_cast<long>(rows) : 0;
    } else if (syntax_error()) {
        // The question is about the last error posted, so it must follow odbc_result, which posts
        // it.
        status = kParseError;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return status;
}

namespace {

struct NamedAttr {
    const char *name;
    SQLINTEGER attr;
};

// Only attributes with integer values fit here: the callers pass the value inside the pointer
// argument and read it back into an SQLULEN. A string attribute would need code of its own.
const NamedAttr kConnAttrs[] = {{"AUTOCOMMIT", SQL_ATTR_AUTOCOMMIT},
                                {"LOGIN_TIMEOUT", SQL_ATTR_LOGIN_TIMEOUT},
                                {"ACCESS_MODE", SQL_ATTR_ACCESS_MODE},
                                {"TXN_ISOLATION", SQL_ATTR_TXN_ISOLATION},
                                {"CONNECTION_TIMEOUT", SQL_ATTR_CONNECTION_TIMEOUT}};
const NamedAttr kStmtAttrs[] = {{"QUERY_TIMEOUT", SQL_ATTR_QUERY_TIMEOUT},
                                {"MAX_ROWS", SQL_ATTR_MAX_ROWS},
                                {"MAX_LENGTH", SQL_ATTR_MAX_LENGTH},
                                {"NOSCAN", SQL_ATTR_NOSCAN}};

template <size_t N> const NamedAttr *find_attr(const NamedAttr (&table)[N], const void *name)
{
    const char *text = static_cast<const char *>(name);
    if (!text)
        return nullptr;
    for (const NamedAttr &a : table) {
        size_t i = 0;
        // Clearing bit 0x20 on both sides makes letters compare without regard to case, so
        // max_rows finds MAX_ROWS.
        while (a.name[i] && text[i] && (text[i] & ~0x20) == (a.name[i] & ~0x20))
            i++;
        // Both texts must end together; otherwise MAX would be taken for MAX_ROWS.
        if (!a.name[i] && !text[i])
            return &a;
    }
    return nullptr;
}

} // namespace

// The name comes in req_arg. The value goes in through req_length when setting and comes back in
// the same field when reading.
int odbc_connection_option(DmEngine *e, bool set)
{
    OdbcConn *c = conn_of(e);
    const NamedAttr *a = find_attr(kConnAttrs, e->req_arg);
    if (!c || c->dbc == SQL_NULL_HDBC || !a)
        return odbc_own_error(-1, "Unknown connection option.", "HY092");
    if (set)
        return odbc_result(SQLSetConnectAttr(c->dbc, a->attr,
                                             reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(e->req_length)), 0),
                           SQL_HANDLE_DBC, c->dbc);
    // Some attributes are 32 bits wide, and starting from 0 gives the bytes the driver does not
    // write a known value.
    SQLULEN value = 0;
    int status = odbc_result(SQLGetConnectAttr(c->dbc, a->attr, &value, sizeof value, nullptr),
                             SQL_HANDLE_DBC, c->dbc);
    if (status == 0)
        e->req_length = static_cast<int>(value);
    return status;
}

// These attributes live on the cursor's statement handle, so the cursor must have been prepared
// first. They last through a later odbc_prepare, which keeps the handle, and end with
// odbc_close_cursor.
int odbc_statement_option(DmEngine *e, bool set)
{
    auto *c = e->cur_cursor ? static_cast<OdbcCursor *>(e->cur_cursor->engine_data) : nullptr;
    const NamedAttr *a = find_attr(kStmtAttrs, e->req_arg);
    if (!c || c->stmt == SQL_NULL_HSTMT || !a)
        return odbc_own_error(-1, "Unknown driver option, or no statement.", "HY092");
    if (set)
        return odbc_result(SQLSetStmtAttr(c->stmt, a->attr,
                                          reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(e->req_length)), 0),
                           SQL_HANDLE_STMT, c->stmt);
    SQLULEN value = 0;
    int status = odbc_result(SQLGetStmtAttr(c->stmt, a->attr, &value, sizeof value, nullptr),
                             SQL_HANDLE_STMT, c->stmt);
    // On failure req_length is left as the caller set it.
    if (status == 0)
        e->req_length = static_cast<int>(value);
    return status;
}
