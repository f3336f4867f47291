/* The storage of the built-in engine: database files of 1024-byte blocks with their journal,
 * the catalog, tables and scans, row images, and the disk sort. The executor reaches tables
 * only through the functions here.
 *
 * Crash safety (the invariants every writer here keeps):
 * - Nothing of a transaction reaches the blocks the committed file has before its commit.
 *   Changed blocks are held as whole new images (see images.cpp), so counts, links, `seek`
 *   fields and the free-list head written by an unfinished transaction never reach the file;
 *   only new blocks past the committed end, which nothing committed refers to, may go there
 *   early, once an "L" record with the committed length is synced in the journal.
 * - A commit writes one "M" record per changed block holding the block's new image, a "K"
 *   record checking every byte of the transaction's records, and "C", syncs the journal, then
 *   writes the blocks into the database file, syncs it, and cuts the journal back to its
 *   header. Open redoes the images of every transaction of the live journal whose "K" matches
 *   and that ends in "C" or "R", and cuts off new blocks of one that did not, before the
 *   journal is rotated: a crash at any point leaves either the old or the new state.
 * - One writer: open takes a non-waiting exclusive lock on a lock file beside the database.
 * - Everything read from a file is checked before use (error 18). */
#ifndef VNT_QDB_STORE_H
#define VNT_QDB_STORE_H

#include "qdb/qdb_alloc.h"
#include "qdb/qdb_types.h"
#include "qdb/store/qdb_value.h"
#include "vnt/sm_kfile.h"

#ifdef __cplusplus
extern "C" {
#endif

/* How the engine opens its files: the database (QDB_OPEN_READ/WRITE/CREATE) and the journal.
 * Tests replace the opener to put their own file objects under the engine. */
#define QDB_OPEN_READ 0
#define QDB_OPEN_WRITE 1
#define QDB_OPEN_CREATE 2
typedef KFILE *(*QdbFileOpener)(const char *path, int how);
/* Null restores the disk opener. Answers the previous opener. */
QdbFileOpener qdb_set_file_opener(QdbFileOpener opener);
/* Makes what was written to the file durable (fsync for disk files); 0 or -1. */
int qdb_sync_file(KFILE *file);

struct QdbImageStore;
struct QdbJournalBuffer;

struct QdbDatabase {
    QdbDatabase *next;
    int read_only;
    KFILE *file;
    KFILE *journal;          /* null when read-only, or for the work database */
    long journal_begin;      /* position of the current "B" */
    long statement_begin;    /* position of the current "b" */
    char *path;
    /* Beyond the plain handle: */
    struct QdbImageStore *images;   /* changed blocks of the open transaction */
    struct QdbJournalBuffer *jbuf;  /* journal records gathered, not yet written */
    long journal_end;               /* where the next journal record goes */
    void *lock;                     /* the lock file held while open */
    int broken;                     /* a failed commit: the handle can only be closed */
    int is_work;                    /* the work database: no journal, written through */
    unsigned long writes;           /* changes whenever what a read sees may change */
};

struct QdbBlockBuffer {
    QdbDatabase *db; /* the stream it belongs to */
    int dirty;
    long position;   /* -1024 when it holds none */
    unsigned char data[QDB_BLOCK_SIZE];
};

typedef struct QdbTableColumn {
    char name[QDB_NAME_SIZE];
    int type;
    int width;
    int not_null;
    int offset; /* of the value in a row image */
} QdbTableColumn;

#define QDB_TABLE_KEYS 1
#define QDB_TABLE_WORK 2
#define QDB_TABLE_READONLY 4
#define QDB_TABLE_RESERVED 8 /* a catalog or reserved name: no statement changes its rows */

struct QdbTable {
    QdbTable *next;
    QdbTable *previous;
    QdbDatabase *db;
    QdbBlockBuffer *buffer;
    char name[QDB_NAME_SIZE];
    int flags;
    long seek_position;   /* of the `seek` field of its systabs row (0 for systabs itself) */
    long first_block;
    long append_position; /* next row (appending tables) or lowest freed slot (catalog) */
    int row_length;
    int ncols;
    QdbTableColumn *columns;
};

typedef struct QdbSortKey {
    QdbComparator compare;
    int offset;
    int width;
    int direction;
} QdbSortKey;

struct QdbScan {
    QdbScan *next;
    QdbScan *previous;
    QdbDatabase *db;
    QdbTable *table;
    long position_list;  /* first position block in the work database, 0 when unordered */
    long block;          /* current block position */
    int slot;            /* next slot index in that block */
    int slot_count;      /* slots in that block */
    unsigned char *row;  /* current row */
    long row_position;
    int row_length;      /* 0: no current row */
    QdbSavedPosition *saved;
    int key_count;
    QdbSortKey *keys;
    long sort_generation; /* which sort the saved positions belong to */
    long links_left;      /* links the walk may still follow: no loop in a damaged chain */
    /* A copy of the block the scan reads rows from (unordered scans), taken when the database's
     * writes counter was copy_writes: rows come from it without a read each. */
    unsigned char *block_copy;
    long copy_position;
    unsigned long copy_writes;
};

struct QdbSavedPosition {
    QdbSavedPosition *next;
    QdbScan *scan;
    long block;
    int slot;
    int slot_count;
    long row_position;
    int row_length;
    long sort_generation;
    unsigned char row[QDB_BLOCK_SIZE];
};

/* ---- Database files and blocks ---- */
QdbDatabase *qdb_open_database_files(const char *name, const char *directory);
int qdb_close_database_files(QdbDatabase *db);
int qdb_create_database(const char *name, const char *directory);
int qdb_drop_database(const char *name, const char *directory);
int qdb_check_header(KFILE *stream);
long qdb_alloc_block(QdbDatabase *db);
int qdb_read_block(QdbDatabase *db, long position, QdbBlockBuffer *buffer);
int qdb_claim_block(QdbDatabase *db, long position, QdbBlockBuffer *buffer);
int qdb_flush_block(QdbBlockBuffer *buffer);
int qdb_free_chain(QdbDatabase *db, long first_block);
char *qdb_journal_name(const char *path, char character); /* free with qdb_free */
/* The path of a database: directory (QDBDIR) followed by the name; free with qdb_free. */
char *qdb_database_path(const char *name, const char *directory);
QdbDatabase *qdb_work_database(void);
QdbDatabase *qdb_open_databases(void);
/* Bytes of the file as the open transaction sees it. */
int qdb_db_read(QdbDatabase *db, long position, void *bytes, long n);
int qdb_db_write(QdbDatabase *db, long position, const void *bytes, long n);
long qdb_db_size(QdbDatabase *db);

/* ---- Journal, commit and rollback ---- */
int qdb_journal_begin(QdbDatabase *db);
int qdb_journal_commit(QdbDatabase *db);
/* 1: the transaction was lost to a failed write and dropped, the next one begun already. */
int qdb_journal_rollback(QdbDatabase *db);
/* Drops a transaction a failed write broke and begins the next; 0 when there was none. */
int qdb_journal_abandon(QdbDatabase *db);
int qdb_statement_begin(QdbDatabase *db);
int qdb_statement_commit(QdbDatabase *db);
int qdb_statement_rollback(QdbDatabase *db);
int qdb_journal_change(QdbDatabase *db, int kind, long position, int length, const void *old_bytes,
                       const void *new_bytes);
int qdb_journal_alloc(QdbDatabase *db, long block);
int qdb_journal_free_link(QdbDatabase *db, long link_position, long value);

/* ---- Rows ---- */
int qdb_row_length(QdbTable *table);
/* Builds into the shared row buffer; null on failure. A column given with indicator -1 is NULL;
 * one not given (or given without a value) keeps old_row's bytes, or is NULL without one. */
unsigned char *qdb_build_row(const QdbColumns *values, QdbTable *table, const unsigned char *old_row, int *length);
/* The same with the matching done once: positions as for qdb_decode_row_at. */
unsigned char *qdb_build_row_at(const QdbColumns *values, QdbTable *table, const unsigned char *old_row,
                                int *length, const int *positions);
/* Decodes a row image into the caller's column array (matching by name). */
int qdb_decode_row(const unsigned char *row, QdbTable *table, QdbColumns *target);
/* The same with the matching done once: positions[i] is the target entry of the table's column
 * i, or -1 (none, or not wanted). qdb_column_positions fills them by name and answers the
 * table's column count (positions must hold that many). */
int qdb_decode_row_at(const unsigned char *row, QdbTable *table, QdbColumns *target, const int *positions);
int qdb_column_positions(QdbTable *table, const QdbColumns *target, int *positions);
unsigned char *qdb_row_buffer(void);

/* ---- Catalog, tables and scans ---- */
typedef struct QdbColumnDef {
    char name[QDB_NAME_SIZE];
    int type;
    int length; /* CHAR length */
    int not_null;
} QdbColumnDef;
#define QDB_KEY_PRIMARY 'P'
#define QDB_KEY_UNIQUE 'U'
#define QDB_KEY_FOREIGN 'F'
typedef struct QdbKeyDef {
    int kind; /* 'P', 'U' or 'F' */
    int column_count;
    const char *const *columns;
    const char *ref_table;     /* foreign keys */
    int ref_count;             /* 0: no referenced column list */
    const char *const *ref_columns;
} QdbKeyDef;

int qdb_create_table(QdbDatabase *db, const char *name, const QdbColumnDef *columns, int column_count,
                     const QdbKeyDef *keys, int key_count);
int qdb_drop_table(QdbDatabase *db, const char *name);
QdbScan *qdb_create_work_table(const QdbColumns *columns);
QdbTable *qdb_open_table(QdbDatabase *db, const char *name);
/* Changes whenever a table descriptor enters or leaves the cache: what was found out about a
 * descriptor holds while it stays the same. */
long qdb_table_generation(void);
int qdb_table_column_count(QdbDatabase *db, const char *name);
int qdb_describe_table(QdbDatabase *db, const char *name, QdbColumns *array);
QdbScan *qdb_open_scan(QdbDatabase *db, const char *name, const QdbColumns *order);
int qdb_rewind_scan(QdbScan *scan, long skip, int flag);
int qdb_fetch_row(QdbScan *scan, QdbColumns *target);
/* The next row decoded through positions found by qdb_column_positions for this target. */
int qdb_fetch_row_at(QdbScan *scan, QdbColumns *target, const int *positions);
/* The next row's image, not decoded (valid until the scan moves): 0 or -1 as qdb_fetch_row. */
int qdb_fetch_row_image(QdbScan *scan, const unsigned char **row);
/* The table a scan reads. */
QdbTable *qdb_scan_table(QdbScan *scan);
int qdb_insert_row(QdbScan *scan, const QdbColumns *values);
/* The same without a scan: the row appended to the table, its values placed by
 * qdb_column_positions (null positions: matched by name). */
int qdb_insert_values(QdbTable *table, const QdbColumns *values, const int *positions);
int qdb_update_row(QdbScan *scan, const QdbColumns *values);
/* The current row rewritten from values placed by qdb_column_positions. */
int qdb_update_row_at(QdbScan *scan, const QdbColumns *values, const int *positions);
int qdb_delete_row(QdbScan *scan);
int qdb_close_scan(QdbScan *scan);
void qdb_release_database_tables(QdbDatabase *db);
int qdb_is_reserved_name(const char *name);

/* ---- Disk sort and saved positions ---- */
typedef int (*QdbRecordCompare)(const unsigned char *a, const unsigned char *b, void *context);
int qdb_disk_sort(KFILE *file, int record_length, long record_count, QdbRecordCompare compare, void *context);
/* The same for a file already in sorted runs of `run` records (the last may be shorter): only
 * the merges are left. */
int qdb_disk_sort_runs(KFILE *file, int record_length, long record_count, long run, QdbRecordCompare compare,
                       void *context);
char *qdb_temp_name(char *buffer);
/* The sort work file of an ordered scan (one at a time): open; add each live row with its
 * position; run; read back in order (1 while records remain; with row_out, the key columns
 * unpacked into their places, the rest zeroed); close removes it. */
int qdb_sort_open(void);
int qdb_sort_add(const unsigned char *row, int row_length, long row_position, const QdbScan *scan);
int qdb_sort_run(void);
int qdb_sort_next(unsigned char *row_out, long *position_out);
void qdb_sort_close(void);
QdbSavedPosition *qdb_save_position(QdbScan *scan);
int qdb_restore_position(QdbSavedPosition *saved);
int qdb_position_unchanged(QdbSavedPosition *saved);
void qdb_free_position(QdbSavedPosition *saved);
void qdb_free_positions(QdbScan *scan);

/* ---- The grouping walk ----
 * A level is one scan of a grouped query (ordered by its grouping columns), the column array
 * its rows are fetched into, and which of those columns group. A walk finds where a group
 * ends by comparing each row's grouping values with the copy saved at the group's first row,
 * and returns to a group's start through saved positions. */
typedef struct QdbGroupKey {
    int saved;       /* a copy is held */
    short indicator;
    int length;
    unsigned char *bytes; /* engine memory: the value's bytes (text with its terminator) */
} QdbGroupKey;
typedef struct QdbGroupLevel {
    QdbScan *scan;
    QdbColumns *columns;
    int key_count;
    const int *keys;        /* indexes into columns of the grouping columns */
    QdbGroupKey *saved;     /* key_count copies, made on first use */
    QdbSavedPosition *group_start;
    QdbSavedPosition *next_group;
    int at_group_start;
    int at_end;
    struct QdbGroupLevel *inner;
    struct QdbGroupLevel *outer;
} QdbGroupLevel;
/* 1 when any level of the chain from `outermost` inward has a grouping column. */
int qdb_group_has_keys(const QdbGroupLevel *outermost);
int qdb_group_save_keys(QdbGroupLevel *level);
void qdb_group_free_keys(QdbGroupLevel *level);
int qdb_group_same(QdbGroupLevel *level);
/* 0 a row of the current group, 37 the group ended (the row read is the next group's first),
 * 6 the end of the table, else an error. */
int qdb_group_next_row(QdbGroupLevel *level);
/* Moves the walk to the next group: 0, 6 when every level is at its end, or an error. */
int qdb_group_advance(QdbGroupLevel *outermost);
/* Frees what the walk holds for the level (keys and positions). */
void qdb_group_release(QdbGroupLevel *level);

#ifdef __cplusplus
}
#endif

#endif
