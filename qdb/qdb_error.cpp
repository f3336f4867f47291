/* The engine's process-wide error state (see qdb_error.h). Single-threaded like the engine. */
#include "qdb/qdb_error.h"

#include <cstring>

namespace {
// Holds the outcome of the current engine call in process-wide variables that the engine sets and
// the interface reads back. The first error stays until the word is cleared or qdb_put_error
// overwrites it, so a failure during cleanup does not hide the cause. The warning, the sub-code
// and the row count survive qdb_enter_call.
int error_word;
int warning_code;
int internal_sub_code;
char context_text[QDB_CONTEXT_SIZE];
long rows_changed;
int lock_refused; // the last open met another program's lock
} // namespace

extern "C" {

int qdb_error(void) { return error_word; }

int qdb_set_error(int code)
{
    if (error_word == 0)
        error_word = code;
    return -1;
}

void qdb_put_error(int code) { error_word = code; }

void qdb_clear_error(void) { error_word = 0; }

int qdb_set_internal(int sub_code)
{
    // The sub-code is stored only when error 41 itself is, so it never describes an error that was
    // dropped.
    if (error_word == 0) {
        error_word = QDB_EINTERNAL;
        internal_sub_code = sub_code;
    }
    return -1;
}

int qdb_internal_code(void) { return internal_sub_code; }

int qdb_warning(void) { return warning_code; }
void qdb_set_warning(int code) { warning_code = code; }
void qdb_clear_warning(void) { warning_code = 0; }

void qdb_set_context(const char *text)
{
    if (!text)
        text = "";
    std::strncpy(context_text, text, sizeof context_text - 1);
    // strncpy writes no terminator when the text has 79 characters or more.
    context_text[sizeof context_text - 1] = 0;
}

const char *qdb_context(void) { return context_text; }

long qdb_rows_changed(void) { return rows_changed; }
void qdb_set_rows_changed(long count) { rows_changed = count; }

void qdb_set_lock_refused(void) { lock_refused = 1; }
int qdb_lock_refused(void) { return lock_refused; }

void qdb_enter_call(void)
{
    error_word = 0;
    context_text[0] = 0;
    lock_refused = 0;
}

} // extern "C"
