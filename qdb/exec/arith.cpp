// Arithmetic of the engine: add, subtract, multiply, divide and the two signs over values of
// any type. A null operand, a pair without a common type, a date or a text gives null;
// dividing by zero gives null too, never an error. 4-byte integer arithmetic whose result does
// not fit 4 bytes fails with error 29 (a value out of range) rather than wrapping: a wrapped
// total would be a plainly wrong answer (a SUM of positive values turning negative).
#include <algorithm>
#include <cstdint>

#include "qdb/exec/exec_eval.h"
#include "qdb/qdb_error.h"

namespace {

bool integer_type(int type) { return type == QDB_SMALLINT || type == QDB_INTEGER; }

// The 4-byte result of exact arithmetic, or -1 with error 29 when it does not fit.
int fit(int64_t exact, int32_t *out)
{
    if (exact < INT32_MIN || exact > INT32_MAX)
        return qdb_set_error(QDB_ERANGE);
    *out = static_cast<int32_t>(exact);
    return 0;
}

void set_null(QdbHeldValue *out)
{
    QdbValue null{};
    null.type = QDB_NULL;
    out->hold(&null);
}

} // namespace

int qdb_arithmetic(int op, const QdbValue *a, const QdbValue *b, QdbHeldValue *out)
{
    bool unary = op == QDB_OP_PLUS || op == QDB_OP_MINUS;
    if (qdb_value_is_null(a) || (!unary && qdb_value_is_null(b))) {
        set_null(out);
        return 0;
    }
    int type = unary ? a->type : qdb_common_type(a->type, b->type);
    if (op == QDB_OP_DIVIDE && integer_type(a->type) && integer_type(b->type))
        type = QDB_DOUBLE;
    if (type != QDB_SMALLINT && type != QDB_INTEGER && type != QDB_FLOAT && type != QDB_DOUBLE) {
        set_null(out);
        return 0;
    }
    QdbHeldValue x, y;
    if (qdb_convert_held(a, type, &x) != 0 || (!unary && qdb_convert_held(b, type, &y) != 0))
        return -1;
    QdbValue r{};
    r.type = type;
    r.length = std::max(qdb_memory_length(type), std::max(a->length, unary ? 0 : b->length));
    const QdbValue &l = x.value, &m = y.value;
    bool integer = integer_type(type);
    switch (op) {
    case QDB_OP_PLUS:
        r = l;
        r.length = std::max(qdb_memory_length(type), a->length);
        break;
    case QDB_OP_MINUS:
        r.length = std::max(qdb_memory_length(type), a->length);
        if (integer) {
            if (fit(-static_cast<int64_t>(l.integer), &r.integer) != 0)
                return -1;
        } else if (type == QDB_FLOAT)
            r.single = -l.single;
        else
            r.real = -l.real;
        break;
    case QDB_OP_ADD:
    case QDB_OP_SUBTRACT:
    case QDB_OP_MULTIPLY:
        if (integer) {
            int64_t p = l.integer, q = m.integer;
            if (fit(op == QDB_OP_ADD ? p + q : op == QDB_OP_SUBTRACT ? p - q : p * q, &r.integer) != 0)
                return -1;
        } else if (type == QDB_FLOAT) {
            r.single = op == QDB_OP_ADD ? l.single + m.single
                     : op == QDB_OP_SUBTRACT ? l.single - m.single : l.single * m.single;
        } else {
            r.real = op == QDB_OP_ADD ? l.real + m.real : op == QDB_OP_SUBTRACT ? l.real - m.real : l.real * m.real;
        }
        break;
    case QDB_OP_DIVIDE:
        if (integer) {
            if (m.integer == 0) {
                set_null(out);
                return 0;
            }
            // The one quotient that overflows fails like the rest.
            if (fit(static_cast<int64_t>(l.integer) / m.integer, &r.integer) != 0)
                return -1;
        } else if (type == QDB_FLOAT) {
            if (m.single == 0) {
                set_null(out);
                return 0;
            }
            r.single = l.single / m.single;
        } else {
            if (m.real == 0) {
                set_null(out);
                return 0;
            }
            r.real = l.real / m.real;
        }
        break;
    default:
        return qdb_set_internal(0);
    }
    out->hold(&r);
    return 0;
}
