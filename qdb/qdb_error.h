/* The engine's error state, one set for the process: the error word of the current call, the
 * warning code that outlives calls (39 read-only, 16 text not a number), the sub-code of
 * internal error 41, the 80-character context text naming what an error concerns, and the
 * rows-changed counter. Every interface call clears the word and the context on entry. */
#ifndef VNT_QDB_ERROR_H
#define VNT_QDB_ERROR_H

#include "qdb/qdb_types.h"

#ifdef __cplusplus
extern "C" {
#endif

int qdb_error(void);
/* Sets the error word; the first error of a call is kept: a later one replaces it only when
 * the word is 0. Answers -1 so that failing paths can return it. */
int qdb_set_error(int code);
/* Overwrites the error word (0 clears it). */
void qdb_put_error(int code);
void qdb_clear_error(void);
/* Error 41 with where it happened. */
int qdb_set_internal(int sub_code);
int qdb_internal_code(void);

int qdb_warning(void);
void qdb_set_warning(int code);
void qdb_clear_warning(void);

/* The name an error concerns (copied, at most 79 characters). */
void qdb_set_context(const char *text);
const char *qdb_context(void);

long qdb_rows_changed(void);
void qdb_set_rows_changed(long count);

/* Set with error 20 when an open failed because another program holds the database (its lock
 * was refused), so that the caller can say so; cleared on entry to every interface call. */
void qdb_set_lock_refused(void);
int qdb_lock_refused(void);

/* On entry to an interface call: clears the error word, the context text and the lock flag. */
void qdb_enter_call(void);

#ifdef __cplusplus
}
#endif

#endif
