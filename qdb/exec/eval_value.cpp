// Scalar evaluation over the parse tree: literals, binds, columns, aggregates, scalar
// subqueries and arithmetic, and the operator table the condition walker shares.
#include <cstring>
#include <unordered_map>

#include "qdb/exec/exec_eval.h"
#include "qdb/qdb_error.h"

namespace {

// One row of the operator table. The operand count must match a node's count exactly, or
// qdb_operator_kind refuses the node.
struct OperatorEntry {
    int code;
    int operands;
    QdbOperatorKind kind;
};

// Searched in this order.
const OperatorEntry operator_table[] = {
    {QDB_OP_OR, 2, QDB_KIND_LOGIC},           {QDB_OP_AND, 2, QDB_KIND_LOGIC},
    {QDB_OP_NOT, 1, QDB_KIND_LOGIC},          {QDB_OP_NE, 2, QDB_KIND_COMPARISON},
    {QDB_OP_LT, 2, QDB_KIND_COMPARISON},      {QDB_OP_GT, 2, QDB_KIND_COMPARISON},
    {QDB_OP_GE, 2, QDB_KIND_COMPARISON},      {QDB_OP_LE, 2, QDB_KIND_COMPARISON},
    {QDB_OP_EQ, 2, QDB_KIND_COMPARISON},      {QDB_OP_BETWEEN, 3, QDB_KIND_BETWEEN},
    {QDB_OP_LIKE, 3, QDB_KIND_LIKE},          {QDB_OP_IS_NULL, 1, QDB_KIND_IS_NULL},
    {QDB_OP_ADD, 2, QDB_KIND_ARITHMETIC},     {QDB_OP_SUBTRACT, 2, QDB_KIND_ARITHMETIC},
    {QDB_OP_MULTIPLY, 2, QDB_KIND_ARITHMETIC}, {QDB_OP_DIVIDE, 2, QDB_KIND_ARITHMETIC},
    {QDB_OP_PLUS, 1, QDB_KIND_ARITHMETIC},    {QDB_OP_MINUS, 1, QDB_KIND_ARITHMETIC},
    {QDB_OP_EXISTS, 1, QDB_KIND_EXISTS},
};

// Null until qdb_set_subquery_runner installs one. Only the pointer is kept, so the runner must
// outlive its use here.
const QdbSubqueryRunner *subquery_runner;
int grouping_active;
// The result of a scalar subquery stays with its node until the node is evaluated again, as
// a column's value stays in its buffer until the next row.
std::unordered_map<const QdbExpr *, QdbHeldValue> subquery_results;

// Resets the whole value so that no old length or pointer survives. The type matters: IS NULL is
// true for QDB_NULL but unknown for QDB_UNSET.
void put_null(QdbValue *out, int type)
{
    *out = QdbValue{};
    out->type = type;
}

// The current value of a column: null when its range delivers none, the group's saved copy
// while a group is being completed, else what its buffer holds.
int column_value(const QdbColumnSpec *colref, QdbValue *out, int describe_only, char *name_out)
{
    // Copied before the checks below, so the caller gets the name even when the column turns out
    // to be unresolved.
    if (name_out)
        qdb_copy_text(name_out, colref->name, QDB_NAME_SIZE);
    const QdbRangeVar *range = colref->range;
    if (!range || !range->table || colref->column < 0 || colref->column >= range->table->columns.count)
        return qdb_set_internal(0);
    const QdbColumn &column = range->table->columns.columns[colref->column];
    // Answered before the indicator and buffer are read, so a column can be described when no row
    // is present.
    if (describe_only) {
        out->type = column.type;
        out->length = column.length;
        return 0;
    }
    // The order of these tests is the precedence: a range delivering nulls wins over the group
    // copy, which wins over the buffer.
    if (colref->deliver_null) {
        put_null(out, QDB_UNSET);
        return 0;
    }
    if (grouping_active && colref->grouping) {
        *out = colref->group_copy;
        return 0;
    }
    if (column.indicator == QDB_IND_NULL || !column.value) {
        put_null(out, QDB_NULL);
        return 0;
    }
    *out = QdbValue{};
    out->type = column.type;
    out->length = column.length;
    switch (column.type) {
    case QDB_SMALLINT:
    case QDB_INTEGER:
        // Both whole-number types are read at the full width of the integer member, so a
        // QDB_SMALLINT buffer must be that wide too. The copy also avoids relying on the buffer's
        // alignment.
        std::memcpy(&out->integer, column.value, sizeof out->integer);
        break;
    case QDB_FLOAT:
        std::memcpy(&out->single, column.value, sizeof out->single);
        break;
    case QDB_DOUBLE:
        std::memcpy(&out->real, column.value, sizeof out->real);
        break;
    case QDB_CHAR:
        // Only the pointer is handed out, so the text changes with the next row. Callers that need
        // it longer go through qdb_eval_held.
        out->text = static_cast<char *>(column.value);
        break;
    default:
        out->pointer = column.value;
        break;
    }
    return 0;
}

int select_count(const QdbQuerySpec *query)
{
    return query->select.count ? query->select.count : query->result.count;
}

// Fetches up to two rows: none gives null, one gives its value, and a second is the error
// QDB_EMANYROWS.
int subquery_value(const QdbExpr *node, QdbValue *out, int describe_only)
{
    QdbQuerySpec *query = static_cast<QdbQuerySpec *>(node->body);
    if (!query || select_count(query) != 1)
        return qdb_set_error(QDB_ECOLCOUNT);
    if (describe_only) {
        if (query->select.first)
            return qdb_eval_value(query->select.first, out, 1, nullptr);
        out->type = query->result.columns[0].type;
        out->length = query->result.columns[0].length;
        return 0;
    }
    if (!subquery_runner)
        return qdb_set_internal(0);
    int code = subquery_runner->start(query);
    if (code != 0)
        return qdb_set_error(code);
    QdbValue first{};
    code = subquery_runner->fetch(query, &first);
    if (code == QDB_ENOROWS) {
        // The end of the rows is a normal outcome here, but qdb_eval_value answers the error word,
        // so leaving it set would fail the evaluation. Any other error is kept.
        if (qdb_error() == QDB_ENOROWS)
            qdb_clear_error();
        put_null(out, QDB_NULL);
        return 0;
    }
    if (code != 0)
        return qdb_set_error(code);
    // The first row is held before the second fetch, which may overwrite the buffers it points to.
    // The reference stays valid if nested subqueries add entries meanwhile, because an
    // unordered_map does not move its elements; clearing the map would break it.
    QdbHeldValue &held = subquery_results[node];
    held.hold(&first);
    QdbValue second{};
    code = subquery_runner->fetch(query, &second);
    if (code == 0)
        return qdb_set_error(QDB_EMANYROWS);
    if (code != QDB_ENOROWS)
        return qdb_set_error(code);
    if (qdb_error() == QDB_ENOROWS)
        qdb_clear_error();
    *out = held.value;
    return 0;
}

int aggregate_value(const QdbAggregate *aggregate, QdbValue *out, int describe_only)
{
    if (describe_only) {
        // Counts are described without looking at an argument; other aggregates take the type and
        // length of theirs.
        if (aggregate->code == QDB_AGG_COUNT || aggregate->code == QDB_AGG_COUNT_STAR) {
            out->type = QDB_INTEGER;
            out->length = 4;
            return 0;
        }
        return aggregate->argument ? qdb_eval_value(aggregate->argument, out, 1, nullptr) : qdb_set_internal(0);
    }
    // An unset running value means there is no result to read yet, which is an error rather than a
    // null.
    if (aggregate->running.type == QDB_UNSET)
        return qdb_set_error(QDB_EAGGREGATE);
    *out = aggregate->running;
    return 0;
}

// The type and length an arithmetic node will have.
void describe_arithmetic(int op, const QdbValue &a, const QdbValue *b, QdbValue *out)
{
    bool unary = !b;
    *out = QdbValue{};
    if (qdb_value_is_null(&a) || (b && qdb_value_is_null(b))) {
        out->type = QDB_NULL;
        return;
    }
    int type = unary ? a.type : qdb_common_type(a.type, b->type);
    bool integers = (a.type == QDB_SMALLINT || a.type == QDB_INTEGER)
                    && b && (b->type == QDB_SMALLINT || b->type == QDB_INTEGER);
    // Dividing two whole numbers is described as a double, so two integers of length 4 give
    // QDB_DOUBLE with length max(8, 4) = 8.
    if (op == QDB_OP_DIVIDE && integers)
        type = QDB_DOUBLE;
    // Relies on the numeric type codes lying together from QDB_SMALLINT to QDB_DOUBLE; a common
    // type outside that range is described as null.
    if (type < QDB_SMALLINT || type > QDB_DOUBLE) {
        out->type = QDB_NULL;
        return;
    }
    out->type = type;
    out->length = std::max(qdb_memory_length(type), std::max(a.length, b ? b->length : 0));
}

int operator_value(const QdbExpr *node, QdbValue *out, int describe_only)
{
    const QdbOperator *body = static_cast<const QdbOperator *>(node->body);
    if (qdb_operator_kind(body) != QDB_KIND_ARITHMETIC)
        return qdb_set_internal(0);
    QdbHeldValue a, b;
    bool unary = body->count == 1;
    if (describe_only) {
        if (qdb_eval_value(body->operands[0], &a.value, 1, nullptr)
            || (!unary && qdb_eval_value(body->operands[1], &b.value, 1, nullptr)))
            return -1;
        describe_arithmetic(body->op, a.value, unary ? nullptr : &b.value, out);
        return 0;
    }
    // Held, because evaluating the right operand may reuse the buffers the left value points into.
    if (qdb_eval_held(body->operands[0], &a) != 0)
        return -1;
    // An error or a subquery on the right therefore has no effect once the left is null.
    if (qdb_value_is_null(&a.value)) { // the other operand is not evaluated
        put_null(out, QDB_NULL);
        return 0;
    }
    if (!unary) {
        if (qdb_eval_held(body->operands[1], &b) != 0)
            return -1;
        if (qdb_value_is_null(&b.value)) {
            put_null(out, QDB_NULL);
            return 0;
        }
    }
    QdbHeldValue result;
    if (qdb_arithmetic(body->op, &a.value, unary ? nullptr : &b.value, &result) != 0)
        return -1;
    *out = result.value; // always a number or null: nothing to keep
    return 0;
}

} // namespace

// Finds the row by operator code, then checks the operand count. A null node, an unknown code or a
// wrong count, such as NOT with two operands, ends in the internal error below.
QdbOperatorKind qdb_operator_kind(const QdbOperator *node)
{
    if (node)
        for (const OperatorEntry &entry : operator_table)
            if (entry.code == node->op) {
                if (entry.operands != node->count)
                    break;
                return entry.kind;
            }
    qdb_set_internal(0);
    return QDB_KIND_BAD;
}

int qdb_comparison_truth(int op, int comparison)
{
    // Must come first: -2 is neither 0, -1 nor 1, so the tests below would call an unknown
    // comparison true for NE, GE and LE.
    if (comparison == QDB_UNKNOWN)
        return QDB_UNKNOWN;
    switch (op) {
    case QDB_OP_NE:
        return comparison != 0;
    case QDB_OP_LT:
        // Tests for exactly -1, so comparisons must be normalised to -1, 0 or 1; a result of -5
        // would not count as less.
        return comparison == -1;
    case QDB_OP_GT:
        return comparison == 1;
    case QDB_OP_GE:
        return comparison != -1;
    case QDB_OP_LE:
        return comparison != 1;
    case QDB_OP_EQ:
        return comparison == 0;
    default:
        qdb_set_internal(0);
        return QDB_UNKNOWN;
    }
}

void qdb_set_subquery_runner(const QdbSubqueryRunner *runner) { subquery_runner = runner; }
const QdbSubqueryRunner *qdb_subquery_runner(void) { return subquery_runner; }
void qdb_set_grouping_active(int active) { grouping_active = active; }
// Values handed out by scalar subqueries point into these entries, so none may still be in use
// when they are cleared.
void qdb_eval_release(void) { subquery_results.clear(); }

// Dispatches on the node code and ignores the helpers' return codes, since the answer is the error
// word itself. An error already set before the call therefore makes a good evaluation look failed.
int qdb_eval_value(const QdbExpr *node, QdbValue *out, int describe_only, char *name_out)
{
    if (!node || !out) {
        qdb_set_internal(0);
        return qdb_error();
    }
    switch (node->code) {
    // Literals and binds ignore describe_only and give their full value; any text still belongs to
    // the node.
    case QDB_NODE_LITERAL:
        *out = *static_cast<const QdbValue *>(node->body);
        break;
    case QDB_NODE_BIND:
        *out = static_cast<const QdbBind *>(node->body)->value;
        break;
    case QDB_NODE_COLUMN:
        column_value(static_cast<const QdbColumnSpec *>(node->body), out, describe_only, name_out);
        break;
    case QDB_NODE_AGGREGATE:
        aggregate_value(static_cast<const QdbAggregate *>(node->body), out, describe_only);
        break;
    case QDB_NODE_SUBQUERY:
        subquery_value(node, out, describe_only);
        break;
    case QDB_NODE_OPERATOR:
        operator_value(node, out, describe_only);
        break;
    default:
        qdb_set_internal(0);
        break;
    }
    return qdb_error();
}

int qdb_eval_held(const QdbExpr *node, QdbHeldValue *out)
{
    QdbValue value{};
    value.type = QDB_NULL;
    // On failure the caller's held value is left as it was.
    if (qdb_eval_value(node, &value, 0, nullptr) != 0)
        return -1;
    out->hold(&value);
    return 0;
}
