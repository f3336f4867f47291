/* Memory, strings, scratch buffers and character classes of the runtime.
 *
 * Every block handed between modules comes from sm_fmalloc and goes back through sm_ffree.
 * Blocks carry no header of their own, so resize routines take the old size from the caller.
 * Texts returned in scratch buffers stay valid for ten further sm_scratch_buf calls. */
#ifndef VNT_SM_MEMORY_H
#define VNT_SM_MEMORY_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SM_SCRATCH_COUNT 10
#define SM_SCRATCH_SIZE 256

#define XLATE_INPUT 0
#define XLATE_OUTPUT 1

/* Row of a name table; a table ends with a row whose name is null. */
typedef struct SmSymRow {
    const char *name;
    int value;
} SmSymRow;

/* Allocation */
void *sm_fmalloc(size_t size);
int sm_ffree(void *block);
void *sm_zalloc(size_t size);
void *sm_alloc_or_msg(size_t size);
void sm_mem_free(void *block);
void *sm_must_alloc(size_t size);
char *sm_strdup(const char *text);
char *sm_strndup(const char *text, size_t n);
void *sm_memdup(const void *data, size_t n);
void *sm_resize_block(void *old_block, size_t old_size, size_t new_size);
void *sm_realloc_copy(void *old_block, size_t old_size, size_t new_size);

/* Bytes and scratch buffers */
void sm_move_bytes(void *destination, const void *source, long length);
void sm_fill_ints(int *array, int value, int count);
char *sm_scratch_buf(void);

/* Strings and name tables */
const char *sm_skip_space(const char *text);
int sm_nistrcmp(const char *a, const char *b, int n);
int sm_name_cmp(const char *a, const char *b);
const SmSymRow *sm_symtab_find(const char *name, const SmSymRow *table);
const SmSymRow *sm_symtab_ifind(const char *name, const SmSymRow *table);
const SmSymRow *sm_symtab_find_type(int value, const SmSymRow *table);
long sm_stol(const char **cursor, int radix, int *radix_used);
long sm_stol_base(const char **cursor, int radix);
long sm_stol_check(const char **cursor, int *radix_used);

/* Character classes of the Windows-1252 character set (never the C locale) */
int sm_isalpha(int c);
int sm_isupper(int c);
int sm_islower(int c);
int sm_isalnum(int c);
int sm_ispunct(int c);
int sm_iscntrl(int c);
int sm_tolower(int c);
int sm_toupper(int c);

/* Character translation tables of the terminal layer (caller-owned, 256 bytes) */
const unsigned char *sm_xlate_table(int slot, const unsigned char *table);
const unsigned char *sm_xlate_get(int slot);

#ifdef __cplusplus
}
#endif

#endif
