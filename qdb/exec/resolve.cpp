// Resolution at prepare: each table's columns from the catalog, a row buffer per table
// reference, "*" expanded, column references bound to their tables, result columns named and
// typed, ORDER BY matched to result columns, INSERT and UPDATE column lists checked.
#include <cstdio>
#include <cstring>

#include "qdb/exec/executor.h"
#include "qdb/qdb_error.h"
#include "qdb/store/qdb_store.h"

namespace {

int fail(int code, const char *context)
{
    if (context)
        qdb_set_context(context);
    return qdb_set_error(code);
}

// Loads the columns of every table the statement names.
int load_tables(QdbStatement *st)
{
    for (QdbTableEntry *t = st->tables.first; t; t = t->next) {
        int n = qdb_table_column_count(st->database, t->name);
        if (n < 0) {
            // A more specific error left by the catalog call is kept; QDB_ENOTABLE is set only
            // when there is none.
            if (!qdb_error())
                qdb_set_error(QDB_ENOTABLE);
            qdb_set_context(t->name);
            return -1;
        }
        if (!qdb_columns_make(&t->columns, n) || qdb_describe_table(st->database, t->name, &t->columns) != 0)
            return -1;
    }
    return 0;
}

// Every table reference gets a row buffer of its own (a table named twice is read twice).
int own_buffers(QdbStatement *st)
{
    for (QdbScope *scope = st->scopes.first; scope; scope = scope->next)
        for (QdbRangeVar *range = scope->ranges.first; range; range = range->next) {
            // Until here, references to the same table may share one entry, and with it one set of
            // columns. The copy needs the columns that load_tables() filled in, so this step has
            // to follow it.
            QdbTableEntry *shared = range->table;
            auto *own = qdb_make<QdbTableEntry>(st);
            if (!own)
                return -1;
            std::memcpy(own->name, shared->name, sizeof own->name);
            if (!qdb_columns_make(&own->columns, shared->columns.count) ||
                !qdb_columns_copy(&own->columns, &shared->columns, false) || !qdb_columns_buffers(&own->columns))
                return -1;
            // Columns read as null until a row is put in the buffer, which matters to
            // describe_block(), since it evaluates expressions before any row is fetched.
            for (int c = 0; c < own->columns.count; ++c)
                own->columns.columns[c].indicator = QDB_IND_NULL;
            range->table = own;
        }
    return 0;
}

// An empty select list stands for "*". Each such block gets one reference per column, in the order
// of its tables and then of their columns: tables of 3 and 2 columns give 5 references.
// current_scope follows the block being expanded and is put back on both ways out.
int expand_star(QdbStatement *st)
{
    QdbScope *saved = st->current_scope;
    for (QdbScope *scope = st->scopes.first; scope; scope = scope->next) {
        QdbQuerySpec *query = scope->query;
        if (!query || query->select.count > 0)
            continue;
        st->current_scope = scope;
        // With several tables a bare name found in two of them would match twice in resolve_spec()
        // and fail as ambiguous, so the references carry the range's name.
        bool qualify = scope->ranges.count > 1;
        for (QdbRangeVar *range = scope->ranges.first; range; range = range->next)
            for (int c = 0; c < range->table->columns.count; ++c) {
                QdbExpr *ref =
                    qdb_make_column_ref(st, range->table->columns.columns[c].name, qualify ? range->name : nullptr);
                if (!qdb_list_append(&query->select, ref)) {
                    st->current_scope = saved;
                    return -1;
                }
            }
    }
    st->current_scope = saved;
    return 0;
}

// Gives the zero-based position of the first column with this name, ignoring case, or -1.
int find_column(const QdbTableEntry *table, const char *name)
{
    for (int c = 0; c < table->columns.count; ++c)
        if (qdb_compare_nocase(table->columns.columns[c].name, name) == 0)
            return c;
    return -1;
}

// Searches from the reference's own scope outward and stops at the first scope with a match, so an
// inner column hides an outer one of the same name. Matches are counted within one scope: two
// there are an error, while one inside and one outside are not.
int resolve_spec(QdbColumnSpec *column_ref, QdbScope *own)
{
    for (QdbScope *scope = own; scope; scope = scope->enclosing) {
        QdbRangeVar *found = nullptr;
        int column = -1;
        int matches = 0;
        for (QdbRangeVar *range = scope->ranges.first; range; range = range->next) {
            // An empty qualifier lets every range of the scope take part.
            if (column_ref->qualifier[0] && qdb_compare_nocase(column_ref->qualifier, range->name) != 0)
                continue;
            int c = find_column(range->table, column_ref->name);
            if (c >= 0) {
                ++matches;
                found = range;
                column = c;
            }
        }
        if (matches > 1)
            return fail(QDB_EAMBIGUOUS, column_ref->name);
        if (matches == 1) {
            column_ref->range = found;
            column_ref->column = column;
            // False when the column belongs to an enclosing block rather than the reference's own.
            column_ref->local = scope == own;
            return 0;
        }
    }
    return fail(QDB_EUNKNOWN, column_ref->name);
}

// Names, types and lengths of a block's result columns.
int describe_block(QdbQuerySpec *query)
{
    if (!qdb_columns_make(&query->result, query->select.count))
        return -1;
    int i = 0;
    for (QdbExpr *expr = query->select.first; expr; expr = expr->next, ++i) {
        QdbColumn &column = query->result.columns[i];
        QdbValue value{};
        // The expression is evaluated only for its type and length; the value itself is dropped.
        // Column references must be bound by now.
        if (qdb_eval_value(expr, &value, 1, nullptr) != 0)
            return -1;
        // A plain column keeps its name as the statement spells it. Anything else is named by its
        // zero-based position, so a computed third column becomes "@000002".
        if (expr->code == QDB_NODE_COLUMN)
            qdb_copy_text(column.name, static_cast<QdbColumnSpec *>(expr->body)->name, QDB_NAME_SIZE);
        else
            std::snprintf(column.name, QDB_NAME_SIZE, "@%06d", i);
        column.type = value.type;
        column.length = value.length;
        if (value.type == QDB_CHAR && expr->code == QDB_NODE_LITERAL && value.length > 0)
            column.length = value.length - 1; // a literal's length counts its terminator
        column.key_position = i;
    }
    return 0;
}

// The result of a query expression: every block's column count must agree.
QdbQuerySpec *first_block(QdbQuery *query, int *count)
{
    // *count starts at -1, meaning no block seen yet. The first block reached sets it and each
    // later one must equal it: blocks of 3, 3 and 2 columns fail at the third with QDB_ECOLCOUNT.
    // The left side is visited first, so the leftmost block describes the whole result.
    if (!query)
        return nullptr;
    if (query->code != QDB_QUERY_UNION) {
        if (*count >= 0 && query->block->result.count != *count) {
            qdb_set_error(QDB_ECOLCOUNT);
            return nullptr;
        }
        *count = query->block->result.count;
        return query->block;
    }
    QdbQuerySpec *left = first_block(query->left, count);
    if (!left || !first_block(query->right, count))
        return nullptr;
    return left;
}

// Turns every ORDER BY item, whether given by number or by name, into a 1-based column_number
// within select->result, which must be filled in before this runs.
int resolve_order(QdbSelectStmt *select)
{
    if (!select->order)
        return 0;
    std::vector<bool> used(static_cast<size_t>(select->result.count), false);
    for (QdbOrdering *item = select->order->first; item; item = item->next) {
        int index = -1;
        if (item->column_number > 0) {
            if (item->column_number > select->result.count)
                return fail(QDB_EUNKNOWN, nullptr);
            index = item->column_number - 1;
        } else if (item->column) {
            const char *name = static_cast<QdbColumnSpec *>(item->column->body)->name;
            // The comparison is exact, so letter case counts here, unlike in find_column(). When
            // several result columns share the name, the first is taken.
            for (int c = 0; c < select->result.count && index < 0; ++c)
                if (std::strcmp(select->result.columns[c].name, name) == 0)
                    index = c;
            if (index < 0)
                return fail(QDB_EUNKNOWN, name);
        }
        if (index < 0)
            return fail(QDB_EUNKNOWN, nullptr);
        // A result column may be ordered on once. If column 1 is called NAME, ordering by 1 and
        // then by NAME is refused.
        if (used[static_cast<size_t>(index)])
            return fail(QDB_EAMBIGUOUS, select->result.columns[index].name);
        used[static_cast<size_t>(index)] = true;
        item->column_number = index + 1;
    }
    return 0;
}

// A column list against the target table: each column known, none twice; each gets the
// table's type and a buffer.
int check_column_list(QdbColumns *list, const QdbTableEntry *table)
{
    for (int i = 0; i < list->count; ++i) {
        QdbColumn &column = list->columns[i];
        int c = find_column(table, column.name);
        if (c < 0)
            return fail(QDB_EUNKNOWN, column.name);
        // Looking only at earlier entries is enough, since each pair is met when its later member
        // is checked.
        for (int j = 0; j < i; ++j)
            if (qdb_compare_nocase(list->columns[j].name, column.name) == 0)
                return fail(QDB_EDUPCOLUMN, column.name);
        const QdbColumn &source = table->columns.columns[c];
        qdb_copy_text(column.name, source.name, QDB_NAME_SIZE);
        column.type = source.type;
        column.length = source.length;
        column.not_null = source.not_null;
        column.key_position = c; // the column's place in the table
    }
    // Buffers are made last, once every column has its type and length from the table.
    return qdb_columns_buffers(list) ? 0 : -1;
}

} // namespace

int qdb_resolve_statement(QdbStatement *st)
{
    // The parsed statement begins with its kind, which decides the struct that st->parsed is cast
    // to further down.
    int kind = *st->parsed;
    if (kind == QDB_STMT_CREATE_TABLE)
        return 0;
    // The order matters: own_buffers() copies the columns that load_tables() read, and
    // expand_star() walks the tables each range then points to.
    if (load_tables(st) != 0 || own_buffers(st) != 0 || expand_star(st) != 0)
        return qdb_error();
    for (QdbScope *scope = st->scopes.first; scope; scope = scope->next) {
        if (kind == QDB_STMT_SELECT && scope == st->scopes.first)
            continue; // ORDER BY names result columns
        for (QdbColumnSpec *column_ref = scope->specs.first; column_ref; column_ref = column_ref->next)
            if (resolve_spec(column_ref, scope) != 0)
                return qdb_error();
    }
    // A pass of its own, so that no expression is evaluated before the references of all the
    // scopes in the loop above are bound.
    for (QdbScope *scope = st->scopes.first; scope; scope = scope->next)
        if (scope->query && describe_block(scope->query) != 0)
            return qdb_error();
    // For INSERT and UPDATE, the first range of the first scope is the table being changed.
    QdbRangeVar *target = st->scopes.first ? st->scopes.first->ranges.first : nullptr;
    switch (kind) {
    case QDB_STMT_SELECT: {
        auto *select = reinterpret_cast<QdbSelectStmt *>(st->parsed);
        int count = -1;
        QdbQuerySpec *block = first_block(select->query, &count);
        if (!block)
            return qdb_error();
        if (!qdb_columns_make(&select->result, block->result.count) ||
            !qdb_columns_copy(&select->result, &block->result, false))
            return qdb_error();
        // The return value is not needed here or for check_column_list() below: a failure sets the
        // error, and the final return reports it.
        resolve_order(select);
        break;
    }
    case QDB_STMT_INSERT: {
        auto *insert = reinterpret_cast<QdbInsertStmt *>(st->parsed);
        // An INSERT without a column list has nothing to check.
        if (insert->columns && target)
            check_column_list(insert->columns, target->table);
        break;
    }
    case QDB_STMT_UPDATE: {
        auto *update = reinterpret_cast<QdbUpdateStmt *>(st->parsed);
        if (target)
            check_column_list(&update->columns, target->table);
        break;
    }
    default:
        break;
    }
    return qdb_error();
}
