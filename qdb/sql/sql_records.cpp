// Constructors of the parse-tree records (see sql_records.h): literals, binds, column specs
// shared per scope, aggregates, operators, queries, range variables, table definitions and the
// folding of column constraints into table constraints.
#include "qdb/sql/sql_records.h"

#include <cstring>

#include "qdb/qdb_error.h"

// Builds a statement's parse tree from the bottom up: the constructors take already built children
// and hang them under a new record. The shared state is the statement, above all its
// current_scope. Column references, aggregates and range variables register there as they are
// made, and qdb_make_query_spec then reads the ranges and aggregates back to complete the query
// block. So a block needs qdb_scope_open before its parts are made and qdb_scope_close only after
// its query spec. Failures travel upwards as null results, and qdb_list_append refuses records
// once the error word is set.
void qdb_copy_name(char *destination, const char *name)
{
    qdb_copy_text(destination, name, QDB_NAME_SIZE);
}

// The constructors rely on the zero fill: a field they do not assign is null or 0, and an embedded
// QdbList starts out as a valid empty list.
void *qdb_make_record(size_t size)
{
    return qdb_alloc(size); // zeroed; error 1 on failure
}

namespace {

// Takes over the body: on failure it is freed here, so a body passed in must not be linked into
// any list yet. A null body passes straight through as a null node, which lets callers hand over a
// fresh allocation without testing it first.
QdbExpr *make_node(int code, void *body)
{
    if (!body)
        return nullptr;
    QdbExpr *node = static_cast<QdbExpr *>(qdb_make_record(sizeof(QdbExpr)));
    if (!node) {
        qdb_free(body); // give the half-built record back
        return nullptr;
    }
    node->code = code;
    node->body = body;
    return node;
}

QdbValue *make_value(int type, int length)
{
    QdbValue *value = static_cast<QdbValue *>(qdb_make_record(sizeof(QdbValue)));
    if (value) {
        value->type = type;
        value->length = length;
    }
    return value;
}

} // namespace

// The literal holds its own copy of the text, so the caller's buffer need not outlive the call.
QdbExpr *qdb_make_string(QdbStatement *, const char *text)
{
    char *copy = qdb_dup_text(text);
    if (!copy)
        return nullptr;
    // The length counts the terminating zero: 'abc' gives 4 and an empty string gives 1.
    QdbValue *value = make_value(QDB_CHAR, static_cast<int>(std::strlen(copy)) + 1);
    if (!value) {
        // No value record points to the copy yet, so it has to be released by hand.
        qdb_free(copy);
        return nullptr;
    }
    value->text = copy;
    return make_node(QDB_NODE_LITERAL, value);
}

// The value is 4 bytes long, the size of int32_t. When make_value fails, the null goes on through
// make_node to the caller.
QdbExpr *qdb_make_integer(QdbStatement *, int32_t number)
{
    QdbValue *value = make_value(QDB_INTEGER, 4);
    if (value)
        value->integer = number;
    return make_node(QDB_NODE_LITERAL, value);
}

QdbExpr *qdb_make_real(QdbStatement *, double number)
{
    QdbValue *value = make_value(QDB_DOUBLE, 8);
    if (value)
        value->real = number;
    return make_node(QDB_NODE_LITERAL, value);
}

// A NULL literal is still a real node with a value record; only its type QDB_NULL and length 0 set
// it apart. A null pointer from here means failure, not SQL NULL.
QdbExpr *qdb_make_null(QdbStatement *)
{
    return make_node(QDB_NODE_LITERAL, make_value(QDB_NULL, 0));
}

// Each call makes a bind of its own, even for a name used before, so statement->binds keeps the
// order in which the binds were made.
QdbExpr *qdb_make_bind(QdbStatement *statement, const char *name)
{
    QdbBind *bind = qdb_make<QdbBind>(statement);
    if (!bind)
        return nullptr;
    qdb_copy_name(bind->name, name);
    QdbExpr *node = make_node(QDB_NODE_BIND, bind);
    // Linked only once the node exists: make_node frees the bind on failure, and an earlier append
    // would leave a freed record on the list.
    if (node)
        qdb_list_append(&statement->binds, bind);
    return node;
}

// One record serves all mentions of the same name and qualifier in a scope, so what execution
// stores in it is seen by every node that refers to it. Only the current scope is searched, not
// the enclosing ones. Without an open scope each call makes a new, unregistered record.
QdbColumnSpec *qdb_column_spec(QdbStatement *statement, const char *name, const char *qualifier)
{
    char short_name[QDB_NAME_SIZE], short_qualifier[QDB_NAME_SIZE];
    // Both names are cut before the search, so they are compared in the form in which they are
    // stored. Comparing the full text would miss an existing record whose name had been cut.
    qdb_copy_name(short_name, name);
    qdb_copy_name(short_qualifier, qualifier);
    QdbScope *scope = statement->current_scope;
    if (scope) {
        // The qualifier is part of the match: a and t.a get two records, even if both turn out to
        // mean the same column.
        for (QdbColumnSpec *colref = scope->specs.first; colref; colref = colref->next)
            if (qdb_compare_nocase(colref->name, short_name) == 0
                && qdb_compare_nocase(colref->qualifier, short_qualifier) == 0)
                return colref;
    }
    QdbColumnSpec *colref = qdb_make<QdbColumnSpec>(statement);
    if (!colref)
        return nullptr;
    std::memcpy(colref->name, short_name, sizeof short_name);
    std::memcpy(colref->qualifier, short_qualifier, sizeof short_qualifier);
    if (scope)
        qdb_list_append(&scope->specs, colref);
    return colref;
}

QdbExpr *qdb_make_column_ref(QdbStatement *statement, const char *name, const char *qualifier)
{
    QdbColumnSpec *colref = qdb_column_spec(statement, name, qualifier);
    if (!colref)
        return nullptr;
    // The node is built by hand because make_node would free the body on failure, and this one may
    // already be on the scope's list and in use by other nodes.
    QdbExpr *node = static_cast<QdbExpr *>(qdb_make_record(sizeof(QdbExpr)));
    if (node) {
        node->code = QDB_NODE_COLUMN;
        node->body = colref; // the column reference belongs to the scope: never given back here
    }
    return node;
}

// The aggregate joins the scope that is open at the time of the call, and qdb_make_query_spec
// later counts its distinct flag there.
QdbExpr *qdb_make_aggregate(QdbStatement *statement, int code, int distinct, QdbExpr *argument)
{
    QdbAggregate *aggregate = qdb_make<QdbAggregate>(statement);
    if (!aggregate)
        return nullptr;
    aggregate->code = code;
    // DISTINCT changes nothing for MAX and MIN: not kept, so it counts for no second DISTINCT.
    aggregate->distinct = (code == QDB_AGG_MAX || code == QDB_AGG_MIN) ? 0 : distinct;
    aggregate->argument = argument;
    aggregate->running.type = QDB_UNSET;
    QdbExpr *node = make_node(QDB_NODE_AGGREGATE, aggregate);
    if (node && statement->current_scope)
        qdb_list_append(&statement->current_scope->aggregates, aggregate);
    return node;
}

QdbExpr *qdb_make_operator(QdbStatement *statement, int op, QdbExpr *a, QdbExpr *b, QdbExpr *c)
{
    QdbOperator *body = qdb_make<QdbOperator>(statement);
    if (!body)
        return nullptr;
    body->op = op;
    // The count follows the last operand that is not null: (a) gives 1, (a, b) gives 2, (a, b, c)
    // gives 3. Operands must therefore be passed from the left without gaps.
    body->count = c ? 3 : b ? 2 : 1;
    body->operands[0] = a;
    body->operands[1] = b;
    body->operands[2] = c;
    return make_node(QDB_NODE_OPERATOR, body);
}

QdbExpr *qdb_make_quantified(QdbStatement *statement, int op, int all, QdbExpr *left,
                             QdbQuerySpec *subquery)
{
    QdbQuantified *body = qdb_make<QdbQuantified>(statement);
    if (!body)
        return nullptr;
    body->op = op;
    body->all = all;
    body->left = left;
    body->subquery = subquery;
    return make_node(QDB_NODE_QUANTIFIED, body);
}

// The atoms list starts out empty; the values are appended to it after this call.
QdbExpr *qdb_make_in_list(QdbStatement *statement, QdbExpr *left)
{
    QdbInList *body = qdb_make<QdbInList>(statement);
    if (!body)
        return nullptr;
    body->left = left;
    return make_node(QDB_NODE_IN_LIST, body);
}

QdbExpr *qdb_make_subquery(QdbStatement *, QdbQuerySpec *query)
{
    // make_node is avoided here too: the query block may already be referenced by its scope, so a
    // failed node must not free it.
    QdbExpr *node = static_cast<QdbExpr *>(qdb_make_record(sizeof(QdbExpr)));
    if (node) {
        node->code = QDB_NODE_SUBQUERY;
        node->body = query;
    }
    return node;
}

// Must run while the block's own scope is still current, after its FROM items and aggregates have
// been registered.
QdbQuerySpec *qdb_make_query_spec(QdbStatement *statement, int distinct, QdbList<QdbExpr> *select,
                                  QdbExpr *where, QdbExpr *having)
{
    QdbScope *scope = statement->current_scope;
    // SELECT DISTINCT and every DISTINCT aggregate of the scope share one allowance of one. SELECT
    // DISTINCT with COUNT(DISTINCT a) makes 2 and fails, while SELECT DISTINCT with MAX(DISTINCT
    // a) makes 1, since MAX keeps no flag.
    int distincts = distinct ? 1 : 0;
    if (scope)
        for (QdbAggregate *aggregate = scope->aggregates.first; aggregate; aggregate = aggregate->next)
            distincts += aggregate->distinct ? 1 : 0;
    if (distincts > 1) {
        qdb_set_error(QDB_ESYNTAX);
        return nullptr;
    }
    QdbQuerySpec *query = qdb_make<QdbQuerySpec>(statement);
    if (!query)
        return nullptr;
    // An empty select list stands for "*", whose width is not known here, so result stays zeroed.
    if (select->count > 0 && !qdb_columns_make(&query->result, select->count)) {
        // Nothing points to the query yet, so it can be freed on its own.
        qdb_free(query);
        return nullptr;
    }
    query->distinct = distinct;
    query->select = *select;
    query->table.where = where;
    query->table.having = having;
    query->scope = scope;
    if (scope) {
        // This copies the list header, not the range variables. A range appended to the scope
        // later would not raise the count held here.
        query->table.from = scope->ranges;
        scope->query = query;
    }
    return query;
}

QdbQuery *qdb_make_query_term(QdbStatement *statement, QdbQuerySpec *block)
{
    QdbQuery *term = qdb_make<QdbQuery>(statement);
    if (term) {
        term->code = QDB_QUERY_TERM;
        term->block = block;
    }
    return term;
}

// Either side may itself be a union, so chains of UNION become a binary tree with query terms as
// leaves. The block field stays null; code tells which fields apply.
QdbQuery *qdb_make_union(QdbStatement *statement, int distinct, QdbQuery *left, QdbQuery *right)
{
    QdbQuery *node = qdb_make<QdbQuery>(statement);
    if (node) {
        node->code = QDB_QUERY_UNION;
        node->distinct = distinct;
        node->left = left;
        node->right = right;
    }
    return node;
}

QdbOrdering *qdb_make_ordering(QdbStatement *statement, int ascending, int column_number,
                               QdbExpr *column)
{
    QdbOrdering *ordering = qdb_make<QdbOrdering>(statement);
    if (ordering) {
        ordering->ascending = ascending;
        ordering->column_number = column_number;
        ordering->column = column;
    }
    return ordering;
}

// Entries are shared across the whole statement, not per scope: a table named in both a query and
// its subquery has one entry and one set of columns.
QdbTableEntry *qdb_table_entry(QdbStatement *statement, const char *table)
{
    char name[QDB_NAME_SIZE];
    qdb_copy_name(name, table);
    for (QdbTableEntry *entry = statement->tables.first; entry; entry = entry->next)
        if (qdb_compare_nocase(entry->name, name) == 0)
            return entry;
    QdbTableEntry *entry = qdb_make<QdbTableEntry>(statement);
    if (!entry)
        return nullptr;
    std::memcpy(entry->name, name, sizeof name);
    return qdb_list_append(&statement->tables, entry);
}

// FROM t a, t b gives two range variables over one table entry. FROM t, t fails, because both
// would be called t.
QdbRangeVar *qdb_make_range_var(QdbStatement *statement, const char *table, const char *alias)
{
    char name[QDB_NAME_SIZE];
    // An empty alias counts as none, and the table's name is used instead.
    qdb_copy_name(name, alias && *alias ? alias : table);
    QdbScope *scope = statement->current_scope;
    // The check comes before anything is registered, so a duplicate leaves both the table list and
    // the scope unchanged.
    if (scope) {
        for (QdbRangeVar *range = scope->ranges.first; range; range = range->next)
            if (qdb_compare_nocase(range->name, name) == 0) {
                qdb_set_context(name);
                qdb_set_error(QDB_EDUPTABLE);
                return nullptr;
            }
    }
    QdbTableEntry *entry = qdb_table_entry(statement, table);
    if (!entry)
        return nullptr;
    QdbRangeVar *range = qdb_make<QdbRangeVar>(statement);
    if (!range)
        return nullptr;
    std::memcpy(range->name, name, sizeof name);
    range->table = entry;
    if (scope) {
        // Read before the append, which moves last on to this very record. The first range of a
        // scope gets null.
        range->previous = scope->ranges.last;
        qdb_list_append(&scope->ranges, range);
    }
    return range;
}

QdbAssignment *qdb_make_assignment(QdbStatement *statement, const char *name, QdbExpr *expr)
{
    QdbAssignment *assignment = qdb_make<QdbAssignment>(statement);
    if (assignment) {
        qdb_copy_name(assignment->name, name);
        assignment->expr = expr;
    }
    return assignment;
}

QdbName *qdb_make_name(QdbStatement *statement, const char *name)
{
    QdbName *record = qdb_make<QdbName>(statement);
    if (record)
        qdb_copy_name(record->name, name);
    return record;
}

// The pointer carries no type, so code must match what it points to; a reader has nothing else to
// choose the cast by.
QdbTableElement *qdb_make_element(QdbStatement *statement, int code, void *pointer)
{
    QdbTableElement *element = qdb_make<QdbTableElement>(statement);
    if (element) {
        element->code = code;
        element->pointer = pointer;
    }
    return element;
}

QdbParsedColumn *qdb_make_column_def(QdbStatement *statement, const char *name, int type, int length)
{
    QdbParsedColumn *column = qdb_make<QdbParsedColumn>(statement);
    if (column) {
        qdb_copy_name(column->name, name);
        column->type = type;
        column->length = length;
    }
    return column;
}

// Keeps the pointers it is given, without copying the key list or the foreign key record.
QdbConstraint *qdb_make_constraint(QdbStatement *statement, int kind, QdbList<QdbName> *keys,
                                   QdbForeignKey *foreign)
{
    QdbConstraint *constraint = qdb_make<QdbConstraint>(statement);
    if (constraint) {
        constraint->kind = kind;
        constraint->keys = keys;
        constraint->foreign = foreign;
    }
    return constraint;
}

QdbForeignKey *qdb_make_foreign_key(QdbStatement *statement, const char *table)
{
    QdbForeignKey *foreign = qdb_make<QdbForeignKey>(statement);
    if (foreign)
        qdb_copy_name(foreign->table, table);
    return foreign;
}

// Works in two passes: the first checks for repeats and sets the flag, the second builds table
// constraints. A repeated constraint is thus refused before the table's list has been touched.
bool qdb_fold_column_constraints(QdbStatement *statement, QdbParsedColumn *column,
                                 QdbList<QdbConstraint> *table_constraints)
{
    // Indexed directly by constraint kind, 1 to 5, with slot 0 unused. NOT NULL PRIMARY KEY marks
    // slots 3 and 4 and passes; NOT NULL NOT NULL finds slot 3 already set and fails.
    bool seen[6] = {};
    for (QdbConstraint *constraint = column->constraints.first; constraint;
         constraint = constraint->next) {
        int kind = constraint->kind;
        if (kind == QDB_CONSTRAINT_NOT_NULL || kind == QDB_CONSTRAINT_PRIMARY
            || kind == QDB_CONSTRAINT_UNIQUE) {
            if (seen[kind]) {
                qdb_set_context(column->name);
                qdb_set_error(QDB_ESYNTAX);
                return false;
            }
            seen[kind] = true;
            column->not_null = 1;
        }
    }
    // The column's own records stay on its list; the table gets records of its own.
    for (QdbConstraint *constraint = column->constraints.first; constraint;
         constraint = constraint->next) {
        QdbConstraint *folded = nullptr;
        if (constraint->kind == QDB_CONSTRAINT_PRIMARY || constraint->kind == QDB_CONSTRAINT_UNIQUE) {
            QdbList<QdbName> *keys = qdb_make<QdbList<QdbName>>(statement);
            if (!keys || !qdb_list_append(keys, qdb_make_name(statement, column->name)))
                return false;
            folded = qdb_make_constraint(statement, constraint->kind, keys, nullptr);
        } else if (constraint->kind == QDB_CONSTRAINT_FOREIGN) {
            QdbForeignKey *foreign = constraint->foreign;
            // The column's name goes into the foreign key record itself, which the column's
            // constraint and the folded one then share. Folding the same column twice would add
            // the key a second time.
            if (!qdb_list_append(&foreign->keys, qdb_make_name(statement, column->name)))
                return false;
            folded = qdb_make_constraint(statement, QDB_CONSTRAINT_FOREIGN, nullptr, foreign);
        } else {
            // NOT NULL needs no table constraint, as the flag set in the first pass carries it.
            continue;
        }
        // Also catches a failed qdb_make_constraint, since appending null answers null.
        if (!qdb_list_append(table_constraints, folded))
            return false;
    }
    return true;
}

QdbScope *qdb_scope_open(QdbStatement *statement)
{
    QdbScope *scope = qdb_make<QdbScope>(statement);
    if (!scope)
        return nullptr;
    // Saved before current_scope is replaced; this link is the only way back to the outer scope on
    // closing.
    scope->enclosing = statement->current_scope;
    statement->current_scope = scope;
    qdb_list_append(&statement->scopes, scope);
    return scope;
}

// Only steps back to the enclosing scope. The closed one stays on statement->scopes, and query
// blocks may go on pointing to it. With no scope open the call does nothing.
void qdb_scope_close(QdbStatement *statement)
{
    if (statement->current_scope)
        statement->current_scope = statement->current_scope->enclosing;
}
