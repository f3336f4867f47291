// The session's connection: opened without a prompt from a connect text, a login time-out
// before and a query time-out for every statement after, the DBMS name and with it whether
// catalogs are switched with "use ". A failed open leaves the session closed and its reason as
// the last error.
#include "controls/common/odbc_session.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "controls/common/odbc_errors.h"

namespace {

// Shows the busy cursor for the life of the scope, on every path.
class BusyCursor {
public:
    // Keeps a reference, not a copy, so the callback must outlive the scope. An empty callback
    // turns both ends into no-ops.
    explicit BusyCursor(const std::function<void(bool)> &busy) : busy_(busy)
    {
        if (busy_)
            busy_(true);
    }
    ~BusyCursor()
    {
        if (busy_)
            busy_(false);
    }

private:
    const std::function<void(bool)> &busy_;
};

// Both strings must end together, so a mere prefix does not match: "SQL" against "SQL Server"
// stops at i = 3 with b[3] still a blank, giving false. The casts keep tolower defined for bytes
// above 127.
bool same_without_case(const std::string &a, const char *b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; i++)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

} // namespace

bool odbc_catalog_switching(const std::string &dbms_name)
{
    for (const char *name : {"Sybase SQL Anywhere", "Adaptive Server Anywhere", "SQL Server", "Microsoft SQL Server"})
        if (same_without_case(dbms_name, name))
            return true;
    return false;
}

std::string odbc_use_statement(const std::string &catalog)
{
    // "sales_1" gives "use sales_1", "my db" gives "use [my db]" and "a]b" gives "use [a]]b]". The
    // doubled bracket keeps the name from ending early.
    bool plain = true;
    for (unsigned char c : catalog)
        plain = plain && (std::isalnum(c) || c == '_' || c == '$' || c == '#' || c == '@');
    if (plain)
        return "use " + catalog;
    std::string quoted = "use [";
    for (char c : catalog) {
        quoted += c;
        if (c == ']')
            quoted += ']';
    }
    return quoted + "]";
}

OdbcSession::OdbcSession() = default;

OdbcSession::~OdbcSession()
{
    // The run is joined first because its thread uses the recordset and the connection. The
    // environment goes last, since the connection handle was allocated from it.
    odbc_fetch_stop();
    odbc_session_disconnect();
    if (env_ != SQL_NULL_HENV)
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

void OdbcSession::odbc_session_disconnect()
{
    // The recordset's statement handle belongs to the connection, so it is released before the
    // connection is. Without a connection the rest is skipped, which makes a second call harmless.
    odbc_session_close_recordset();
    recordset_.reset();
    if (dbc_ != SQL_NULL_HDBC) {
        SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        dbc_ = SQL_NULL_HDBC;
    }
}

void OdbcSession::set_last_error(const std::string &text)
{
    std::lock_guard<std::mutex> hold(error_mutex_);
    last_error_ = text;
}

std::string OdbcSession::last_error() const
{
    std::lock_guard<std::mutex> hold(error_mutex_);
    return last_error_;
}

int OdbcSession::odbc_session_open(const std::string &connect_text, const char *catalog)
{
    BusyCursor cursor(busy_cursor_);
    set_last_error(std::string());
    // A reopen ends the running fetch before its connection is taken away. The environment stays
    // and is used again.
    if (odbc_session_is_open()) {
        odbc_fetch_stop();
        odbc_session_disconnect();
    }
    std::string connect = connect_text;
    try {
        if (connect.find("ODBC;") != std::string::npos)
            connect.erase(0, 5);
        SQLRETURN rc;
        if (env_ == SQL_NULL_HENV) {
            rc = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
            if (!SQL_SUCCEEDED(rc)) {
                env_ = SQL_NULL_HENV;
                // No environment handle exists to read diagnostics from, so the error carries the
                // return code and empty texts.
                throw OdbcError(rc, std::string(), std::string(), std::string());
            }
            SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        }
        rc = SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
        if (!SQL_SUCCEEDED(rc)) {
            dbc_ = SQL_NULL_HDBC;
            // A failed allocation leaves its diagnostics on the parent handle, here the
            // environment.
            throw OdbcError::from_handle(SQL_HANDLE_ENV, env_, rc);
        }
        // Has to precede the connect call, which is what it limits.
        SQLSetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(login_timeout_)), 0);
        SQLCHAR completed[1024];
        SQLSMALLINT completed_length = 0;
        rc = SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR *>(connect.data()),
                              static_cast<SQLSMALLINT>(connect.size()), completed,
                              static_cast<SQLSMALLINT>(sizeof completed), &completed_length,
                              SQL_DRIVER_NOPROMPT);
        // The completed text holds the password as well: it is not kept.
        std::fill(std::begin(completed), std::end(completed), 0);
        if (!SQL_SUCCEEDED(rc)) {
            // The diagnostics are read before the handle is freed, as they go with it. Clearing
            // dbc_ keeps the catch block from disconnecting a connection that was never made.
            OdbcError error = OdbcError::from_handle(SQL_HANDLE_DBC, dbc_, rc);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
            dbc_ = SQL_NULL_HDBC;
            throw error;
        }
        query_timeout_ = kQueryTimeout;
        SQLCHAR name[201] = {};
        SQLSMALLINT name_length = 0;
        // One byte less than the zeroed array is offered, so the name stays terminated.
        rc = SQLGetInfo(dbc_, SQL_DBMS_NAME, name, 200, &name_length);
        if (!SQL_SUCCEEDED(rc))
            throw OdbcError::from_handle(SQL_HANDLE_DBC, dbc_, rc);
        dbms_name_ = reinterpret_cast<char *>(name);
        catalog_switching_ = odbc_catalog_switching(dbms_name_);
        if (catalog_switching_ && catalog)
            odbc_session_use_catalog(catalog);
        // Comes after the connection and query time-out are set, because the recordset's
        // constructor copies both.
        recordset_ = odbc_session_new_recordset();
        std::fill(connect.begin(), connect.end(), '\0');
        return 1;
    } catch (...) {
        std::fill(connect.begin(), connect.end(), '\0');
        // The text is taken while the exception is still being handled; the disconnect then undoes
        // a half-finished open, such as one that connected but could not read the DBMS name.
        set_last_error(odbc_exception_text());
        odbc_session_disconnect();
        return 0;
    }
}

// A failure of the switch is ignored: the connection stays in its default catalog.
void OdbcSession::odbc_session_use_catalog(const std::string &catalog)
{
    // A handle of its own, freed right after the statement, leaves recordset_ out of the switch.
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt)))
        return;
    std::string text = odbc_use_statement(catalog);
    SQLRETURN rc;
    do {
        rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(text.data()), static_cast<SQLINTEGER>(text.size()));
    } while (rc == SQL_STILL_EXECUTING);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

std::unique_ptr<CRecordsetEx> OdbcSession::odbc_session_new_recordset()
{
    if (!odbc_session_is_open())
        return nullptr;
    auto recordset = std::make_unique<CRecordsetEx>(*this);
    // The size is only stored in the recordset: its MoveNext still fetches one row at a time.
    recordset->SetRowsetSize(static_cast<SQLULEN>(batch_size_));
    return recordset;
}

void OdbcSession::odbc_session_close_recordset()
{
    // Frees the statement but keeps the object, which can be opened again.
    if (recordset_ && recordset_->IsOpen())
        recordset_->Close();
}
