// Result columns and fetching: columns described in the database manager's types, values
// fetched in row arrays into buffers of the engine's own and copied from there into the
// caller's column buffers. Every length the driver answers (SQL_NULL_DATA, SQL_NO_TOTAL, a
// value longer than the buffer) is checked before a byte is copied.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbms/odbc/odbc_engine.h"

namespace {

enum { kText = 2, kLong = 6, kDouble = 8, kDate = 18, kBinary = 20, kBlob = 21 };
constexpr int kNullable = 0x20;
constexpr int kWidthLimit = 0x80; // the stride is held to the target's width
constexpr SQLLEN kLongestValue = 65535;
constexpr int kNoMoreRows = 53256;

OdbcCursor *cursor_of(DmEngine *e)
{
    return e->cur_cursor ? static_cast<OdbcCursor *>(e->cur_cursor->engine_data) : nullptr;
}

int type_of(SQLSMALLINT sql_type)
{
    switch (sql_type) {
    case SQL_TINYINT: case SQL_SMALLINT: case SQL_INTEGER: case SQL_BIGINT: case SQL_BIT:
        return kLong;
    case SQL_DECIMAL: case SQL_NUMERIC: case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE:
        return kDouble;
    case SQL_TYPE_DATE: case SQL_TYPE_TIME: case SQL_TYPE_TIMESTAMP: case SQL_DATE: case SQL_TIME:
    case SQL_TIMESTAMP:
        return kDate;
    case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY:
        return kBinary;
    default:
        return kText;
    }
}

int clip(SQLLEN n) { return n < 0 ? 0 : n > INT_MAX ? INT_MAX : static_cast<int>(n); }

int column_count(OdbcCursor *c)
{
    SQLSMALLINT n = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(c->stmt, &n)))
        return -1;
    return n;
}

// The column's buffer: its C type and the bytes of one value. Numbers come as text and are
// converted here: drivers turn a text that is no number into 0 without a word.
constexpr SQLLEN kNumberText = 64;

void fetch_shape(int type, SQLLEN length, SQLSMALLINT *c_type, SQLLEN *elem)
{
    switch (type) {
    case kLong:
    case kDouble: *c_type = SQL_C_CHAR; *elem = kNumberText; return;
    case kDate: *c_type = SQL_C_TYPE_TIMESTAMP; *elem = sizeof(SQL_TIMESTAMP_STRUCT); return;
    case kBinary:
        *c_type = SQL_C_BINARY;
        *elem = length > 0 && length <= kLongestValue ? length : kLongestValue;
        return;
    default:
        *c_type = SQL_C_CHAR;
        *elem = (length > 0 && length < kLongestValue ? length : kLongestValue) + 1;
        return;
    }
}

// Buffers for `rows` rows, bound column by column.
int make_buffers(OdbcCursor *c, SQLULEN rows)
{
    for (int i = 0; i < c->col_count; i++) {
        OdbcColumn &col = c->cols[i];
        std::free(col.buffer);
        std::free(col.lengths);
        col.buffer = nullptr;
        col.lengths = nullptr;
        if (!col.target || col.blob)
            continue;
        col.buffer = static_cast<char *>(std::calloc(rows, static_cast<size_t>(col.elem)));
        col.lengths = static_cast<SQLLEN *>(std::calloc(rows, sizeof(SQLLEN)));
        if (!col.buffer || !col.lengths)
            return odbc_own_error(-1, "Not enough memory.", "HY001");
        SQLRETURN rc = SQLBindCol(c->stmt, static_cast<SQLUSMALLINT>(i + 1), col.c_type, col.buffer,
                                  col.elem, col.lengths);
        if (odbc_result(rc, SQL_HANDLE_STMT, c->stmt) != 0)
            return -1;
    }
    std::free(c->row_status);
    c->row_status = static_cast<SQLUSMALLINT *>(std::calloc(rows, sizeof(SQLUSMALLINT)));
    if (!c->row_status)
        return odbc_own_error(-1, "Not enough memory.", "HY001");
    c->capacity = rows;
    SQLSetStmtAttr(c->stmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
    SQLSetStmtAttr(c->stmt, SQL_ATTR_ROW_STATUS_PTR, c->row_status, 0);
    SQLSetStmtAttr(c->stmt, SQL_ATTR_ROWS_FETCHED_PTR, &c->fetched, 0);
    return 0;
}

// A number's text into the caller's value; false when the text is no number.
bool convert_number(int type, const char *text, char *out, SQLLEN room)
{
    char *end = nullptr;
    errno = 0;
    while (*text == ' ')
        text++;
    if (type == kLong) {
        long long n = std::strtoll(text, &end, 10);
        if (end && *end == '.') { // a whole number written with decimals
            double d = std::strtod(text, &end);
            n = static_cast<long long>(d);
        }
        while (end && *end == ' ')
            end++;
        if (end == text || !end || *end || errno == ERANGE || room < static_cast<SQLLEN>(sizeof n))
            return false;
        std::memcpy(out, &n, sizeof n);
        return true;
    }
    double d = std::strtod(text, &end);
    while (end && *end == ' ')
        end++;
    if (end == text || !end || *end || room < static_cast<SQLLEN>(sizeof d))
        return false;
    std::memcpy(out, &d, sizeof d);
    return true;
}

// Row `row` of a column into the caller's buffer; false when a number's text is no number.
bool deliver(const OdbcColumn &col, SQLULEN row)
{
    DmColumnHead *t = col.target;
    const SQLLEN room = t->value_length;
    const SQLLEN stride = t->stride > 0 ? t->stride : room;
    if (!t->values || room <= 0)
        return true;
    char *out = t->values + static_cast<SQLLEN>(row) * stride;
    const char *in = col.buffer + static_cast<SQLLEN>(row) * col.elem;
    SQLLEN got = col.lengths[row];
    const bool null = got == SQL_NULL_DATA;
    if (t->nulls)
        t->nulls[row] = null ? -1 : 0;
    std::memset(out, 0, static_cast<size_t>(room));
    if (null)
        return true;
    SQLLEN n;
    if (col.number) {
        n = got < 0 || got > col.elem - 1 ? col.elem - 1 : got;
        std::string text(in, strnlen(in, static_cast<size_t>(n)));
        return convert_number(col.number, text.c_str(), out, room);
    }
    if (col.c_type == SQL_C_CHAR) {
        // SQL_NO_TOTAL or a longer value: the driver filled the buffer less its terminator.
        n = got == SQL_NO_TOTAL || got < 0 || got > col.elem - 1 ? col.elem - 1 : got;
        n = static_cast<SQLLEN>(strnlen(in, static_cast<size_t>(n)));
        if (n > room - 1)
            n = room - 1;
    } else if (col.c_type == SQL_C_BINARY) {
        n = got == SQL_NO_TOTAL || got < 0 || got > col.elem ? col.elem : got;
        if (n > room)
            n = room;
    } else {
        n = col.elem;
        if (n > room)
            return true; // the caller's room cannot take the value
    }
    std::memcpy(out, in, static_cast<size_t>(n));
    return true;
}

} // namespace

int odbc_column_count(DmEngine *e)
{
    OdbcCursor *c = cursor_of(e);
    int n = c && c->stmt != SQL_NULL_HSTMT ? column_count(c) : -1;
    if (n < 0)
        return c && c->stmt != SQL_NULL_HSTMT ? odbc_post(SQL_HANDLE_STMT, c->stmt, false) : -1;
    e->req_index = n;
    return 0;
}

int odbc_describe(DmEngine *e)
{
    OdbcCursor *c = cursor_of(e);
    if (!c || c->stmt == SQL_NULL_HSTMT || !e->req_text)
        return -1;
    const int number = e->req_index;
    if (number < 1 || number > column_count(c)) {
        e->req_length = 0;
        return 0;
    }
    SQLCHAR name[256] = "";
    SQLSMALLINT name_length = 0, sql_type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    SQLRETURN rc = SQLDescribeCol(c->stmt, static_cast<SQLUSMALLINT>(number), name, sizeof name,
                                  &name_length, &sql_type, &size, &digits, &nullable);
    if (odbc_result(rc, SQL_HANDLE_STMT, c->stmt) != 0)
        return -1;
    size_t n = name_length < 0 ? 0 : static_cast<size_t>(name_length);
    if (n >= sizeof name)
        n = sizeof name - 1;
    if (e->req_length >= 0 && n > static_cast<size_t>(e->req_length))
        n = static_cast<size_t>(e->req_length);
    n = strnlen(reinterpret_cast<const char *>(name), n);
    std::memcpy(e->req_text, name, n);
    e->req_text[n] = '\0';
    e->req_length = static_cast<int>(n);
    SQLLEN display = 0;
    SQLColAttribute(c->stmt, static_cast<SQLUSMALLINT>(number), SQL_DESC_DISPLAY_SIZE, nullptr, 0,
                    nullptr, &display);
    e->req_index = clip(static_cast<SQLLEN>(size > static_cast<SQLULEN>(INT_MAX) ? INT_MAX : size));
    e->req_width = clip(display);
    e->req_type = type_of(sql_type) | (nullable != SQL_NO_NULLS ? kNullable : 0);
    // A driver that knows no size (PostgreSQL's bytea answers 0) or a longer one than our
    // buffers take: the longest value a fetch carries, so that a target gets room for it.
    // Binary values are as long as the longest a fetch carries, held to the room of their
    // target (drivers answer 0 or a guess of 255 for a column declared without a size).
    const int kind = e->req_type & 0x1f;
    if (kind == kText && (e->req_index <= 0 || e->req_index > kLongestValue))
        e->req_index = static_cast<int>(kLongestValue);
    if (kind == kBinary) {
        e->req_index = static_cast<int>(kLongestValue);
        e->req_type |= kWidthLimit;
    }
    if ((kind == kText || kind == kBinary) && (e->req_width <= 0 || e->req_width > kLongestValue))
        e->req_width = e->req_index;
    return 0;
}

int odbc_fetch_length(DmEngine *e)
{
    OdbcCursor *c = cursor_of(e);
    auto *col = static_cast<DmColumnHead *>(e->req_arg);
    if (!c || !col)
        return -1;
    SQLSMALLINT c_type;
    SQLLEN elem;
    // A binary variable or hexadecimal field takes the bytes (20); a blob variable's column
    // is read apart (21): the database manager's choice stays.
    const int wanted = col->fetch_type & 0x1f;
    const int type = wanted == kBinary || wanted == kBlob ? wanted : col->type & 0x1f;
    fetch_shape(type, col->length, &c_type, &elem);
    col->fetch_type = wanted == kBinary || wanted == kBlob ? col->fetch_type : col->type & 0x1f;
    col->value_length = clip(elem);
    return 0;
}

int odbc_bind_target(DmEngine *e)
{
    OdbcCursor *c = cursor_of(e);
    auto *col = static_cast<DmColumnHead *>(e->req_arg);
    const int number = e->req_index;
    if (!c || c->stmt == SQL_NULL_HSTMT || !col)
        return -1;
    if (!c->cols) {
        int n = column_count(c);
        if (n <= 0)
            return odbc_own_error(-1, "The statement has no result columns.", "07005");
        c->cols = static_cast<OdbcColumn *>(std::calloc(static_cast<size_t>(n), sizeof(OdbcColumn)));
        if (!c->cols)
            return odbc_own_error(-1, "Not enough memory.", "HY001");
        c->col_count = n;
    }
    if (number < 1 || number > c->col_count)
        return odbc_own_error(-1, "The result has no column of that number.", "07009");
    OdbcColumn &slot = c->cols[number - 1];
    const int wanted = col->fetch_type & 0x1f;
    const int type = wanted == kBinary || wanted == kBlob ? wanted : col->type & 0x1f;
    fetch_shape(type, col->length, &slot.c_type, &slot.elem);
    // Bytes past the caller's stride could never be delivered: the buffer holds no more.
    if (type == kBinary && col->stride > 0 && slot.elem > col->stride)
        slot.elem = col->stride;
    slot.number = type == kLong || type == kDouble ? type : 0;
    slot.target = col;
    slot.blob = type == kBlob;
    if (slot.blob)
        c->has_blob_column = true;
    c->capacity = 0; // bound again at the next fetch
    return 0;
}

int odbc_binary_length(DmEngine *e)
{
    OdbcCursor *c = cursor_of(e);
    const char *value = static_cast<const char *>(e->req_arg);
    if (!c || !c->cols || !value)
        return 0;
    for (int i = 0; i < c->col_count; i++) {
        const OdbcColumn &col = c->cols[i];
        const DmColumnHead *t = col.target;
        if (!t || col.c_type != SQL_C_BINARY || !col.lengths || !t->values)
            continue;
        const SQLLEN stride = t->stride > 0 ? t->stride : t->value_length;
        const SQLLEN offset = value - t->values;
        if (stride <= 0 || offset < 0 || offset % stride != 0 ||
            static_cast<SQLULEN>(offset / stride) >= c->delivered)
            continue;
        const SQLLEN got = col.lengths[offset / stride];
        SQLLEN n = got == SQL_NO_TOTAL || got > col.elem ? col.elem : got < 0 ? 0 : got;
        e->req_length = clip(n < t->value_length ? n : t->value_length);
        return 0;
    }
    return 0;
}

int odbc_fetch(DmEngine *e)
{
    OdbcCursor *c = cursor_of(e);
    if (!c || c->stmt == SQL_NULL_HSTMT || !c->cols)
        return -1;
    // A blob column is read from the current row after the fetch: one row at a time.
    SQLULEN rows = e->req_index > 0 && !c->has_blob_column ? static_cast<SQLULEN>(e->req_index) : 1;
    if (rows > c->capacity && make_buffers(c, rows) != 0)
        return -1;
    SQLSetStmtAttr(c->stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0);
    c->fetched = 0;
    e->row_count = 0;
    SQLRETURN rc = SQLFetch(c->stmt);
    if (rc == SQL_NO_DATA)
        return kNoMoreRows;
    SQLULEN fetched = c->fetched > rows ? rows : c->fetched;
    SQLULEN good = fetched;
    for (SQLULEN r = 0; r < fetched; r++)
        if (c->row_status[r] == SQL_ROW_ERROR || c->row_status[r] == SQL_ROW_NOROW) {
            good = r;
            break;
        }
    if (rc == SQL_ERROR)
        good = good < fetched ? good : 0;
    bool bad_number = false;
    for (SQLULEN r = 0; r < good && !bad_number; r++)
        for (int i = 0; i < c->col_count; i++)
            if (c->cols[i].target && !c->cols[i].blob && !deliver(c->cols[i], r)) {
                bad_number = true;
                good = r;
                break;
            }
    e->row_count = static_cast<long>(good);
    c->delivered = good;
    if (bad_number)
        return odbc_own_error(-1, "Invalid character value for a number column: a value "
                                  "is no number.", "22018");
    if (rc == SQL_ERROR || good < fetched)
        return odbc_post(SQL_HANDLE_STMT, c->stmt, false);
    if (rc == SQL_SUCCESS_WITH_INFO)
        odbc_post(SQL_HANDLE_STMT, c->stmt, true);
    return 0;
}
