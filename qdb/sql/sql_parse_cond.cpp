// Search conditions and scalar expressions. OR binds loosest, then AND, then NOT; "*" and "/"
// bind tighter than "+" and "-", and a sign binds to what follows it. A "(" where a condition
// may start is a bracketed condition when its own level holds a condition word or comparison,
// else the start of a bracketed scalar expression (the token buffer marks which).
#include <cstring>

#include "qdb/sql/sql_parser.h"

namespace {

// Builds condition and expression nodes by recursive descent: each level reads its operands
// through the next tighter level and folds operators into a tree that grows to the left.
// Conditions go down from sql_search_condition to predicate, which reads its operands with
// sql_scalar, term, unary and primary. All of them share p->pos, which only moves forward here, so
// a choice between two forms is made by looking ahead before a token is consumed. A null node
// means refusal, and callers pass it up without reading further.
int comparison_op(int kind)
{
    switch (kind) {
    case '=': return QDB_OP_EQ;
    case QDB_TK_NE: return QDB_OP_NE;
    case '>': return QDB_OP_GT;
    case '<': return QDB_OP_LT;
    case QDB_TK_LE: return QDB_OP_LE;
    case QDB_TK_GE: return QDB_OP_GE;
    default: return 0;
    }
}

// Answers 0 for a kind that is no aggregate word, which primary takes as the end of its choices.
// The count-star token has a kind of its own and is handled in primary.
int aggregate_code(int kind)
{
    switch (kind) {
    case QDB_KW_AVG: return QDB_AGG_AVG;
    case QDB_KW_MAX: return QDB_AGG_MAX;
    case QDB_KW_MIN: return QDB_AGG_MIN;
    case QDB_KW_SUM: return QDB_AGG_SUM;
    case QDB_KW_COUNT: return QDB_AGG_COUNT;
    default: return 0;
    }
}

// A "(" that opens a bracketed condition rather than a bracketed expression: its own level
// holds a condition, or it holds nothing but one more such bracket.
bool opens_condition(const SqlParser *p, int at)
{
    // Each step moves one bracket inward. For "((a = 1))" the outer level holds no condition but
    // the inner one does, so the answer is true; for "((a + b))" the walk reaches "a" and answers
    // false.
    for (int steps = 0; steps <= QDB_PARSE_DEPTH_MAX; steps++) {
        const SqlToken &open = p->tokens[at];
        if (open.has_condition || open.match < 0)
            return true;
        int inner = at + 1;
        // The inner bracket must close just before the outer one, or it is only part of what the
        // outer one holds. In "((a) + (b))" the outer "(" matches index 8 and the inner one index
        // 3, not 7, so this is a scalar.
        if (inner < p->count && p->tokens[inner].token.kind == '(' && p->tokens[inner].match == open.match - 1)
            at = inner;
        else
            return false;
    }
    return true; // nested past the limit: refused while reading it
}

// Passes null through, so predicate can wrap a node that failed to build. The NOT forms have no
// operators of their own: "a not in (1, 2)" becomes NOT around the IN node.
QdbExpr *negated(SqlParser *p, QdbExpr *node)
{
    return node ? qdb_make_operator(p->statement, QDB_OP_NOT, node) : nullptr;
}

QdbExpr *predicate(SqlParser *p);

QdbExpr *condition_primary(SqlParser *p)
{
    if (sql_kind(p) == QDB_KW_EXISTS) {
        p->pos++;
        QdbQuerySpec *query = sql_subquery(p);
        if (!query)
            return nullptr;
        // An operator takes expression nodes as operands, so the query block is wrapped in one
        // before EXISTS can hold it.
        QdbExpr *value = qdb_make_subquery(p->statement, query);
        return value ? qdb_make_operator(p->statement, QDB_OP_EXISTS, value) : nullptr;
    }
    // Decided before the bracket is consumed, because a scalar such as "(a + b) * 2 > 3" must
    // reach predicate with its "(" still unread.
    if (sql_kind(p) == '(' && opens_condition(p, p->pos)) {
        SqlNest nest(p);
        if (!nest.ok)
            return nullptr;
        p->pos++;
        QdbExpr *condition = sql_search_condition(p);
        return condition && sql_expect(p, ')') ? condition : nullptr;
    }
    return predicate(p);
}

// NOT covers a single primary, so "not a = 1 and b = 2" reads as (and (not (= a 1)) (= b 2)).
// Repeated NOTs recurse, and each holds a nesting level until its operand is read.
QdbExpr *condition_not(SqlParser *p)
{
    if (sql_kind(p) != QDB_KW_NOT)
        return condition_primary(p);
    SqlNest nest(p);
    if (!nest.ok)
        return nullptr;
    p->pos++;
    return negated(p, condition_not(p));
}

QdbExpr *condition_and(SqlParser *p)
{
    QdbExpr *left = condition_not(p);
    // Folds to the left: "x and y and z" becomes (and (and x y) z). A failed right side sets left
    // to null, which ends the loop and is the answer.
    while (left && sql_accept(p, QDB_KW_AND)) {
        QdbExpr *right = condition_not(p);
        left = right ? qdb_make_operator(p->statement, QDB_OP_AND, left, right) : nullptr;
    }
    return left;
}

// The subquery or the list of atoms after IN.
QdbExpr *in_operand(SqlParser *p, QdbExpr *left)
{
    // Two tokens are checked because both forms start with "(", and sql_subquery wants to read
    // that bracket itself.
    if (sql_kind(p) == '(' && sql_kind(p, 1) == QDB_KW_SELECT) {
        QdbQuerySpec *query = sql_subquery(p);
        // "a in (select ...)" is stored as "a = any (select ...)", with 0 for the ALL flag, so it
        // shares the node of quantified comparisons.
        return query ? qdb_make_quantified(p->statement, QDB_OP_EQ, 0, left, query) : nullptr;
    }
    if (!sql_expect(p, '('))
        return nullptr;
    QdbExpr *node = qdb_make_in_list(p->statement, left);
    if (!node)
        return nullptr;
    QdbInList *list = static_cast<QdbInList *>(node->body);
    do {
        // List members are atoms, not scalars: "in (1, -2)" is read, while "in (1 + 2)" stops at
        // the "+" and is refused for want of ")".
        if (!qdb_list_append(&list->atoms, sql_atom(p)))
            return nullptr;
    } while (sql_accept(p, ','));
    return sql_expect(p, ')') ? node : nullptr;
}

QdbExpr *predicate(SqlParser *p)
{
    QdbStatement *st = p->statement;
    bool bare_column = false;
    // bare_column tells whether the left side was a column reference and nothing more, which LIKE
    // and IS NULL insist on below.
    QdbExpr *left = sql_scalar(p, &bare_column);
    if (!left)
        return nullptr;
    int kind = sql_kind(p);
    // 0 stands for "no comparison", so the codes in comparison_op must all differ from 0.
    if (int op = comparison_op(kind)) {
        p->pos++;
        int quantifier = sql_kind(p);
        if (quantifier == QDB_KW_ALL || quantifier == QDB_KW_ANY || quantifier == QDB_KW_SOME) {
            p->pos++;
            QdbQuerySpec *query = sql_subquery(p);
            return query ? qdb_make_quantified(st, op, quantifier == QDB_KW_ALL, left, query) : nullptr;
        }
        // A subquery is accepted as a comparison operand on the right side only; sql_scalar has no
        // case for SELECT and would refuse it.
        if (sql_kind(p) == '(' && sql_kind(p, 1) == QDB_KW_SELECT) {
            QdbQuerySpec *query = sql_subquery(p);
            QdbExpr *value = query ? qdb_make_subquery(st, query) : nullptr;
            return value ? qdb_make_operator(st, op, left, value) : nullptr;
        }
        QdbExpr *right = sql_scalar(p);
        return right ? qdb_make_operator(st, op, left, right) : nullptr;
    }
    switch (kind) {
    case QDB_KW_BETWEEN:
    case QDB_TK_NOT_BETWEEN: {
        p->pos++;
        QdbExpr *low = sql_scalar(p);
        // This AND belongs to BETWEEN. sql_scalar stops before it, so in "a between 1 and 2 and b
        // = 3" the first AND is taken here and the second is left for condition_and.
        if (!low || !sql_expect(p, QDB_KW_AND))
            return nullptr;
        QdbExpr *high = sql_scalar(p);
        QdbExpr *node = high ? qdb_make_operator(st, QDB_OP_BETWEEN, left, low, high) : nullptr;
        return kind == QDB_TK_NOT_BETWEEN ? negated(p, node) : node;
    }
    case QDB_KW_LIKE:
    case QDB_TK_NOT_LIKE: {
        if (!bare_column)
            return nullptr;
        p->pos++;
        QdbExpr *pattern = sql_atom(p);
        if (!pattern)
            return nullptr;
        QdbExpr *escape = sql_accept(p, QDB_KW_ESCAPE) ? sql_atom(p) : qdb_make_string(st, "");
        QdbExpr *node = escape ? qdb_make_operator(st, QDB_OP_LIKE, left, pattern, escape) : nullptr;
        return kind == QDB_TK_NOT_LIKE ? negated(p, node) : node;
    }
    case QDB_KW_IS: {
        if (!bare_column)
            return nullptr;
        p->pos++;
        bool is_not = sql_accept(p, QDB_KW_NOT);
        if (!sql_expect(p, QDB_KW_NULL))
            return nullptr;
        QdbExpr *node = qdb_make_operator(st, QDB_OP_IS_NULL, left);
        return is_not ? negated(p, node) : node;
    }
    case QDB_KW_IN:
    case QDB_TK_NOT_IN: {
        p->pos++;
        QdbExpr *node = in_operand(p, left);
        return kind == QDB_TK_NOT_IN ? negated(p, node) : node;
    }
    // A scalar with no comparison or condition word after it is no condition, so "where a" is
    // refused here.
    default:
        return nullptr;
    }
}

// Reads from the "(" on, the aggregate word being consumed already. The nesting level is needed
// because an argument is a full scalar and may hold another aggregate.
QdbExpr *aggregate(SqlParser *p, int code)
{
    SqlNest nest(p);
    if (!nest.ok || !sql_expect(p, '('))
        return nullptr;
    QdbExpr *node;
    // DISTINCT takes a plain column reference only, while the other form takes any scalar: "sum(a
    // + b)" is read and "sum(distinct a + b)" fails at the ")".
    if (sql_accept(p, QDB_KW_DISTINCT)) {
        QdbExpr *column = sql_column_ref(p);
        node = column ? qdb_make_aggregate(p->statement, code, 1, column) : nullptr;
    } else {
        sql_accept(p, QDB_KW_ALL);
        QdbExpr *argument = sql_scalar(p);
        node = argument ? qdb_make_aggregate(p->statement, code, 0, argument) : nullptr;
    }
    return node && sql_expect(p, ')') ? node : nullptr;
}

// Sets *bare_column for an identifier and otherwise leaves it alone, so the caller must start it
// as false.
QdbExpr *primary(SqlParser *p, bool *bare_column)
{
    QdbStatement *st = p->statement;
    const QdbToken *token = sql_token(p);
    switch (token->kind) {
    case QDB_TK_BIND:
        p->pos++;
        return qdb_make_bind(st, token->text);
    case QDB_TK_STRING:
        p->pos++;
        return qdb_make_string(st, token->text);
    case QDB_TK_INTEGER:
        p->pos++;
        return qdb_make_integer(st, token->integer);
    case QDB_TK_REAL:
        p->pos++;
        return qdb_make_real(st, token->real);
    case QDB_TK_IDENTIFIER:
        *bare_column = true;
        return sql_column_ref(p);
    case QDB_TK_COUNT_STAR:
        p->pos++;
        return qdb_make_aggregate(st, QDB_AGG_COUNT_STAR, 0, nullptr);
    case '(': {
        SqlNest nest(p);
        if (!nest.ok)
            return nullptr;
        p->pos++;
        // The flag is not passed on, so a column in brackets does not count as bare: "(a) like
        // 'x'" is refused.
        QdbExpr *inner = sql_scalar(p);
        return inner && sql_expect(p, ')') ? inner : nullptr;
    }
    default:
        if (int code = aggregate_code(token->kind)) {
            p->pos++;
            return aggregate(p, code);
        }
        return nullptr;
    }
}

// Signs recurse and bind tighter than "*": "-a * b" becomes (* (neg a) b), and "- -a" becomes two
// nested nodes, each holding a nesting level while its operand is read.
QdbExpr *unary(SqlParser *p, bool *bare_column)
{
    int kind = sql_kind(p);
    if (kind != '+' && kind != '-')
        return primary(p, bare_column);
    SqlNest nest(p);
    if (!nest.ok)
        return nullptr;
    p->pos++;
    // Kept apart from the caller's flag, since a signed column is an expression and no longer a
    // bare column.
    bool inner_bare = false;
    QdbExpr *operand = unary(p, &inner_bare);
    return operand ? qdb_make_operator(p->statement, kind == '-' ? QDB_OP_MINUS : QDB_OP_PLUS, operand)
                   : nullptr;
}

QdbExpr *term(SqlParser *p, bool *bare_column)
{
    QdbExpr *left = unary(p, bare_column);
    for (;;) {
        // Folds to the left, so "a / b * c" is (* (/ a b) c). The null test comes after a failed
        // operand too, and ends the loop.
        int kind = sql_kind(p);
        if (!left || (kind != '*' && kind != '/'))
            return left;
        p->pos++;
        *bare_column = false;
        bool ignored = false;
        QdbExpr *right = unary(p, &ignored);
        left = right ? qdb_make_operator(p->statement, kind == '*' ? QDB_OP_MULTIPLY : QDB_OP_DIVIDE, left, right)
                     : nullptr;
    }
}

} // namespace

QdbExpr *sql_search_condition(SqlParser *p)
{
    QdbExpr *left = condition_and(p);
    while (left && sql_accept(p, QDB_KW_OR)) {
        QdbExpr *right = condition_and(p);
        left = right ? qdb_make_operator(p->statement, QDB_OP_OR, left, right) : nullptr;
    }
    return left;
}

QdbExpr *sql_scalar(SqlParser *p, bool *bare_column)
{
    bool bare = false;
    QdbExpr *left = term(p, &bare);
    for (;;) {
        int kind = sql_kind(p);
        if (!left || (kind != '+' && kind != '-'))
            break;
        p->pos++;
        // Any "+" or "-" makes the whole an expression, even when the first term was a column. The
        // right term reports into a throwaway flag so that it cannot set this one again.
        bare = false;
        bool ignored = false;
        QdbExpr *right = term(p, &ignored);
        left = right ? qdb_make_operator(p->statement, kind == '+' ? QDB_OP_ADD : QDB_OP_SUBTRACT, left, right)
                     : nullptr;
    }
    if (bare_column)
        *bare_column = bare;
    return left;
}

// Reads one literal or bind, with no operators. A sign is accepted before a number only; before a
// string or a bind the atom is refused.
QdbExpr *sql_atom(SqlParser *p)
{
    QdbStatement *st = p->statement;
    const QdbToken *token = sql_token(p);
    if (token->kind == QDB_TK_BIND || token->kind == QDB_TK_STRING) {
        p->pos++;
        return token->kind == QDB_TK_BIND ? qdb_make_bind(st, token->text) : qdb_make_string(st, token->text);
    }
    // A sign before a number of a value list is part of the literal.
    bool minus = false;
    if (token->kind == '+' || token->kind == '-') {
        minus = token->kind == '-';
        p->pos++;
        token = sql_token(p);
    }
    if (token->kind == QDB_TK_INTEGER) {
        p->pos++;
        // Negation is done unsigned, where wrapping is defined: 5 becomes 4294967291, which
        // converts to -5. Negating the lowest 32-bit integer as a signed value would overflow.
        uint32_t magnitude = static_cast<uint32_t>(token->integer);
        return qdb_make_integer(st, static_cast<int32_t>(minus ? 0u - magnitude : magnitude));
    }
    if (token->kind == QDB_TK_REAL) {
        p->pos++;
        return qdb_make_real(st, minus ? -token->real : token->real);
    }
    return nullptr;
}

QdbExpr *sql_column_ref(SqlParser *p)
{
    const char *first = sql_identifier(p);
    if (!first)
        return nullptr;
    if (!sql_accept(p, '.'))
        return qdb_make_column_ref(p->statement, first, "");
    // With a dot the first name turns out to be the qualifier, so the arguments swap places:
    // "emp.name" gives column "name" with qualifier "emp".
    const char *second = sql_identifier(p);
    return second ? qdb_make_column_ref(p->statement, second, first) : nullptr;
}
