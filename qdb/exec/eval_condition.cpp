// The condition walker: three-valued evaluation of search conditions, with comparisons,
// BETWEEN, LIKE, IS NULL, EXISTS, IN lists and quantified comparisons over subqueries.
//
// Operand values are held while the walk goes on, so that evaluating or converting one
// operand never changes another already taken.
#include <vector>

#include "qdb/exec/exec_eval.h"
#include "qdb/qdb_error.h"

namespace {

bool is_subquery(const QdbExpr *node) { return node && node->code == QDB_NODE_SUBQUERY; }

// Both values converted to their common type and compared; -2 when there is none or the
// conversion fails.
int compare_converted(const QdbValue *a, const QdbValue *b)
{
    if (qdb_value_is_null(a) || qdb_value_is_null(b))
        return QDB_UNKNOWN;
    int type = qdb_common_type(a->type, b->type);
    if (type == QDB_NO_TYPE)
        return QDB_UNKNOWN;
    QdbHeldValue x, y;
    if (qdb_convert_held(a, type, &x) != 0 || qdb_convert_held(b, type, &y) != 0)
        return QDB_UNKNOWN;
    return qdb_compare(&x.value, &y.value);
}

// Columns, literals and binds give values that evaluating another operand cannot change.
bool plain_operand(const QdbExpr *node)
{
    return node && (node->code == QDB_NODE_COLUMN || node->code == QDB_NODE_LITERAL || node->code == QDB_NODE_BIND);
}

bool whole_number(int type) { return type == QDB_SMALLINT || type == QDB_INTEGER; }

// A comparison of two plain operands of one type, or of whole numbers and doubles, decided
// without holding copies: the same answer as the general walk below, which converts a whole
// number to a double by its value. False when the general walk must decide.
bool plain_comparison(const QdbOperator *body, int *truth)
{
    if (body->count != 2 || !plain_operand(body->operands[0]) || !plain_operand(body->operands[1]))
        return false;
    QdbValue a{}, b{};
    if (qdb_eval_value(body->operands[0], &a, 0, nullptr) != 0 || qdb_value_is_null(&a)) {
        *truth = QDB_UNKNOWN;
        return true;
    }
    if (qdb_eval_value(body->operands[1], &b, 0, nullptr) != 0 || qdb_value_is_null(&b)) {
        *truth = QDB_UNKNOWN;
        return true;
    }
    int c;
    if (a.type == b.type && a.type != QDB_FLOAT && qdb_common_type(a.type, b.type) == a.type) {
        c = qdb_compare(&a, &b);
    } else if ((whole_number(a.type) || a.type == QDB_DOUBLE) && (whole_number(b.type) || b.type == QDB_DOUBLE)) {
        if (whole_number(a.type) && whole_number(b.type)) {
            c = a.integer < b.integer ? -1 : a.integer > b.integer ? 1 : 0;
        } else {
            double x = a.type == QDB_DOUBLE ? a.real : static_cast<double>(a.integer);
            double y = b.type == QDB_DOUBLE ? b.real : static_cast<double>(b.integer);
            c = x < y ? -1 : y < x ? 1 : 0;
        }
    } else {
        return false;
    }
    *truth = qdb_comparison_truth(body->op, c);
    return true;
}

// Comparison, BETWEEN and LIKE: operands in order, the first null ends the walk unknown.
int predicate(const QdbOperator *body, QdbOperatorKind kind, int no_subqueries)
{
    int truth;
    if (kind == QDB_KIND_COMPARISON && plain_comparison(body, &truth))
        return truth;
    QdbHeldValue operands[3];
    for (int i = 0; i < body->count; i++) {
        if (no_subqueries && is_subquery(body->operands[i]))
            return QDB_UNKNOWN;
        if (qdb_eval_held(body->operands[i], &operands[i]) != 0)
            return QDB_UNKNOWN;
        if (qdb_value_is_null(&operands[i].value))
            return QDB_UNKNOWN;
    }
    int type = QDB_CHAR;
    if (kind != QDB_KIND_LIKE) {
        type = operands[0].value.type;
        for (int i = 1; i < body->count; i++)
            type = qdb_common_type(type, operands[i].value.type);
        if (type == QDB_NO_TYPE)
            return QDB_UNKNOWN;
    }
    // An operand already of the common type is used as it is (converting would only copy it).
    QdbHeldValue converted[3];
    const QdbValue *v[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < body->count; i++) {
        if (operands[i].value.type == type) {
            v[i] = &operands[i].value;
            continue;
        }
        if (qdb_convert_held(&operands[i].value, type, &converted[i]) != 0)
            return QDB_UNKNOWN;
        v[i] = &converted[i].value;
    }
    switch (kind) {
    case QDB_KIND_COMPARISON:
        return qdb_comparison_truth(body->op, qdb_compare(v[0], v[1]));
    case QDB_KIND_BETWEEN: {
        int low = qdb_comparison_truth(QDB_OP_GE, qdb_compare(v[0], v[1]));
        int high = qdb_comparison_truth(QDB_OP_LE, qdb_compare(v[0], v[2]));
        return qdb_truth_and(low, high);
    }
    default: {
        int errors_before = qdb_error();
        int match = qdb_like(v[0], v[1], body->count > 2 ? v[2] : &converted[2].value);
        return qdb_error() != errors_before ? QDB_UNKNOWN : match;
    }
    }
}

int is_null(const QdbOperator *body)
{
    if (!body->operands[0])
        return QDB_TRUE; // a missing value
    QdbValue value{};
    if (qdb_eval_value(body->operands[0], &value, 0, nullptr) != 0)
        return QDB_UNKNOWN;
    if (value.type == QDB_NULL)
        return QDB_TRUE;
    if (value.type == QDB_UNSET || value.type == QDB_NO_TYPE)
        return QDB_UNKNOWN;
    return QDB_FALSE;
}

// Starts a subquery; false with the error word set when it cannot run.
bool start_subquery(QdbQuerySpec *query)
{
    const QdbSubqueryRunner *runner = qdb_subquery_runner();
    if (!runner) {
        qdb_set_internal(0);
        return false;
    }
    int code = runner->start(query);
    if (code != 0) {
        qdb_set_error(code);
        return false;
    }
    return true;
}

// 0 with a row, 6 at the end (the error word left clear), another code on failure (set).
int fetch_subquery(QdbQuerySpec *query, QdbValue *first)
{
    int code = qdb_subquery_runner()->fetch(query, first);
    if (code == QDB_ENOROWS) {
        if (qdb_error() == QDB_ENOROWS)
            qdb_clear_error();
        return code;
    }
    if (code != 0)
        qdb_set_error(code);
    return code;
}

int exists(const QdbOperator *body, int no_subqueries)
{
    if (no_subqueries)
        return QDB_UNKNOWN;
    const QdbExpr *operand = body->operands[0];
    if (!is_subquery(operand)) {
        qdb_set_internal(0);
        return QDB_UNKNOWN;
    }
    QdbQuerySpec *query = static_cast<QdbQuerySpec *>(operand->body);
    if (!start_subquery(query))
        return QDB_UNKNOWN;
    QdbValue first{};
    int code = fetch_subquery(query, &first);
    return code == 0 ? QDB_TRUE : code == QDB_ENOROWS ? QDB_FALSE : QDB_UNKNOWN;
}

int in_list(const QdbInList *body)
{
    QdbHeldValue left;
    if (qdb_eval_held(body->left, &left) != 0 || qdb_value_is_null(&left.value))
        return QDB_UNKNOWN;
    int result = QDB_FALSE;
    for (const QdbExpr *atom = body->atoms.first; atom && result != QDB_TRUE; atom = atom->next) {
        QdbHeldValue value;
        if (qdb_eval_held(atom, &value) != 0)
            return QDB_UNKNOWN;
        if (qdb_value_is_null(&value.value))
            result = qdb_truth_or(QDB_UNKNOWN, result);
        else
            result = qdb_truth_or(qdb_comparison_truth(QDB_OP_EQ, compare_converted(&left.value, &value.value)), result);
    }
    return result;
}

// ANY is the OR of the row comparisons and ALL their AND, so that a row whose comparison is
// unknown keeps the answer unknown unless another row settles it (a later false row must not
// hide it under NOT, nor an earlier unknown one hide a false under ALL).
int quantified(const QdbQuantified *body, int no_subqueries)
{
    if (no_subqueries)
        return QDB_UNKNOWN;
    QdbQuerySpec *query = body->subquery;
    int columns = query ? (query->select.count ? query->select.count : query->result.count) : 0;
    if (columns != 1) {
        qdb_set_error(QDB_ECOLCOUNT);
        return QDB_UNKNOWN;
    }
    QdbHeldValue left;
    if (qdb_eval_held(body->left, &left) != 0)
        return QDB_UNKNOWN;
    if (!start_subquery(query))
        return QDB_UNKNOWN;
    int result = body->all ? QDB_TRUE : QDB_FALSE;
    for (;;) {
        QdbValue row{};
        int code = fetch_subquery(query, &row);
        if (code == QDB_ENOROWS)
            return result;
        if (code != 0)
            return QDB_UNKNOWN;
        int truth = qdb_comparison_truth(body->op, compare_converted(&left.value, &row));
        result = body->all ? qdb_truth_and(result, truth) : qdb_truth_or(result, truth);
        if (result == (body->all ? QDB_FALSE : QDB_TRUE))
            return result;
    }
}

int operator_condition(const QdbOperator *body, int no_subqueries)
{
    QdbOperatorKind kind = qdb_operator_kind(body);
    switch (kind) {
    case QDB_KIND_LOGIC: {
        int left = qdb_eval_condition(body->operands[0], no_subqueries);
        if (body->op == QDB_OP_NOT)
            return qdb_truth_not(left);
        if (body->op == QDB_OP_AND && left == QDB_FALSE)
            return QDB_FALSE;
        if (body->op == QDB_OP_OR && left == QDB_TRUE)
            return QDB_TRUE;
        int right = qdb_eval_condition(body->operands[1], no_subqueries);
        return body->op == QDB_OP_AND ? qdb_truth_and(left, right) : qdb_truth_or(left, right);
    }
    case QDB_KIND_COMPARISON:
    case QDB_KIND_BETWEEN:
    case QDB_KIND_LIKE:
        return predicate(body, kind, no_subqueries);
    case QDB_KIND_IS_NULL:
        return is_null(body);
    case QDB_KIND_EXISTS:
        return exists(body, no_subqueries);
    default: // arithmetic is no condition
        qdb_set_internal(0);
        return QDB_UNKNOWN;
    }
}

} // namespace

int qdb_eval_condition(const QdbExpr *node, int no_subqueries)
{
    if (!node)
        return QDB_TRUE;
    switch (node->code) {
    case QDB_NODE_OPERATOR:
        return operator_condition(static_cast<const QdbOperator *>(node->body), no_subqueries);
    case QDB_NODE_IN_LIST:
        return in_list(static_cast<const QdbInList *>(node->body));
    case QDB_NODE_QUANTIFIED:
        return quantified(static_cast<const QdbQuantified *>(node->body), no_subqueries);
    default:
        qdb_set_internal(0);
        return QDB_UNKNOWN;
    }
}
