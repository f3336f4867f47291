// The records of a prepared statement: the parse tree that the grammar's actions build and the
// executor walks. Every record comes zeroed from the engine allocator's current pool (the
// statement's own while it is prepared); nothing frees single records but a constructor that
// fails half-way, and the whole tree goes with the statement's pool.
//
// Collections are counted lists {count, first, last} over records carrying their own next
// link. Names are cut to 32 characters where they are stored, so two names that differ only
// after the 32nd character are one name.
#pragma once

#include <cstdint>

#include "qdb/qdb_alloc.h"
#include "qdb/qdb_types.h"

// Node and operator codes of the tree.
enum QdbNodeCode : int {
    QDB_OP_ADD = 374,
    QDB_NODE_AGGREGATE = 375,
    QDB_ALL = 378,
    QDB_OP_AND = 379,
    QDB_NODE_QUANTIFIED = 380,
    QDB_ASCENDING = 382,
    QDB_AGG_AVG = 384,
    QDB_OP_BETWEEN = 385,
    QDB_NODE_BIND = 386,
    QDB_ELEMENT_COLUMN = 387,
    QDB_NODE_COLUMN = 388,
    QDB_ELEMENT_CONSTRAINT = 390,
    QDB_AGG_COUNT = 391,
    QDB_AGG_COUNT_STAR = 392,
    QDB_DESCENDING = 399,
    QDB_DISTINCT = 400,
    QDB_OP_DIVIDE = 401,
    QDB_OP_EQ = 405,
    QDB_OP_EXISTS = 406,
    QDB_OP_GE = 407,
    QDB_OP_GT = 408,
    QDB_NODE_IN_LIST = 409,
    QDB_OP_IS_NULL = 412,
    QDB_OP_LE = 413,
    QDB_OP_LIKE = 414,
    QDB_NODE_LITERAL = 416,
    QDB_OP_LT = 417,
    QDB_AGG_MAX = 418,
    QDB_AGG_MIN = 419,
    QDB_OP_MULTIPLY = 420,
    QDB_OP_NE = 421,
    QDB_OP_NOT = 423,
    QDB_OP_OR = 424,
    QDB_NODE_OPERATOR = 427,
    QDB_QUERY_TERM = 429,
    QDB_OP_SUBTRACT = 431,
    QDB_NODE_SUBQUERY = 432,
    QDB_AGG_SUM = 433,
    QDB_QUERY_UNION = 437,
    QDB_OP_MINUS = 438,
    QDB_OP_PLUS = 439,
};

// Constraint kinds.
enum QdbConstraintKind : int {
    QDB_CONSTRAINT_CHECK = 1,
    QDB_CONSTRAINT_FOREIGN = 2,
    QDB_CONSTRAINT_NOT_NULL = 3,
    QDB_CONSTRAINT_PRIMARY = 4,
    QDB_CONSTRAINT_UNIQUE = 5,
};

// A counted list over records whose first use of `next` links them.
template <class T>
struct QdbList {
    int count;
    T *first;
    T *last;
};

// Appends a record; does nothing and answers null when the error word is already set, so a
// failed action stops list building.
template <class T>
T *qdb_list_append(QdbList<T> *list, T *record)
{
    if (qdb_error() || !record)
        return nullptr;
    record->next = nullptr;
    if (!list->first)
        list->first = record;
    else
        list->last->next = record;
    list->last = record;
    list->count++;
    return record;
}

// An engine value: type code, length, and the value itself.
struct QdbValue {
    int type;
    int length;
    union {
        int32_t integer; // 101, 102
        float single;    // 103
        double real;     // 104
        char *text;      // 106, length = characters + 1 for a literal
        void *pointer;   // 105 and work values
    };
};

struct QdbExpr;
struct QdbQuerySpec;
struct QdbRangeVar;
struct QdbScope;

// An expression node: {node code, body}; the next link serves the lists that hold nodes
// (select lists, value lists, IN atoms).
struct QdbExpr {
    QdbExpr *next;
    int code;
    void *body;
};

struct QdbBind {
    QdbBind *next;
    char name[QDB_NAME_SIZE];
    QdbValue value; // supplied at execution
};

struct QdbColumnSpec {
    QdbColumnSpec *next;
    char name[QDB_NAME_SIZE];
    char qualifier[QDB_NAME_SIZE]; // empty when none
    // Made at execution: the range variable's column it reads, a mark to deliver null, and the
    // saved copy of its value for the current group.
    QdbRangeVar *range;
    int column;
    int deliver_null;
    QdbValue group_copy;
    int local;    // the column belongs to a table of its own query block
    int grouping; // named in GROUP BY
};

struct QdbAggregate {
    QdbAggregate *next;
    QdbExpr *argument; // null for COUNT(*)
    int code;          // 384, 391, 392, 418, 419, 433
    int distinct;
    QdbValue running;
    long taken;
    QdbValue previous; // the previous argument value, for DISTINCT
};

struct QdbOperator {
    int op;
    int count; // 1, 2 or 3
    QdbExpr *operands[3];
};

struct QdbQuantified {
    int op;
    int all; // 0 for ANY, SOME and IN; 1 for ALL
    QdbExpr *left;
    QdbQuerySpec *subquery;
};

struct QdbInList {
    QdbExpr *left;
    QdbList<QdbExpr> atoms;
};

struct QdbTableEntry {
    QdbTableEntry *next;
    char name[QDB_NAME_SIZE];
    QdbColumns columns; // filled before execution
};

struct QdbRangeVar {
    QdbRangeVar *next;
    QdbRangeVar *previous;
    char name[QDB_NAME_SIZE]; // the alias, or the table's name
    QdbTableEntry *table;
};

struct QdbScope {
    QdbScope *next;      // the statement's list of all scopes
    QdbScope *enclosing; // the scope open around this one
    QdbList<QdbAggregate> aggregates;
    QdbList<QdbRangeVar> ranges;
    QdbList<QdbColumnSpec> specs;
    QdbQuerySpec *query;
};

struct QdbTableExpr {
    QdbList<QdbRangeVar> from;
    QdbExpr *where;
    QdbExpr *having;
};

struct QdbQuerySpec {
    int distinct;
    QdbList<QdbExpr> select; // empty for "*"
    QdbTableExpr table;
    QdbScope *scope;
    QdbColumns result; // one entry per select item
};

// A query expression: a term over one query block (429) or a union (437).
struct QdbQuery {
    int code;
    int distinct;       // union: 1 for UNION, 0 for UNION ALL
    QdbQuerySpec *block; // term
    QdbQuery *left;     // union
    QdbQuery *right;
};

struct QdbOrdering {
    QdbOrdering *next;
    int ascending;
    int column_number; // from an integer, else 0
    QdbExpr *column;   // column reference, or null
};

struct QdbName {
    QdbName *next;
    char name[QDB_NAME_SIZE];
};

struct QdbForeignKey {
    char table[QDB_NAME_SIZE];
    QdbList<QdbName> keys;
    QdbList<QdbName> referenced;
};

struct QdbConstraint {
    QdbConstraint *next;
    int kind;
    QdbList<QdbName> *keys;   // kinds 4 and 5
    QdbForeignKey *foreign;   // kind 2
};

struct QdbParsedColumn {
    QdbParsedColumn *next;
    char name[QDB_NAME_SIZE];
    int type;
    int length;
    int not_null;
    QdbList<QdbConstraint> constraints;
};

struct QdbTableElement {
    QdbTableElement *next;
    int code; // 387 column definition, 390 table constraint
    void *pointer;
};

struct QdbAssignment {
    QdbAssignment *next;
    char name[QDB_NAME_SIZE];
    QdbExpr *expr;
};

// Parsed statements; the first field of each is the statement kind.
struct QdbDatabaseStmt { // 393, 402
    int kind;
    char *name;
};

struct QdbCreateTableStmt { // 394
    int kind;
    char table[QDB_NAME_SIZE];
    QdbColumns columns; // name, type, length, NOT NULL flag
    QdbList<QdbConstraint> constraints;
};

struct QdbDeleteStmt { // 398
    int kind;
    char table[QDB_NAME_SIZE];
    QdbExpr *where;
    QdbScope *scope;
};

struct QdbDropTableStmt { // 403
    int kind;
    char table[QDB_NAME_SIZE];
};

struct QdbInsertStmt { // 410
    int kind;
    char table[QDB_NAME_SIZE];
    QdbColumns *columns;      // the column list, or null
    QdbList<QdbExpr> *values; // or null
    QdbQuerySpec *query;      // or null
    QdbScope *scope;
};

struct QdbSelectStmt { // 430
    int kind;
    QdbQuery *query;
    QdbList<QdbOrdering> *order; // or null
    QdbColumns result;
    QdbScan *work_scan; // made at execution
};

struct QdbUpdateStmt { // 442
    int kind;
    char table[QDB_NAME_SIZE];
    QdbColumns columns; // the assigned columns
    QdbExpr **exprs;    // one per column
    QdbExpr *where;
    QdbScope *scope;
};

// A statement of the engine: its place in the registry, its name, its pool and what parsing
// made of its text.
struct QdbStatement {
    QdbStatement *next;
    QdbStatement *previous;
    char name[QDB_NAME_SIZE];
    QdbPool pool;
    QdbDatabase *database;
    QdbList<QdbBind> binds;
    QdbList<QdbTableEntry> tables;
    QdbList<QdbScope> scopes;
    QdbScope *current_scope;
    int *parsed; // the parsed statement; *parsed is its kind
};

// Copies a name cut to 32 characters.
void qdb_copy_name(char *destination, const char *name);

// Constructors: each answers the new record, or null with the error word set.
QdbExpr *qdb_make_string(QdbStatement *statement, const char *text);
QdbExpr *qdb_make_integer(QdbStatement *statement, int32_t value);
QdbExpr *qdb_make_real(QdbStatement *statement, double value);
QdbExpr *qdb_make_null(QdbStatement *statement);
QdbExpr *qdb_make_bind(QdbStatement *statement, const char *name);
// The column reference of (name, qualifier) in the current scope, made and registered when new.
QdbColumnSpec *qdb_column_spec(QdbStatement *statement, const char *name, const char *qualifier);
QdbExpr *qdb_make_column_ref(QdbStatement *statement, const char *name, const char *qualifier);
QdbExpr *qdb_make_aggregate(QdbStatement *statement, int code, int distinct, QdbExpr *argument);
QdbExpr *qdb_make_operator(QdbStatement *statement, int op, QdbExpr *a, QdbExpr *b = nullptr,
                           QdbExpr *c = nullptr);
QdbExpr *qdb_make_quantified(QdbStatement *statement, int op, int all, QdbExpr *left,
                             QdbQuerySpec *subquery);
QdbExpr *qdb_make_in_list(QdbStatement *statement, QdbExpr *left);
QdbExpr *qdb_make_subquery(QdbStatement *statement, QdbQuerySpec *query);
// Takes over the current scope's range variables: error 10 for a second DISTINCT.
QdbQuerySpec *qdb_make_query_spec(QdbStatement *statement, int distinct, QdbList<QdbExpr> *select,
                                  QdbExpr *where, QdbExpr *having);
QdbQuery *qdb_make_query_term(QdbStatement *statement, QdbQuerySpec *block);
QdbQuery *qdb_make_union(QdbStatement *statement, int distinct, QdbQuery *left, QdbQuery *right);
QdbOrdering *qdb_make_ordering(QdbStatement *statement, int ascending, int column_number,
                               QdbExpr *column);
// Registers the table in the statement's table list and the range variable in the current
// scope: error 2 when the scope has one of that name already.
QdbRangeVar *qdb_make_range_var(QdbStatement *statement, const char *table, const char *alias);
QdbTableEntry *qdb_table_entry(QdbStatement *statement, const char *table);
QdbAssignment *qdb_make_assignment(QdbStatement *statement, const char *name, QdbExpr *expr);
QdbName *qdb_make_name(QdbStatement *statement, const char *name);
QdbTableElement *qdb_make_element(QdbStatement *statement, int code, void *pointer);
QdbParsedColumn *qdb_make_column_def(QdbStatement *statement, const char *name, int type, int length);
QdbConstraint *qdb_make_constraint(QdbStatement *statement, int kind, QdbList<QdbName> *keys,
                                   QdbForeignKey *foreign);
QdbForeignKey *qdb_make_foreign_key(QdbStatement *statement, const char *table);
// Any record of the statement pool, zeroed.
void *qdb_make_record(size_t size);

template <class T>
T *qdb_make(QdbStatement *)
{
    return static_cast<T *>(qdb_make_record(sizeof(T)));
}

// Folds a column definition's constraints into the table's: NOT NULL sets the flag, PRIMARY
// KEY and UNIQUE become one-column keys and set it, REFERENCES a one-column foreign key. A
// second NOT NULL, PRIMARY KEY or UNIQUE on the column is error 10.
bool qdb_fold_column_constraints(QdbStatement *statement, QdbParsedColumn *column,
                                 QdbList<QdbConstraint> *table_constraints);

// Scopes: open pushes a new scope as the current one and appends it to the statement's list.
QdbScope *qdb_scope_open(QdbStatement *statement);
void qdb_scope_close(QdbStatement *statement);

// Engine column arrays.
// n entries, every field zero, each key position its index; false with error 1.
bool qdb_columns_make(QdbColumns *columns, int n);
void qdb_columns_free(QdbColumns *columns);
// A value buffer of length + 1 bytes for every entry of nonzero length (an earlier one freed
// first); on failure those made so far are freed and error 1 stays set.
bool qdb_columns_buffers(QdbColumns *columns);
// Copies the descriptions of source's entries into target's (as many as both hold); the
// target's own buffers are freed first. With values, each gets a fresh buffer holding a copy.
bool qdb_columns_copy(QdbColumns *target, const QdbColumns *source, bool with_values);
// Equal when every entry has the same null indicator, length, buffer presence and value bytes.
bool qdb_columns_equal(const QdbColumns *a, const QdbColumns *b);
