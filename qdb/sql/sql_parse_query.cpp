// Queries: query blocks, each in a scope of its own; subqueries; query expressions
// with UNION; and the SELECT statement with its ORDER BY.
#include "qdb/sql/sql_parser.h"

namespace {

// Reads queries from the outside in: sql_query_statement takes a query expression and its ORDER
// BY, sql_query_expression joins terms with UNION, and each term is a bracketed expression or a
// query block. sql_query_spec opens a scope around query_spec_body, and the tables and columns of
// the block are made while that scope is open. Subqueries come back in from the condition code
// through sql_subquery, so scopes nest as the blocks do.
bool table_reference(SqlParser *p)
{
    const char *table = sql_identifier(p);
    if (!table)
        return false;
    const char *alias = sql_kind(p) == QDB_TK_IDENTIFIER ? sql_identifier(p) : nullptr;
    return qdb_make_range_var(p->statement, table, alias) != nullptr;
}

// Everything of a query block after "select", in its scope.
QdbQuerySpec *query_spec_body(SqlParser *p)
{
    QdbStatement *st = p->statement;
    int distinct = 0;
    if (sql_accept(p, QDB_KW_DISTINCT))
        distinct = 1;
    else
        sql_accept(p, QDB_KW_ALL);

    QdbList<QdbExpr> select{};
    // "*" leaves the list empty, and an empty list is how the tree says "all columns". Nothing may
    // follow the star but FROM, so "select *, a" is refused.
    if (!sql_accept(p, '*')) {
        do {
            if (!qdb_list_append(&select, sql_scalar(p)))
                return nullptr;
        } while (sql_accept(p, ','));
    }
    if (!sql_expect(p, QDB_KW_FROM))
        return nullptr;
    do {
        // The range variable is not collected here; the statement keeps it when it is made, which
        // is why this must run inside the block's own scope.
        if (!table_reference(p))
            return nullptr;
    } while (sql_accept(p, ','));

    QdbExpr *where = nullptr;
    // A null where has two meanings: without the word WHERE it stands for no condition, after it
    // for a condition that failed to parse. Only the second refuses the block.
    if (sql_accept(p, QDB_KW_WHERE) && !(where = sql_search_condition(p)))
        return nullptr;
    if (sql_accept(p, QDB_KW_GROUP)) {
        if (!sql_expect(p, QDB_KW_BY))
            return nullptr;
        do {
            QdbExpr *column = sql_column_ref(p);
            if (!column)
                return nullptr;
            // There is no list of grouping columns; each reference carries a mark instead.
            static_cast<QdbColumnSpec *>(column->body)->grouping = 1;
        } while (sql_accept(p, ','));
    }
    QdbExpr *having = nullptr;
    if (sql_accept(p, QDB_KW_HAVING) && !(having = sql_search_condition(p)))
        return nullptr;
    return qdb_make_query_spec(st, distinct, &select, where, having);
}

// Brackets let a UNION be an operand of another one, which the left-to-right fold in
// sql_query_expression could not express on its right side.
QdbQuery *query_term(SqlParser *p)
{
    if (sql_kind(p) == '(') {
        SqlNest nest(p);
        if (!nest.ok)
            return nullptr;
        p->pos++;
        QdbQuery *inner = sql_query_expression(p);
        return inner && sql_expect(p, ')') ? inner : nullptr;
    }
    QdbQuerySpec *block = sql_query_spec(p);
    return block ? qdb_make_query_term(p->statement, block) : nullptr;
}

QdbOrdering *ordering(SqlParser *p)
{
    // One of the two fields is set: "order by 2" gives column_number 2 and a null column, "order
    // by name" gives 0 and a column node.
    int column_number = 0;
    QdbExpr *column = nullptr;
    if (sql_kind(p) == QDB_TK_INTEGER) {
        column_number = sql_token(p)->integer;
        if (column_number < 1)
            return nullptr; // no result column has that number
        p->pos++;
    } else if (!(column = sql_column_ref(p))) {
        return nullptr;
    }
    int ascending = 1;
    if (sql_accept(p, QDB_KW_DESC))
        ascending = 0;
    else
        sql_accept(p, QDB_KW_ASC);
    return qdb_make_ordering(p->statement, ascending, column_number, column);
}

} // namespace

QdbQuerySpec *sql_query_spec(SqlParser *p)
{
    if (!sql_expect(p, QDB_KW_SELECT))
        return nullptr;
    if (!qdb_scope_open(p->statement))
        return nullptr;
    QdbQuerySpec *block = query_spec_body(p);
    // Runs for a failed body too, so every scope opened here is closed again.
    qdb_scope_close(p->statement);
    return block;
}

QdbQuerySpec *sql_subquery(SqlParser *p)
{
    SqlNest nest(p);
    if (!nest.ok || !sql_expect(p, '('))
        return nullptr;
    QdbQuerySpec *block = sql_query_spec(p);
    return block && sql_expect(p, ')') ? block : nullptr;
}

QdbQuery *sql_query_expression(SqlParser *p)
{
    QdbQuery *left = query_term(p);
    while (left && sql_accept(p, QDB_KW_UNION)) {
        // UNION removes duplicates unless ALL follows. Both forms rank alike and fold to the left:
        // "a union b union all c" is the UNION ALL of (a union b) and c.
        int distinct = sql_accept(p, QDB_KW_ALL) ? 0 : 1;
        QdbQuery *right = query_term(p);
        left = right ? qdb_make_union(p->statement, distinct, left, right) : nullptr;
    }
    return left;
}

int *sql_query_statement(SqlParser *p)
{
    QdbQuery *query = sql_query_expression(p);
    if (!query)
        return nullptr;
    // Stays null without an ORDER BY, and the printer tests for that. The clause is read here
    // only, so neither a subquery nor a single operand of a UNION can have one.
    QdbList<QdbOrdering> *order = nullptr;
    if (sql_accept(p, QDB_KW_ORDER)) {
        if (!sql_expect(p, QDB_KW_BY))
            return nullptr;
        order = qdb_make<QdbList<QdbOrdering>>(p->statement);
        if (!order)
            return nullptr;
        do {
            if (!qdb_list_append(order, ordering(p)))
                return nullptr;
        } while (sql_accept(p, ','));
    }
    QdbSelectStmt *select = qdb_make<QdbSelectStmt>(p->statement);
    if (!select)
        return nullptr;
    select->kind = QDB_STMT_SELECT;
    select->query = query;
    select->order = order;
    // The statement is handed on as a pointer to its kind, and the tree printer casts that back to
    // the whole record, so kind must stay the first member.
    return &select->kind;
}
