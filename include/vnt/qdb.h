/* The built-in SQL engine as the rest of the runtime calls it: databases, named statements
 * prepared from SQL text, bind values and fetch targets in column-descriptor arrays, commit,
 * rollback and error texts. Only the database manager's engine row (dm_qdbsup) calls it.
 *
 * Every call but qdb_error_text clears the engine's error word on entry and answers it: 0, or
 * the engine's error code (6 is the normal end of rows). A text for each code comes from
 * qdb_error_text. The engine is single-threaded: calls must not overlap. */
#ifndef VNT_QDB_H
#define VNT_QDB_H

#ifdef __cplusplus
extern "C" {
#endif

/* Value type codes of the column arrays. */
#define QDB_SMALLINT 101 /* int in memory */
#define QDB_INTEGER 102  /* int */
#define QDB_FLOAT 103    /* float */
#define QDB_DOUBLE 104   /* double */
#define QDB_DATE 105     /* QdbDate (36 bytes) */
#define QDB_CHAR 106     /* NUL-terminated text */
#define QDB_NULL 107
#define QDB_UNSET 108

/* Names of tables, columns and statements: 32 characters and a terminator. */
#define QDB_NAME_SIZE 33

/* The column-descriptor array: describe results, bind values and fetch targets. */
typedef struct QdbColumnEntry {
    short type;
    short length;     /* buffer length; strings: characters without the terminator */
    void *value;      /* the caller's buffer */
    short *indicator; /* -1 NULL, 0 otherwise; may be null */
    char name[QDB_NAME_SIZE];
} QdbColumnEntry;
typedef struct QdbColumnArray {
    short capacity;
    short count;
    QdbColumnEntry *entries;
} QdbColumnArray;

typedef struct QdbDatabase QdbDatabase;
typedef struct QdbStatement QdbStatement;

/* The pseudo-database that serves CREATE DATABASE and DROP DATABASE only. */
#define QDB_SYSTEM_NAME "@SYSTEM"

/* A new array of n zeroed entries (capacity = count = n); null when memory fails. */
QdbColumnArray *qdb_new_column_array(int n);
void qdb_free_column_array(QdbColumnArray *array);

/* Opens the database named (QDBDIR prefixes a relative name); a read-only open leaves
 * warning 39. The handle is stored only on success. */
int qdb_open(QdbDatabase **db, const char *name);
/* Commits what is pending, then closes. */
int qdb_close(QdbDatabase *db);
/* A named statement on the database; a non-empty name in use (any case) is error 3. */
int qdb_new_statement(QdbDatabase *db, QdbStatement **statement, const char *name);
int qdb_prepare(QdbStatement *statement, const char *sql);
/* Result columns of a prepared SELECT: count, and name, type and length of each entry held. */
int qdb_describe(QdbStatement *statement, QdbColumnArray *array);
/* Binds the values (one entry per parameter, or null) and runs the statement. */
int qdb_execute(QdbStatement *statement, QdbColumnArray *binds);
/* The next row of the executed SELECT into the targets; 6 when no row is left (the targets
 * are then untouched). */
int qdb_fetch(QdbStatement *statement, QdbColumnArray *targets);
int qdb_free_statement(QdbStatement *statement);
/* Answers the journal's error: a failed commit is no success. */
int qdb_commit(QdbDatabase *db);
int qdb_rollback(QdbDatabase *db);
/* The text of an error code, cut to size - 1 and terminated; always 0. */
int qdb_error_text(int code, char *buffer, int size);

/* The engine's state after a call. */
int qdb_error(void);
int qdb_warning(void);
const char *qdb_context(void);
long qdb_rows_changed(void);

/* Equality joins look rows up through a table made at execute (on by default); off, the plain
 * nested loop runs. The results are the same. */
void qdb_set_join_lookup(int on);
/* Results of more rows than this (20,000 by default) are ordered through the disk sort, with
 * a fixed amount of memory for the sort; 0 sends every ordered result there. The results are
 * the same. */
void qdb_set_memory_sort_limit(long rows);
/* The memory an ordered result takes (4 MB by default, 64 KB at least): the rows held before
 * they go to the disk sort, and its runs and windows. */
void qdb_set_sort_memory(long bytes);
/* The memory a transaction keeps its changed blocks in (1 MB by default, 16 KB at least): past
 * it they wait in the journal, or, blocks new to the file, in the file itself. */
void qdb_set_transaction_memory(long bytes);

#ifdef __cplusplus
}
#endif

#endif
