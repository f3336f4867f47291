// Blob variables over ODBC. A blob bound as a value goes to the driver at execution: the
// parameter is bound as data at execution, and when the driver asks for it the variable's
// filter reads the value chunk by chunk (the engine's blob width) into SQLPutData. A blob
// column is not bound: after each row is fetched (one row at a time), SQLGetData reads its
// value in chunks that the filter writes into the variable's occurrence. The variables are
// reached only through the globals block's blob services.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "dbms/odbc/odbc_engine.h"

namespace {

constexpr int kNullFlag = 0x20;
// Filter codes.
constexpr int kStartWriting = 1, kWrite = 2, kClear = 4, kStartReading = 5, kRead = 6,
              kEmptyCheck = 8, kTotalLength = 14;
constexpr int kLastChunk = -3, kEmpty = -4;

template <typename F> F service(int index) { return reinterpret_cast<F>(odbc_globals()[index]); }

int call_filter(int code) { return service<int (*)(int)>(DM_DLLW_BLOB_CALL_FILTER)(code); }
int select_blob(int operation, char *name)
{
    return service<int (*)(int, char *)>(DM_DLLW_BLOB_SELECT)(operation, name);
}
int blob_occurrence(int operation, int occurrence)
{
    return service<int (*)(int, int)>(DM_DLLW_BLOB_OCCURRENCE)(operation, occurrence);
}
int make_chunk(int occurrence) { return service<int (*)(int)>(DM_DLLW_BLOB_MAKE_CHUNK)(occurrence); }
void *data_pointer(int operation, void *pointer)
{
    return service<void *(*)(int, void *)>(DM_DLLW_BLOB_DATA_POINTER)(operation, pointer);
}
int data_length(int operation, int length)
{
    return service<int (*)(int, int)>(DM_DLLW_BLOB_DATA_LENGTH)(operation, length);
}
DmBlobChunk *current_chunk() { return service<DmBlobChunk *(*)()>(DM_DLLW_BLOB_CURRENT_CHUNK)(); }

bool services_present()
{
    for (int i = DM_DLLW_BLOB_FIRST; i <= DM_DLLW_BLOB_LAST; i++)
        if (!odbc_globals()[i])
            return false;
    return true;
}

OdbcCursor *cursor_of(DmEngine *e)
{
    return e->cur_cursor ? static_cast<OdbcCursor *>(e->cur_cursor->engine_data) : nullptr;
}

// The variable and occurrence made current, with the occurrence's chunk as the transfer
// buffer; null when the variable cannot be reached.
char *ready(const char *name, int occurrence, bool make)
{
    char copy[256];
    std::snprintf(copy, sizeof copy, "%s", name);
    if (select_blob(2, copy) < 0)
        return nullptr;
    if (make && make_chunk(occurrence) != 0)
        return nullptr;
    if (blob_occurrence(2, occurrence) != occurrence)
        return nullptr;
    DmBlobChunk *chunk = current_chunk();
    if (!chunk || !chunk->buffer)
        return nullptr;
    data_pointer(2, chunk->buffer);
    return chunk->buffer;
}

int send_one(OdbcCursor *c, const OdbcBlobParam &p, int width)
{
    char *buffer = ready(p.name, p.occurrence, false);
    if (!buffer)
        return odbc_own_error(-1, "The blob variable cannot be read.", "HY000");
    call_filter(kStartReading);
    if (call_filter(kEmptyCheck) == kEmpty) {
        static char nothing[1] = "";
        return odbc_result(SQLPutData(c->stmt, nothing, 0), SQL_HANDLE_STMT, c->stmt);
    }
    for (;;) {
        int answer = call_filter(kRead);
        if (answer != 0 && answer != kLastChunk)
            return odbc_own_error(-1, "The blob variable cannot be read.", "HY000");
        int n = data_length(1, 0);
        if (n < 0 || n > width)
            return odbc_own_error(-1, "The blob variable gave a chunk longer than its buffer.", "HY000");
        if (n > 0 && odbc_result(SQLPutData(c->stmt, buffer, n), SQL_HANDLE_STMT, c->stmt) != 0)
            return -1;
        if (answer == kLastChunk || n == 0)
            return 0;
    }
}

} // namespace

int odbc_blob_value(DmEngine *e)
{
    OdbcCursor *c = cursor_of(e);
    auto *b = static_cast<const DmBindVarHead *>(e->req_arg);
    if (!c || !b || !services_present())
        return odbc_own_error(-1, "Blob variables cannot be bound here.", "HY000");
    int length = select_blob(1, nullptr);
    if (length <= 0 || length >= static_cast<int>(sizeof(OdbcBlobParam::name)))
        return odbc_own_error(-1, "The blob variable cannot be bound.", "HY000");
    for (int i = 0; c->blob_params && i < c->param_count; i++) {
        OdbcBlobParam &p = c->blob_params[i];
        if (p.var && p.var != b)
            continue;
        p.var = b;
        p.number = 0;
        select_blob(1, p.name);
        p.occurrence = blob_occurrence(1, 0);
        return 0;
    }
    return odbc_own_error(-1, "The statement has no parameter for the blob variable.", "07009");
}

int odbc_bind_blob(OdbcCursor *c, const DmBindVarHead *b, int number)
{
    for (int i = 0; c->blob_params && i < c->param_count; i++) {
        OdbcBlobParam &p = c->blob_params[i];
        if (p.var != b)
            continue;
        p.number = number;
        SQLLEN *length = &c->param_lengths[number - 1];
        // The whole length told in advance: some drivers (SQLite's) take a value in pieces
        // only when they know it.
        int total = 0;
        if (!(b->type & kNullFlag)) {
            if (!ready(p.name, p.occurrence, false))
                return odbc_own_error(-1, "The blob variable cannot be read.", "HY000");
            call_filter(kTotalLength);
            total = data_length(1, 0);
            if (total < 0)
                total = 0;
        }
        *length = (b->type & kNullFlag) ? SQL_NULL_DATA : SQL_LEN_DATA_AT_EXEC(total);
        // The token the driver hands back at execution is the parameter's number.
        SQLPOINTER token = reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(number));
        SQLRETURN rc = SQLBindParameter(c->stmt, static_cast<SQLUSMALLINT>(number), SQL_PARAM_INPUT,
                                        SQL_C_CHAR, SQL_LONGVARCHAR, 0x7fffffff, 0, token, 0, length);
        return odbc_result(rc, SQL_HANDLE_STMT, c->stmt);
    }
    return odbc_own_error(-1, "The blob variable was not made ready for binding.", "HY000");
}

int odbc_send_blobs(OdbcCursor *c)
{
    DmEngine *e = odbc_engine();
    for (;;) {
        SQLPOINTER token = nullptr;
        SQLRETURN rc = SQLParamData(c->stmt, &token);
        if (rc != SQL_NEED_DATA)
            return rc;
        int number = static_cast<int>(reinterpret_cast<std::intptr_t>(token));
        const OdbcBlobParam *found = nullptr;
        for (int i = 0; c->blob_params && i < c->param_count; i++)
            if (c->blob_params[i].var && c->blob_params[i].number == number)
                found = &c->blob_params[i];
        if (!found || !e || e->blob_width <= 0) {
            SQLCancel(c->stmt);
            odbc_own_error(-1, "The driver asked for a value that is no blob variable.", "HY000");
            return SQL_ERROR;
        }
        if (send_one(c, *found, e->blob_width) != 0) {
            SQLCancel(c->stmt);
            return SQL_ERROR;
        }
    }
}

int odbc_blob_column(DmEngine *e)
{
    OdbcCursor *c = cursor_of(e);
    auto *col = static_cast<DmColumnHead *>(e->req_arg);
    const int number = e->req_index;
    if (!c || !col || c->stmt == SQL_NULL_HSTMT || !c->cols || number < 1 || number > c->col_count ||
        !c->cols[number - 1].blob || col->target_kind != DM_TARGET_BLOB || !col->target ||
        c->delivered == 0)
        return 0;
    const int width = e->blob_width;
    if (width < 2 || !services_present())
        return odbc_own_error(-1, "The engine has no room for blob values.", "HY000");
    const auto *target = static_cast<const DmVarTarget *>(col->target);
    char *buffer = ready(target->name, e->req_position, true);
    if (!buffer)
        return odbc_own_error(-1, "The blob variable cannot take the value.", "HY000");
    call_filter(kStartWriting);
    for (;;) {
        SQLLEN got = 0;
        SQLRETURN rc = SQLGetData(c->stmt, static_cast<SQLUSMALLINT>(number), SQL_C_CHAR, buffer,
                                  width, &got);
        if (rc == SQL_NO_DATA)
            return 0;
        if (!SQL_SUCCEEDED(rc))
            return odbc_post(SQL_HANDLE_STMT, c->stmt, false);
        if (got == SQL_NULL_DATA) {
            call_filter(kClear);
            return 0;
        }
        // A piece that did not fit filled the buffer less its terminator.
        SQLLEN n = rc == SQL_SUCCESS_WITH_INFO || got == SQL_NO_TOTAL || got < 0 || got > width - 1
                       ? width - 1 : got;
        n = static_cast<SQLLEN>(strnlen(buffer, static_cast<size_t>(n)));
        data_length(2, static_cast<int>(n));
        if (n > 0 && call_filter(kWrite) != 0)
            return odbc_own_error(-1, "The blob variable's field cannot take the whole value.", "HY000");
        if (rc == SQL_SUCCESS)
            return 0;
    }
}
