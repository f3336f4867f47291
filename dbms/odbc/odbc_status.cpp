// Driver diagnostics into the engine status: the first diagnostic record's native code, text
// and SQLSTATE, posted through the globals block as the engine's error or warning. Every
// length the driver answers is checked against the buffer it wrote into.
#include <cstdlib>
#include <cstring>

#include "dbms/odbc/odbc_engine.h"

namespace {

char last_state[6] = "00000";
bool last_syntax = false;

char *copy_text(const char *text, size_t length)
{
    // The database manager frees the status texts with the C library's free.
    char *copy = static_cast<char *>(std::malloc(length + 1));
    if (copy) {
        std::memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

void post(DmEngine *e, bool warning, long code, const char *text, size_t length,
          const char *state)
{
    if (warning) {
        std::free(e->warn_text);
        e->warn_code = code;
        e->warn_text = copy_text(text, length);
        std::memcpy(e->warn_sqlstate, state, 5);
        e->warn_sqlstate[5] = '\0';
    } else {
        std::free(e->err_text);
        e->err_code = code;
        e->err_text = copy_text(text, length);
        std::memcpy(e->sqlstate, state, 5);
        e->sqlstate[5] = '\0';
        std::memcpy(last_state, state, 5);
        // Class 42; SQLite's driver answers HY000 for the statements it cannot read.
        last_syntax = std::strncmp(state, "42", 2) == 0 ||
                      (e->err_text && std::strstr(e->err_text, "syntax error"));
    }
    auto post_status = reinterpret_cast<int (*)(int)>(odbc_globals()[DM_DLLW_POST_STATUS]);
    post_status(warning ? 1 : 0);
}

} // namespace

int odbc_post(SQLSMALLINT handle_type, SQLHANDLE handle, bool warning)
{
    DmEngine *e = odbc_engine();
    SQLCHAR state[6] = "HY000";
    SQLINTEGER native = 0;
    SQLCHAR text[SQL_MAX_MESSAGE_LENGTH] = "";
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetDiagRec(handle_type, handle, 1, state, &native, text,
                                 static_cast<SQLSMALLINT>(sizeof text), &length);
    if (!SQL_SUCCEEDED(rc)) {
        static const char kNone[] = "The ODBC driver gave no diagnostics.";
        post(e, warning, -1, kNone, sizeof kNone - 1, "HY000");
        return -1;
    }
    // A text longer than the buffer was cut by the driver manager: keep what fits.
    size_t n = length < 0 ? 0 : static_cast<size_t>(length);
    if (n >= sizeof text)
        n = sizeof text - 1;
    n = strnlen(reinterpret_cast<const char *>(text), n);
    post(e, warning, native, reinterpret_cast<const char *>(text), n,
         reinterpret_cast<const char *>(state));
    return -1;
}

int odbc_result(SQLRETURN rc, SQLSMALLINT handle_type, SQLHANDLE handle)
{
    if (rc == SQL_SUCCESS || rc == SQL_NO_DATA)
        return 0;
    if (rc == SQL_SUCCESS_WITH_INFO) {
        odbc_post(handle_type, handle, true);
        return 0;
    }
    return odbc_post(handle_type, handle, false);
}

const char *odbc_last_state() { return last_state; }

bool odbc_last_syntax_error() { return last_syntax; }

int odbc_own_error(long code, const char *text, const char *state)
{
    post(odbc_engine(), false, code, text, std::strlen(text), state);
    return -1;
}
