/* Types, sizes and codes shared by every room of the built-in SQL engine: the value type codes
 * with their stored widths and in-memory lengths, the name sizes, the engine's error codes, the
 * date record, and the two column arrays through which values move (the caller's
 * QdbColumnArray across the interface, the engine column array QdbColumns inside).
 *
 * Stored files depend on the codes and widths here: the type codes are written into every
 * database's catalog, so they never change. */
#ifndef VNT_QDB_TYPES_H
#define VNT_QDB_TYPES_H

#include <stddef.h>

#include "vnt/qdb.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Value type codes (2-byte in the interface; stored in the catalog's `ctype`). */
#define QDB_TYPE_FIRST QDB_SMALLINT
#define QDB_TYPE_LAST QDB_CHAR
/* Added to a column's code in `ctype` when the column is NOT NULL. */
#define QDB_NOT_NULL_BIT 1024

/* Stored widths in a row image (CHAR: its declared length). */
#define QDB_WIDTH_SMALLINT 2
#define QDB_WIDTH_INTEGER 4
#define QDB_WIDTH_FLOAT 10
#define QDB_WIDTH_DOUBLE 10
#define QDB_WIDTH_DATE 7
/* In-memory lengths of a value (CHAR: its number of characters). */
#define QDB_MEM_SMALLINT 4
#define QDB_MEM_INTEGER 4
#define QDB_MEM_FLOAT 4
#define QDB_MEM_DOUBLE 8
#define QDB_MEM_DATE 36
/* Every stored value is followed by a 2-byte null indicator: 0 a value, -1 null. */
#define QDB_INDICATOR_WIDTH 2
#define QDB_IND_NULL (-1)

/* Names of tables, columns and statements: 32 characters and a terminator. */
#define QDB_NAME_LEN 32
/* The error context text. */
#define QDB_CONTEXT_SIZE 80

/* Blocks and rows. */
#define QDB_BLOCK_SIZE 1024
#define QDB_BLOCK_HEADER 6
#define QDB_MAX_ROW_LENGTH 1018

/* Statement kinds (parser numbers; the first field of a parsed statement). */
#define QDB_STMT_CREATE_DATABASE 393
#define QDB_STMT_CREATE_TABLE 394
#define QDB_STMT_DELETE 398
#define QDB_STMT_DROP_DATABASE 402
#define QDB_STMT_DROP_TABLE 403
#define QDB_STMT_INSERT 410
#define QDB_STMT_SELECT 430
#define QDB_STMT_UPDATE 442

/* Error codes of the error word; the text of code n is message 0xD100 + n. */
enum QdbErrorCode {
    QDB_OK = 0,
    QDB_ENOMEM = 1,           /* memory exhausted */
    QDB_EDUPTABLE = 2,        /* a table name or alias twice in one FROM list */
    QDB_EDUPSTMT = 3,         /* statement name already in use */
    QDB_ENODB = 4,            /* the statement needs a database */
    QDB_EBINDCOUNT = 5,       /* bind values against parameters */
    QDB_ENOROWS = 6,          /* no more rows (normal end of a scan) */
    QDB_EAMBIGUOUS = 7,       /* column of more than one table, ORDER BY item twice */
    QDB_EUNKNOWN = 8,         /* unknown column or name */
    QDB_ETARGETINFROM = 9,    /* UPDATE/DELETE target also in a FROM */
    QDB_ESYNTAX = 10,         /* does not parse, second DISTINCT, second NOT NULL ... */
    QDB_EDUPCOLUMN = 11,      /* INSERT/UPDATE column list names a column twice */
    QDB_EUNSUPPORTED = 14,    /* UNION executed, CHECK constraint, bad rewind */
    QDB_EAGGREGATE = 15,      /* aggregate value not available */
    QDB_ETYPE = 16,           /* incompatible operand types */
    QDB_ENOCURRENT = 17,      /* update or delete without a current row */
    QDB_EBADFILE = 18,        /* damaged header, catalog, chain or type code */
    QDB_EOPEN = 20,           /* opening or creating a file failed; lock refused */
    QDB_ENOFILE = 21,         /* handle without its file */
    QDB_ETABLEEXISTS = 22,    /* CREATE TABLE of an existing table */
    QDB_ECATALOG = 23,        /* catalog or reserved name used as a user table */
    QDB_ENOTABLE = 24,        /* table not in the catalog */
    QDB_EDATE = 25,           /* text is not a valid date and time */
    QDB_ECOLTYPE = 26,        /* CREATE TABLE column of unknown type */
    QDB_EINUSE = 27,          /* table in use by an open scan */
    QDB_EKEYPOS = 28,         /* sort key position or type without comparator */
    QDB_ERANGE = 29,          /* value out of range of its field */
    QDB_EDBEXISTS = 30,       /* CREATE DATABASE of an existing file */
    QDB_EDBOPEN = 31,         /* DROP DATABASE of an open database */
    QDB_EDUPNAME = 32,        /* a name twice where names must differ */
    QDB_EWORKDB = 33,         /* work database cannot be created */
    QDB_EVALUECOUNT = 34,     /* INSERT values against target columns */
    QDB_ECOLCOUNT = 35,       /* subquery or query block column count */
    QDB_EROWTOOLONG = 36,     /* row too long for one block */
    QDB_EGROUPEND = 37,       /* end of a group (internal) */
    QDB_EMANYROWS = 38,       /* single-value subquery gives more rows */
    QDB_EREADONLY = 39,       /* change on a read-only database; warning on open */
    QDB_ENOJOURNAL = 40,      /* no journal on a read-write database */
    QDB_EINTERNAL = 41,       /* internal error; see the sub-code */
    QDB_EKEYNULL = 42,        /* PRIMARY KEY or UNIQUE column not NOT NULL */
    QDB_ETWOPRIMARY = 43,     /* second PRIMARY KEY */
    QDB_EDUPKEY = 44,         /* two keys over the same columns */
    QDB_ENULL = 45            /* NULL for a NOT NULL column */
};

/* Message number of the text of error code n. */
#define QDB_MESSAGE_BASE 0xD100

/* Internal sub-codes of error 41. */
#define QDB_SUB_BAD_FREE 10 /* a block without the check word was freed */

/* The date record: a broken-down time of nine 4-byte integers. */
typedef struct QdbDate {
    int second;
    int minute;
    int hour;
    int day;   /* day of month 1-31 */
    int month; /* 0-11 */
    int year;  /* years since 1900 */
    int weekday;
    int yearday;
    int dst;
} QdbDate;

/* One column descriptor of an engine column array. */
typedef struct QdbColumn {
    char name[QDB_NAME_SIZE];
    int type;
    int length;      /* 4 for 101-103, 8 for 104, 36 for 105, characters for 106 */
    short indicator; /* -1 NULL, 0 otherwise */
    int direction;   /* 0 no sort key, 1 ascending, other values descending */
    int key_position;
    void *value;     /* own buffer of length + 1 bytes, or null */
    short not_null;
} QdbColumn;
/* An engine column array: a count and that many descriptors. */
typedef struct QdbColumns {
    int count;
    QdbColumn *columns;
} QdbColumns;

/* Handles, defined by their rooms. */
typedef struct QdbTable QdbTable;
typedef struct QdbScan QdbScan;
typedef struct QdbBlockBuffer QdbBlockBuffer;
typedef struct QdbSavedPosition QdbSavedPosition;

#ifdef __cplusplus
}
#endif

#endif
