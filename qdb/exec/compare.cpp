// Three-valued logic, the common type of two operands, comparison of two values of one type,
// and LIKE.
#include <cstring>

#include "qdb/exec/exec_eval.h"
#include "qdb/qdb_error.h"

namespace {

// The rows and columns of the promotion table.
enum TypeClass { CLASS_INTEGER, CLASS_REAL, CLASS_DATE, CLASS_TEXT, CLASS_OTHER };

TypeClass class_of(int type)
{
    switch (type) {
    case QDB_SMALLINT:
    case QDB_INTEGER:
        return CLASS_INTEGER;
    case QDB_FLOAT:
    case QDB_DOUBLE:
        return CLASS_REAL;
    case QDB_DATE:
        return CLASS_DATE;
    case QDB_CHAR:
        return CLASS_TEXT;
    default:
        return CLASS_OTHER;
    }
}

bool null_type(int type) { return type == QDB_NULL || type == QDB_UNSET || type == QDB_NO_TYPE; }

template <typename T> int order_of(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

int compare_dates(const QdbDate *a, const QdbDate *b)
{
    const int left[] = {a->year, a->month, a->day, a->hour, a->minute, a->second};
    const int right[] = {b->year, b->month, b->day, b->hour, b->minute, b->second};
    for (int i = 0; i < 6; i++)
        if (int c = order_of(left[i], right[i]))
            return c;
    return 0;
}

} // namespace

int qdb_truth_and(int a, int b)
{
    if (a == QDB_TRUE && b == QDB_TRUE)
        return QDB_TRUE;
    if (a == QDB_FALSE || b == QDB_FALSE)
        return QDB_FALSE;
    return QDB_UNKNOWN;
}

int qdb_truth_or(int a, int b)
{
    if (a == QDB_TRUE || b == QDB_TRUE)
        return QDB_TRUE;
    if (a == QDB_UNKNOWN || b == QDB_UNKNOWN)
        return QDB_UNKNOWN;
    return QDB_FALSE;
}

int qdb_truth_not(int a)
{
    if (a == QDB_TRUE)
        return QDB_FALSE;
    if (a == QDB_FALSE)
        return QDB_TRUE;
    return QDB_UNKNOWN;
}

int qdb_common_type(int a, int b)
{
    if (null_type(a))
        return b;
    if (null_type(b) || a == b)
        return a;
    static const int table[4][4] = {
        {QDB_INTEGER, QDB_DOUBLE, QDB_NO_TYPE, QDB_DOUBLE},
        {QDB_DOUBLE, QDB_DOUBLE, QDB_NO_TYPE, QDB_DOUBLE},
        {QDB_NO_TYPE, QDB_NO_TYPE, QDB_DATE, QDB_DATE},
        {QDB_DOUBLE, QDB_DOUBLE, QDB_DATE, QDB_CHAR},
    };
    TypeClass ca = class_of(a), cb = class_of(b);
    if (ca == CLASS_OTHER || cb == CLASS_OTHER)
        return QDB_NO_TYPE;
    return table[ca][cb];
}

int qdb_compare(const QdbValue *a, const QdbValue *b)
{
    if (qdb_value_is_null(a) || qdb_value_is_null(b))
        return QDB_UNKNOWN;
    if (a->type != b->type) {
        qdb_set_error(QDB_ETYPE);
        return QDB_UNKNOWN;
    }
    switch (a->type) {
    case QDB_SMALLINT:
    case QDB_INTEGER:
        return order_of(a->integer, b->integer);
    case QDB_FLOAT:
        return order_of(a->single, b->single);
    case QDB_DOUBLE:
        return order_of(a->real, b->real);
    case QDB_DATE:
        return compare_dates(static_cast<const QdbDate *>(a->pointer), static_cast<const QdbDate *>(b->pointer));
    case QDB_CHAR: {
        int c = std::strcmp(a->text ? a->text : "", b->text ? b->text : "");
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    default:
        qdb_set_error(QDB_ETYPE);
        return QDB_UNKNOWN;
    }
}

// Greedy matching that, on a mismatch, goes back only to the last "%" seen and lets it take
// one more character: the earlier "%"s can never do better, so the work stays proportional to
// value length times pattern length however many "%"s the pattern holds.
int qdb_like(const QdbValue *value, const QdbValue *pattern, const QdbValue *escape)
{
    if (!value || !pattern || value->type != QDB_CHAR || pattern->type != QDB_CHAR) {
        qdb_set_error(QDB_ETYPE);
        return 0;
    }
    if (escape && !qdb_value_is_null(escape) && escape->type != QDB_CHAR) {
        qdb_set_error(QDB_ETYPE);
        return 0;
    }
    const unsigned char *v = reinterpret_cast<const unsigned char *>(value->text ? value->text : "");
    const unsigned char *p = reinterpret_cast<const unsigned char *>(pattern->text ? pattern->text : "");
    int escape_char = escape && escape->type == QDB_CHAR && escape->text ? static_cast<unsigned char>(escape->text[0]) : 0;

    const unsigned char *star_p = nullptr; // the pattern just after the last "%"
    const unsigned char *star_v = nullptr; // where that "%"'s run ends now
    for (;;) {
        bool escaped = escape_char && *p == escape_char;
        if (*p == '%' && !escaped) {
            while (*p == '%' && *p != escape_char)
                p++;
            if (!*p)
                return 1; // a trailing "%" takes the rest at once
            star_p = p;
            star_v = v;
            continue;
        }
        if (!*v) {
            if (!*p)
                return 1;
            return 0; // pattern left over, only "%" could still match none and it is not next
        }
        bool matched = false;
        const unsigned char *next = p;
        if (*p) {
            if (escaped) {
                // The character after the escape matches only itself; an escape at the very end
                // stands for itself.
                unsigned char literal = p[1] ? p[1] : p[0];
                matched = *v == literal;
                next = p[1] ? p + 2 : p + 1;
            } else if (*p == '_') {
                matched = true;
                next = p + 1;
            } else {
                matched = *v == *p;
                next = p + 1;
            }
        }
        if (matched) {
            p = next;
            v++;
            continue;
        }
        if (!star_p)
            return 0;
        p = star_p;
        v = ++star_v;
    }
}
