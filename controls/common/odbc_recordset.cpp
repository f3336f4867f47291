// The recordset: open, describe, move, and read any column as text. A value is read in pieces
// whenever the driver reports that its buffer was too small, also when it cannot tell the total
// length (SQL_NO_TOTAL): a numeric text longer than its precision (an INTEGER -2147483648 is 11
// characters for a precision of 10) and long texts come back whole.
#include "controls/common/odbc_recordset.h"

#include <algorithm>

#include "controls/common/odbc_errors.h"
#include "controls/common/odbc_session.h"

namespace {

// No single read asks for more than this, whatever length the driver announces.
constexpr SQLLEN kMostPerRead = 1 << 20;
// Pieces of a value whose total the driver cannot tell.
constexpr SQLLEN kUnknownPiece = 64 * 1024;

bool is_long_type(SQLSMALLINT type)
{
    return type == SQL_LONGVARCHAR || type == SQL_LONGVARBINARY || type == SQL_WLONGVARCHAR;
}

bool is_binary_type(SQLSMALLINT type)
{
    return type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY;
}

bool is_error(SQLRETURN rc)
{
    return rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO && rc != SQL_NO_DATA;
}

// After a read of `asked` bytes answered `indicator`: did more remain?
bool truncated(SQLRETURN rc, SQLLEN indicator, SQLLEN room)
{
    return rc == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator >= room);
}

// The size of the next read after a truncated one: the rest when the driver told the total.
SQLLEN next_read(SQLLEN indicator, SQLLEN already, SQLLEN terminator)
{
    if (indicator == SQL_NO_TOTAL || indicator <= already)
        return kUnknownPiece + terminator;
    return std::min(indicator - already + terminator, kMostPerRead);
}

} // namespace

SQLLEN odbc_text_buffer_length(const OdbcColumnInfo &column)
{
    if (is_long_type(column.type))
        return 1;
    const SQLULEN extra = column.type == SQL_NUMERIC || column.type == SQL_DECIMAL ? 3 : 1;
    const SQLULEN length = std::min<SQLULEN>(column.precision, kMostPerRead) + extra;
    return static_cast<SQLLEN>(length);
}

CRecordsetEx::CRecordsetEx(OdbcSession &session)
    : dbc_(session.connection()), query_timeout_(session.query_timeout())
{
}

CRecordsetEx::~CRecordsetEx()
{
    Close();
}

void CRecordsetEx::Close()
{
    if (stmt_ != SQL_NULL_HSTMT) {
        SQLFreeStmt(stmt_, SQL_CLOSE);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
        stmt_ = SQL_NULL_HSTMT;
    }
    columns_.clear();
    parameters_.clear();
    parameter_lengths_.clear();
    eof_ = bof_ = true;
}

void CRecordsetEx::odbc_recordset_throw_error(SQLRETURN code, SQLHSTMT stmt)
{
    throw OdbcError::from_handle(SQL_HANDLE_STMT, stmt != SQL_NULL_HSTMT ? stmt : stmt_, code);
}

int CRecordsetEx::Open(int open_type, const std::string &sql, unsigned options,
                       const std::vector<std::string> *parameters)
{
    Close();
    open_type_ = open_type;
    options_ = options;
    sql_ = sql;
    if (dbc_ == SQL_NULL_HDBC || !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt_))) {
        stmt_ = SQL_NULL_HSTMT;
        return 0;
    }
    try {
        // The statement options: a forward-only cursor and the session's query time-out. A
        // driver that refuses either still runs the statement.
        SQLSetStmtAttr(stmt_, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY), 0);
        SQLSetStmtAttr(stmt_, SQL_ATTR_QUERY_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(query_timeout_)), 0);
        if (parameters) {
            parameters_ = *parameters;
            parameter_lengths_.assign(parameters_.size(), 0);
            for (size_t i = 0; i < parameters_.size(); i++) {
                std::string &value = parameters_[i];
                parameter_lengths_[i] = static_cast<SQLLEN>(value.size());
                SQLRETURN rc = SQLBindParameter(
                    stmt_, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                    std::max<SQLULEN>(value.size(), 1), 0, value.data(),
                    static_cast<SQLLEN>(value.size()), &parameter_lengths_[i]);
                if (!SQL_SUCCEEDED(rc))
                    odbc_recordset_throw_error(rc);
            }
        }
        SQLRETURN rc;
        do {
            rc = SQLExecDirect(stmt_, reinterpret_cast<SQLCHAR *>(sql_.data()),
                               static_cast<SQLINTEGER>(sql_.size()));
        } while (rc == SQL_STILL_EXECUTING);
        if (is_error(rc))
            odbc_recordset_throw_error(rc);
        odbc_recordset_bind_columns();
        eof_ = true;
        if (!columns_.empty()) {
            eof_ = false;
            MoveNext();
        }
        bof_ = eof_;
    } catch (...) {
        Close();
        throw;
    }
    return 1;
}

void CRecordsetEx::odbc_recordset_bind_columns()
{
    columns_.clear();
    SQLSMALLINT count = 0;
    SQLRETURN rc;
    do {
        rc = SQLNumResultCols(stmt_, &count);
    } while (rc == SQL_STILL_EXECUTING);
    if (!SQL_SUCCEEDED(rc))
        odbc_recordset_throw_error(rc);
    for (SQLSMALLINT number = 1; number <= count; number++) {
        SQLCHAR name[257] = {};
        SQLSMALLINT name_length = 0;
        OdbcColumnInfo info;
        do {
            rc = SQLDescribeCol(stmt_, static_cast<SQLUSMALLINT>(number), name, 256, &name_length,
                                &info.type, &info.precision, &info.scale, &info.nullability);
        } while (rc == SQL_STILL_EXECUTING);
        if (!SQL_SUCCEEDED(rc))
            odbc_recordset_throw_error(rc);
        info.name = reinterpret_cast<char *>(name);
        columns_.push_back(std::move(info));
    }
}

void CRecordsetEx::MoveNext()
{
    if (stmt_ == SQL_NULL_HSTMT || eof_)
        return;
    SQLRETURN rc;
    do {
        rc = SQLFetch(stmt_);
    } while (rc == SQL_STILL_EXECUTING);
    if (rc == SQL_NO_DATA) {
        eof_ = true;
        return;
    }
    if (!SQL_SUCCEEDED(rc))
        odbc_recordset_throw_error(rc);
    bof_ = false;
}

SQLRETURN CRecordsetEx::get_data(int column, SQLSMALLINT c_type, void *buffer, SQLLEN length,
                                 SQLLEN *indicator)
{
    SQLRETURN rc;
    do {
        rc = SQLGetData(stmt_, static_cast<SQLUSMALLINT>(column), c_type, buffer, length, indicator);
    } while (rc == SQL_STILL_EXECUTING);
    if (is_error(rc))
        odbc_recordset_throw_error(rc);
    return rc;
}

std::string CRecordsetEx::odbc_recordset_get_text(int index)
{
    std::string text;
    odbc_recordset_get_text(index, text);
    return text;
}

void CRecordsetEx::odbc_recordset_get_text(int index, std::string &out)
{
    if (columns_.empty())
        return;
    if (index < 0 || index >= static_cast<int>(columns_.size()))
        throw OdbcError::field_not_found(index, static_cast<int>(columns_.size()));
    const OdbcColumnInfo &column = columns_[static_cast<size_t>(index)];
    if (is_binary_type(column.type)) {
        read_binary(index + 1, out);
        return;
    }
    SQLLEN room = odbc_text_buffer_length(column);
    std::string buffer(static_cast<size_t>(room), '\0');
    SQLLEN indicator = 0;
    SQLRETURN rc = get_data(index + 1, SQL_C_CHAR, buffer.data(), room, &indicator);
    out.clear();
    if (rc == SQL_NO_DATA || indicator == SQL_NULL_DATA)
        return;
    // What came: the returned length, at most what the buffer holds before its zero.
    auto piece = [&](SQLLEN length) {
        SQLLEN got = indicator == SQL_NO_TOTAL || indicator >= length ? length - 1 : indicator;
        out.append(buffer.data(), static_cast<size_t>(std::max<SQLLEN>(got, 0)));
    };
    piece(room);
    while (truncated(rc, indicator, room)) {
        room = next_read(indicator, room - 1, 1);
        buffer.assign(static_cast<size_t>(room), '\0');
        rc = get_data(index + 1, SQL_C_CHAR, buffer.data(), room, &indicator);
        if (rc == SQL_NO_DATA || indicator == SQL_NULL_DATA)
            break;
        piece(room);
    }
}

// Binary values as the hexadecimal text of their bytes, read as bytes: drivers differ in what
// they make of a binary value asked for as characters.
void CRecordsetEx::read_binary(int column, std::string &out)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string bytes;
    SQLLEN room = 256;
    std::string buffer(static_cast<size_t>(room), '\0');
    SQLLEN indicator = 0;
    SQLRETURN rc = get_data(column, SQL_C_BINARY, buffer.data(), room, &indicator);
    out.clear();
    while (rc != SQL_NO_DATA && indicator != SQL_NULL_DATA) {
        const SQLLEN got = indicator == SQL_NO_TOTAL || indicator > room ? room : indicator;
        bytes.append(buffer.data(), static_cast<size_t>(std::max<SQLLEN>(got, 0)));
        if (!(rc == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator > room)))
            break;
        room = next_read(indicator, room, 0);
        buffer.assign(static_cast<size_t>(room), '\0');
        rc = get_data(column, SQL_C_BINARY, buffer.data(), room, &indicator);
    }
    if (bytes.empty())
        return;
    out.reserve(2 + bytes.size() * 2);
    out = "0x";
    for (unsigned char byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
}
