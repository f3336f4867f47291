// The parse tree as text: one bracketed form per record, operands in order. Tests compare
// trees through it; a trace can show what a statement was read as.
#include <cstdio>
#include <string>

#include "qdb/sql/sql_parse.h"

namespace {

// Walks a finished parse tree and writes each record as a bracketed form with its operator first,
// so precedence shows as nesting: "a + b * 2" prints as (+ a (* b 2)). qdb_sql_tree_text picks the
// form by statement kind, and the helpers go down through queries, blocks and expressions.
// expr_text and block_text call each other, because a condition can hold a subquery and a block
// holds conditions. Nothing is changed in the tree, and the text is built by value.
const char *op_name(int op)
{
    switch (op) {
    case QDB_OP_ADD: return "+";
    case QDB_OP_SUBTRACT: return "-";
    case QDB_OP_MULTIPLY: return "*";
    case QDB_OP_DIVIDE: return "/";
    case QDB_OP_PLUS: return "pos";
    case QDB_OP_MINUS: return "neg";
    case QDB_OP_AND: return "and";
    case QDB_OP_OR: return "or";
    case QDB_OP_NOT: return "not";
    case QDB_OP_EQ: return "=";
    case QDB_OP_NE: return "<>";
    case QDB_OP_GT: return ">";
    case QDB_OP_LT: return "<";
    case QDB_OP_LE: return "<=";
    case QDB_OP_GE: return ">=";
    case QDB_OP_BETWEEN: return "between";
    case QDB_OP_LIKE: return "like";
    case QDB_OP_IS_NULL: return "is-null";
    case QDB_OP_EXISTS: return "exists";
    default: return "?";
    }
}

// The count-star form prints as "count*", so it stays distinct from a count that has an argument.
const char *aggregate_name(int code)
{
    switch (code) {
    case QDB_AGG_AVG: return "avg";
    case QDB_AGG_COUNT: return "count";
    case QDB_AGG_COUNT_STAR: return "count*";
    case QDB_AGG_MAX: return "max";
    case QDB_AGG_MIN: return "min";
    case QDB_AGG_SUM: return "sum";
    default: return "?";
    }
}

// Declared ahead because expressions and query blocks print each other.
std::string block_text(const QdbQuerySpec *block);

std::string expr_text(const QdbExpr *node)
{
    // A missing node gets a visible word instead of a crash, so a half-built tree can still be
    // printed.
    if (!node)
        return "null-node";
    switch (node->code) {
    case QDB_NODE_LITERAL: {
        const QdbValue *value = static_cast<const QdbValue *>(node->body);
        char number[40];
        switch (value->type) {
        case QDB_INTEGER: return std::to_string(value->integer);
        // The trailing "r" keeps a real apart from an integer of the same value: 2.0 prints as
        // "2r" and 2 as "2". "%g" shows six significant digits, so reals that differ only beyond
        // those print alike.
        case QDB_DOUBLE: std::snprintf(number, sizeof number, "%gr", value->real); return number;
        case QDB_CHAR: return "'" + std::string(value->text) + "'";
        default: return "null";
        }
    }
    case QDB_NODE_BIND:
        return ":" + std::string(static_cast<const QdbBind *>(node->body)->name);
    case QDB_NODE_COLUMN: {
        const QdbColumnSpec *colref = static_cast<const QdbColumnSpec *>(node->body);
        // The qualifier appears only when one was written: "emp.name" or just "name".
        return (colref->qualifier[0] ? std::string(colref->qualifier) + "." : "") + colref->name;
    }
    case QDB_NODE_AGGREGATE: {
        const QdbAggregate *aggregate = static_cast<const QdbAggregate *>(node->body);
        std::string text = std::string("(") + aggregate_name(aggregate->code);
        if (aggregate->distinct)
            text += " distinct";
        // The argument is null for the count-star form, which therefore prints as "(count*)".
        if (aggregate->argument)
            text += " " + expr_text(aggregate->argument);
        return text + ")";
    }
    case QDB_NODE_OPERATOR: {
        const QdbOperator *op = static_cast<const QdbOperator *>(node->body);
        std::string text = std::string("(") + op_name(op->op);
        // One loop serves all operators, since the node carries its operand count: "(is-null a)",
        // "(= a 1)" and "(between a 1 5)" come out with one, two and three.
        for (int i = 0; i < op->count; i++)
            text += " " + expr_text(op->operands[i]);
        return text + ")";
    }
    case QDB_NODE_QUANTIFIED: {
        const QdbQuantified *q = static_cast<const QdbQuantified *>(node->body);
        // An IN with a subquery prints here as "(= any a (select ...))", because the parser stores
        // it as a quantified comparison.
        return std::string("(") + op_name(q->op) + (q->all ? " all " : " any ") + expr_text(q->left) + " "
               + block_text(q->subquery) + ")";
    }
    case QDB_NODE_IN_LIST: {
        const QdbInList *list = static_cast<const QdbInList *>(node->body);
        std::string text = "(in " + expr_text(list->left) + " (";
        // Atoms are linked through their own next field. Only the first goes without a leading
        // space, giving "(in a (1 2 3))".
        for (const QdbExpr *atom = list->atoms.first; atom; atom = atom->next)
            text += (atom == list->atoms.first ? "" : " ") + expr_text(atom);
        return text + "))";
    }
    case QDB_NODE_SUBQUERY:
        return block_text(static_cast<const QdbQuerySpec *>(node->body));
    default:
        return "?";
    }
}

// Puts a space before every item, the first one included, so callers append the result straight
// after a word, and an empty list adds nothing.
std::string list_text(const QdbList<QdbExpr> &list)
{
    std::string text;
    for (const QdbExpr *node = list.first; node; node = node->next)
        text += " " + expr_text(node);
    return text;
}

std::string block_text(const QdbQuerySpec *block)
{
    std::string text = block->distinct ? "(select distinct" : "(select";
    // An empty select list is how the parser records "*", so it prints as a star.
    text += block->select.count ? list_text(block->select) : " *";
    text += " from";
    for (const QdbRangeVar *range = block->table.from.first; range; range = range->next) {
        text += " ";
        // Compares contents, not pointers. "from emp e" prints as "e=emp", and when both names are
        // equal the table name stands alone.
        if (std::string(range->name) != range->table->name)
            text += std::string(range->name) + "=";
        text += range->table->name;
    }
    if (block->table.where)
        text += " where " + expr_text(block->table.where);
    if (block->table.having)
        text += " having " + expr_text(block->table.having);
    return text + ")";
}

// Recurses into both operands, and the brackets show how unions were grouped: "(union-all (union A
// B) C)" for three blocks A, B and C read from left to right.
std::string query_text(const QdbQuery *query)
{
    if (query->code == QDB_QUERY_TERM)
        return block_text(query->block);
    return std::string(query->distinct ? "(union " : "(union-all ") + query_text(query->left) + " "
           + query_text(query->right) + ")";
}

// Names are separated by single spaces inside one pair of brackets, as in "(a b)".
std::string names_text(const QdbList<QdbName> &names)
{
    std::string text = "(";
    for (const QdbName *name = names.first; name; name = name->next)
        text += (name == names.first ? "" : " ") + std::string(name->name);
    return text + ")";
}

std::string create_table_text(const QdbCreateTableStmt *table)
{
    std::string text = "(create-table " + std::string(table->table);
    for (int i = 0; i < table->columns.count; i++) {
        const QdbColumn &column = table->columns.columns[i];
        // The type is printed as its numeric code, so expected texts depend on the values of the
        // type constants. The length follows it, then "not-null" if the column is so marked.
        text += " (" + std::string(column.name) + " " + std::to_string(column.type) + " "
                + std::to_string(column.length) + (column.not_null ? " not-null)" : ")");
    }
    for (const QdbConstraint *c = table->constraints.first; c; c = c->next) {
        // Primary and unique constraints keep their columns in keys, a foreign key in its own
        // record, so each branch reads only the list its kind has. Other kinds add no text.
        if (c->kind == QDB_CONSTRAINT_PRIMARY)
            text += " (primary " + names_text(*c->keys) + ")";
        else if (c->kind == QDB_CONSTRAINT_UNIQUE)
            text += " (unique " + names_text(*c->keys) + ")";
        else if (c->kind == QDB_CONSTRAINT_FOREIGN)
            text += " (foreign " + names_text(c->foreign->keys) + " " + c->foreign->table + " "
                    + names_text(c->foreign->referenced) + ")";
    }
    return text + ")";
}

} // namespace

std::string qdb_sql_tree_text(const QdbStatement *statement)
{
    const int *parsed = statement->parsed;
    // No parsed statement gives an empty text, which also covers a statement whose parse failed.
    if (!parsed)
        return "";
    switch (*parsed) {
    case QDB_STMT_CREATE_DATABASE:
    case QDB_STMT_DROP_DATABASE: {
        // parsed points at the kind, the first member of every statement record, so it can be cast
        // back once the kind is known. A case that casts to the wrong record would read foreign
        // memory.
        auto *db = reinterpret_cast<const QdbDatabaseStmt *>(parsed);
        return std::string(*parsed == QDB_STMT_CREATE_DATABASE ? "(create-database " : "(drop-database ")
               + db->name + ")";
    }
    case QDB_STMT_CREATE_TABLE:
        return create_table_text(reinterpret_cast<const QdbCreateTableStmt *>(parsed));
    case QDB_STMT_DROP_TABLE:
        return "(drop-table " + std::string(reinterpret_cast<const QdbDropTableStmt *>(parsed)->table) + ")";
    case QDB_STMT_DELETE: {
        auto *del = reinterpret_cast<const QdbDeleteStmt *>(parsed);
        return "(delete " + std::string(del->table) + (del->where ? " where " + expr_text(del->where) : "") + ")";
    }
    case QDB_STMT_INSERT: {
        auto *insert = reinterpret_cast<const QdbInsertStmt *>(parsed);
        std::string text = "(insert " + std::string(insert->table);
        // The column list is null when the insert named none, and its brackets are then left out.
        if (insert->columns) {
            text += " (";
            for (int i = 0; i < insert->columns->count; i++)
                text += (i ? " " : "") + std::string(insert->columns->columns[i].name);
            text += ")";
        }
        // Values and a query are tested separately, so the text shows which source was read:
        // "(insert t (a b) (values 1 2))" or the block of a query in place of the values.
        if (insert->values)
            text += " (values" + list_text(*insert->values) + ")";
        if (insert->query)
            text += " " + block_text(insert->query);
        return text + ")";
    }
    case QDB_STMT_UPDATE: {
        auto *update = reinterpret_cast<const QdbUpdateStmt *>(parsed);
        std::string text = "(update " + std::string(update->table) + " set";
        // Columns and expressions are parallel arrays: exprs[i] is the new value of column i, and
        // the count is kept with the columns only. "set a = 1" prints as "(a 1)".
        for (int i = 0; i < update->columns.count; i++)
            text += " (" + std::string(update->columns.columns[i].name) + " " + expr_text(update->exprs[i]) + ")";
        if (update->where)
            text += " where " + expr_text(update->where);
        return text + ")";
    }
    case QDB_STMT_SELECT: {
        auto *select = reinterpret_cast<const QdbSelectStmt *>(parsed);
        std::string text = query_text(select->query);
        if (select->order) {
            text += " order";
            // An ordering by name has a column node, one by position has null there and a number:
            // "order by name, 2 desc" prints as " order (name asc) (2 desc)".
            for (const QdbOrdering *o = select->order->first; o; o = o->next)
                text += " (" + (o->column ? expr_text(o->column) : std::to_string(o->column_number))
                        + (o->ascending ? " asc)" : " desc)");
        }
        return text;
    }
    default:
        return "?";
    }
}
