/* Three small containers used throughout the runtime.
 *
 * SmVector: a growable array of fixed-size elements, with a family of operations for vectors
 * whose elements are pointers (element size == sizeof(void *)).
 * PtrList: a list of pointers kept inside its owner's record (which starts it all zero); it
 * grows five slots at a time.
 * IndexTable: a pool of fixed-size records allocated in blocks; each record has a stable
 * integer index, in-use records may be chained in an order the caller chooses, and empty
 * blocks are given back when use falls below a chosen density.
 *
 * All memory comes from sm_fmalloc; records and texts are freed by the module that made them. */
#ifndef VNT_SM_CONTAINERS_H
#define VNT_SM_CONTAINERS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- SmVector ---- */

/* Invariant: size <= capacity; elements from size up to capacity are zero bytes. */
typedef struct SmVector {
    void *data;
    unsigned int size;
    size_t esize;
    unsigned int capacity;
} SmVector;

typedef void (*SmVecEachFn)(void *element, void *user);
typedef void (*SmVecEachPtrFn)(void *pointer, void *user);
/* Compares the records two elements point to (or, for sm_vec_search, the key and a record). */
typedef int (*SmVecCmpFn)(const void *a, const void *b);

SmVector *sm_vec_new(size_t esize);
/* Frees the elements and the vector record; a null vector is ignored. */
void sm_vec_free(SmVector *v);
int sm_vec_set_capacity(SmVector *v, unsigned int capacity);
int sm_vec_resize(SmVector *v, unsigned int size);
int sm_vec_insert(SmVector *v, const void *element, unsigned int index);
int sm_vec_delete(SmVector *v, unsigned int index);
void sm_vec_each(SmVector *v, SmVecEachFn fn, void *user);

/* Pointer vectors only: on a vector of another element size these answer their failure value. */
int sm_vec_insert_ptr(SmVector *v, void *pointer, unsigned int index);
int sm_vec_find_ptr(const SmVector *v, const void *pointer);
void *sm_vec_remove_ptr(SmVector *v, const void *pointer);
int sm_vec_compact(SmVector *v);
void sm_vec_sort(SmVector *v, SmVecCmpFn cmp);
/* cmp is called as cmp(key, record). */
void *sm_vec_search(const SmVector *v, SmVecCmpFn cmp, const void *key);
void sm_vec_each_ptr(SmVector *v, SmVecEachPtrFn fn, void *user);

/* ---- PtrList ---- */

typedef struct PtrList {
    int length;
    int capacity;
    void **items;
} PtrList;

void sm_list_init(PtrList *list);
int sm_list_length(const PtrList *list);
int sm_list_insert(PtrList *list, void *pointer, int index);
int sm_list_append(PtrList *list, void *pointer);
int sm_list_delete(PtrList *list, int index);
int sm_list_remove(PtrList *list, const void *pointer);
void *sm_list_get(const PtrList *list, int index);
int sm_list_find(const PtrList *list, const void *pointer);
int sm_list_grow(PtrList *list);
void sm_list_free(PtrList *list);

/* ---- IndexTable ---- */

typedef struct ItblNode {
    struct ItblNode *next;
    struct ItblNode *previous;
    int index;
    unsigned char in_use;
    void *data;
} ItblNode;

/* Invariants: every node of a present block is either in use or on the free list, never both;
 * total counts the records of present blocks; in_use_per_block[slot] counts that block's
 * in-use records; a dropped block has a null slot and no nodes on the free list. */
typedef struct IndexTable {
    int per_block;
    int record_size;
    int block_count;
    ItblNode **blocks;
    ItblNode *free_list;
    int total;
    int in_use;
    int *in_use_per_block;
    double fraction;
} IndexTable;

IndexTable *sm_itbl_new(int per_block, int record_size, double fraction);
void sm_itbl_free(IndexTable *table);
int sm_itbl_add_block(IndexTable *table);
/* Answers a zero-filled record; chained behind `after` when given. */
void *sm_itbl_alloc(IndexTable *table, ItblNode *after, int *index);
void *sm_itbl_get(const IndexTable *table, int index);
/* 0, or -1 when the index is not an in-use record. */
int sm_itbl_release(IndexTable *table, int index);
/* 0, or -1 for a slot that is absent or still has records in use. */
int sm_itbl_drop_block(IndexTable *table, int slot);
ItblNode *sm_itbl_new_node(void);
void sm_itbl_free_node(ItblNode *node);
/* The address answered only identifies the released record: its block may be gone. */
void *sm_itbl_release_at(IndexTable *table, ItblNode *cursor);
void *sm_itbl_seek(const IndexTable *table, const ItblNode *cursor, int *index);
void *sm_itbl_next(const IndexTable *table, int *index);

#ifdef __cplusplus
}
#endif

#endif
