/* The engine's memory: every block carries a header with the check word 1234567 and the links
 * of its pool's doubly linked list. A pool is a list head (the engine's own, or one per
 * statement); blocks go to the pool current when they are allocated, the top of a stack of
 * ten slots whose slot 0 always holds the engine's pool. Freeing a whole pool releases every
 * statement allocation at once. Memory comes from sm_fmalloc through a hook tests can replace.
 *
 * Also the engine's small text helpers (bounded copy, byte copy, case-blind compare). */
#ifndef VNT_QDB_ALLOC_H
#define VNT_QDB_ALLOC_H

#include <stddef.h>

#include "qdb/qdb_error.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QDB_CHECK_WORD 1234567L /* 0x12D687 */
#define QDB_POOL_SLOTS 10

typedef struct QdbMemHeader QdbMemHeader;
/* A pool: the head of a list of blocks. A zeroed record is an empty pool. */
typedef struct QdbPool {
    QdbMemHeader *head;
} QdbPool;

/* Zeroed block of size bytes in the current pool; null with error 1 when memory fails. */
void *qdb_alloc(size_t size);
/* Null is ignored; a block without the check word is left alone: error 41, sub-code 10. */
void qdb_free(void *block);
/* Frees every block of the pool (no check-word test). */
void qdb_free_pool(QdbPool *pool);

QdbPool *qdb_engine_pool(void);
QdbPool *qdb_current_pool(void);
/* Push: the depth rises unless it is 9 already (then the top slot is replaced). */
void qdb_pool_push(QdbPool *pool);
/* Pop: the depth falls unless it is 0; slot 0 gets the engine's pool back. */
void qdb_pool_pop(void);
int qdb_pool_depth(void);

/* The allocation hooks (default sm_fmalloc and sm_ffree); null restores a default. */
typedef void *(*QdbAllocHook)(size_t size);
typedef int (*QdbFreeHook)(void *block);
void qdb_set_alloc_hooks(QdbAllocHook alloc_hook, QdbFreeHook free_hook);

/* Bytes of engine blocks (callers' parts) in use now, and the most since the last reset. */
size_t qdb_alloc_in_use(void);
size_t qdb_alloc_peak(void);
void qdb_alloc_reset_peak(void);

/* Text helpers. */
/* Copies at most size - 1 characters and terminates; size 0 or a null destination does
 * nothing; a null source gives the empty text. */
void qdb_copy_text(char *destination, const char *source, size_t size);
/* Copies n bytes; a null source zero-fills; the same source and destination do nothing. */
void qdb_copy_bytes(void *destination, const void *source, size_t n);
/* -1, 0 or 1; a null text counts as empty. */
int qdb_compare_nocase(const char *a, const char *b);
int qdb_compare_text(const char *a, const char *b);
void qdb_lower_text(char *text);
/* A copy in engine memory (null text counts as empty); null with error 1. */
char *qdb_dup_text(const char *text);

#ifdef __cplusplus
}
#endif

#endif
