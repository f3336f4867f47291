// The SQL parser's entry: reads the whole text into a token buffer in the statement's pool
// (marking each "(" with its ")" and whether its own level holds a condition), then parses one
// statement by recursive descent and requires the end of input after it. Refused forms (views,
// positioned DELETE and UPDATE) are read in full before they are refused, so that the checks of
// what they contain come first as they would for any statement. A failed parse gives back the
// statement's whole pool.
#include "qdb/sql/sql_parse.h"

#include <cstring>

#include "qdb/qdb_error.h"
#include "qdb/sql/sql_parser.h"

namespace {

// Turns statement text into a statement record by moving one position, p->pos, through a token
// buffer that is complete before parsing starts. The routine for each statement form reads its
// clauses in text order and returns the address of the record's kind, or null to refuse. Most
// refusals set no error themselves; qdb_parse supplies the general syntax error when none is set.
// Records and names live in the statement's pool, which must be the current pool throughout. This
// constant stands in for tokens past the end of the buffer.
const QdbToken end_token = {};

// The context is unused because qdb_parse has already made the statement's pool the current one.
void *lex_alloc(void *, size_t size)
{
    return qdb_alloc(size);
}

// Decides which tokens make mark_brackets flag the enclosing bracket. SELECT counts as well, so
// the bracket around a subquery is flagged too.
bool is_condition_token(int kind)
{
    switch (kind) {
    case '=': case '<': case '>': case QDB_TK_NE: case QDB_TK_LE: case QDB_TK_GE:
    case QDB_KW_BETWEEN: case QDB_TK_NOT_BETWEEN: case QDB_KW_LIKE: case QDB_TK_NOT_LIKE:
    case QDB_KW_IS: case QDB_KW_IN: case QDB_TK_NOT_IN: case QDB_KW_EXISTS:
    case QDB_KW_AND: case QDB_KW_OR: case QDB_KW_NOT: case QDB_KW_SELECT:
        return true;
    default:
        return false;
    }
}

// Reads every token up to the end of input or the first that cannot be read on.
bool read_tokens(SqlParser *p, const char *text)
{
    QdbLexer lexer;
    qdb_lex_start(&lexer, text, lex_alloc, nullptr);
    int capacity = 0;
    for (;;) {
        QdbToken token;
        int kind = qdb_lex(&lexer, &token);
        if (kind == QDB_TK_NO_MEMORY)
            return false; // error 1 is set
        // The end is not stored; sql_token answers with end_token for positions past the last
        // token.
        if (kind == QDB_TK_END)
            return true;
        if (p->count == capacity) {
            // Capacity goes 100, 200, 400, so 250 tokens end up in a buffer of 400. Moving the
            // buffer is possible here because pointers into it are handed out only after reading
            // has finished.
            int grown = capacity ? capacity * 2 : 100;
            SqlToken *tokens = static_cast<SqlToken *>(qdb_alloc(sizeof(SqlToken) * static_cast<size_t>(grown)));
            if (!tokens)
                return false;
            if (p->count)
                std::memcpy(tokens, p->tokens, sizeof(SqlToken) * static_cast<size_t>(p->count));
            qdb_free(p->tokens);
            p->tokens = tokens;
            capacity = grown;
        }
        // A match of -1 means no closing bracket has been found; mark_brackets fills in both marks
        // later.
        p->tokens[p->count++] = SqlToken{token, -1, false};
        // The invalid token stays in the buffer, so "drop table t ?" stops at position 3 of 4
        // tokens and is refused for having text left over.
        if (kind == QDB_TK_INVALID)
            return true; // the statement cannot be accepted past it
    }
}

// Pairs the brackets and marks those whose own level holds a condition.
bool mark_brackets(SqlParser *p)
{
    // The stack cannot grow deeper than the number of tokens; the extra entry keeps the size above
    // zero for an empty text.
    int *open = static_cast<int *>(qdb_alloc(sizeof(int) * static_cast<size_t>(p->count + 1)));
    if (!open)
        return false;
    int depth = 0;
    // In "(a = (b + c))" bracket 0 pairs with 8 and bracket 3 with 7, and only bracket 0 is
    // flagged, since "=" belongs to the innermost bracket open at that point. An unpaired ")" is
    // passed over here and left for the parser to refuse.
    for (int i = 0; i < p->count; i++) {
        int kind = p->tokens[i].token.kind;
        if (kind == '(') {
            open[depth++] = i;
        } else if (kind == ')') {
            if (depth > 0)
                p->tokens[open[--depth]].match = i;
        } else if (depth > 0 && is_condition_token(kind)) {
            p->tokens[open[depth - 1]].has_condition = true;
        }
    }
    qdb_free(open);
    return true;
}

// The name may be an identifier, which the lexer folded to lower case, or a quoted string, which
// keeps its case.
int *database_statement(SqlParser *p, int kind)
{
    const QdbToken *token = sql_token(p);
    if (token->kind != QDB_TK_IDENTIFIER && token->kind != QDB_TK_STRING)
        return nullptr;
    p->pos++;
    QdbDatabaseStmt *statement = qdb_make<QdbDatabaseStmt>(p->statement);
    if (!statement)
        return nullptr;
    statement->kind = kind;
    statement->name = token->text; // in the statement's pool already
    return &statement->kind;
}

int *drop_table(SqlParser *p)
{
    const char *name = sql_identifier(p);
    QdbDropTableStmt *statement = name ? qdb_make<QdbDropTableStmt>(p->statement) : nullptr;
    if (!statement)
        return nullptr;
    statement->kind = QDB_STMT_DROP_TABLE;
    qdb_copy_name(statement->table, name);
    return &statement->kind;
}

// "create view" name [ "(" columns ")" ] "as" query-block: read, then refused.
int *create_view(SqlParser *p)
{
    if (!sql_identifier(p))
        return nullptr;
    if (sql_accept(p, '(')) {
        do {
            if (!sql_identifier(p))
                return nullptr;
        } while (sql_accept(p, ','));
        if (!sql_expect(p, ')'))
            return nullptr;
    }
    if (sql_expect(p, QDB_KW_AS))
        sql_query_spec(p);
    // The result is null even for a well-formed view. An error set while reading the query stays
    // in place and is reported instead of the general one.
    return nullptr;
}

// The target of DELETE and UPDATE ranges in the statement scope.
bool target_table(SqlParser *p, char *name)
{
    const char *table = sql_identifier(p);
    if (!table)
        return false;
    qdb_copy_name(name, table);
    // Needs the scope that qdb_parse opened before calling statement().
    return qdb_make_range_var(p->statement, table, nullptr) != nullptr;
}

// WHERE of DELETE and UPDATE: a condition, or "current of" cursor, which is read and refused.
bool target_where(SqlParser *p, QdbExpr **where)
{
    *where = nullptr;
    // No WHERE is a success with a null condition, so callers must test the returned bool and not
    // the pointer.
    if (!sql_accept(p, QDB_KW_WHERE))
        return true;
    if (sql_accept(p, QDB_KW_CURRENT)) {
        if (sql_expect(p, QDB_KW_OF))
            sql_identifier(p);
        return false;
    }
    *where = sql_search_condition(p);
    return *where != nullptr;
}

// The table changed by DELETE or UPDATE may not be read by a query of the same statement.
bool target_not_queried(const QdbStatement *st, const char *table)
{
    // Runs after WHERE and the assignments are parsed, because only then are the scopes of their
    // subqueries in the list. For "delete from t where a in (select b from t)" the second scope
    // names t and the statement is refused.
    for (QdbScope *scope = st->scopes.first; scope; scope = scope->next) {
        if (scope == st->scopes.first)
            continue; // the statement's own scope holds the target
        for (QdbRangeVar *range = scope->ranges.first; range; range = range->next)
            if (qdb_compare_nocase(range->table->name, table) == 0) {
                qdb_set_context(table);
                qdb_set_error(QDB_ETARGETINFROM);
                return false;
            }
    }
    return true;
}

int *delete_statement(SqlParser *p)
{
    QdbDeleteStmt *statement = qdb_make<QdbDeleteStmt>(p->statement);
    // The tests run left to right and so follow the text: FROM, the target, then WHERE. The target
    // must be in scope before the condition is read.
    if (!statement || !sql_expect(p, QDB_KW_FROM) || !target_table(p, statement->table)
        || !target_where(p, &statement->where) || !target_not_queried(p->statement, statement->table))
        return nullptr;
    statement->kind = QDB_STMT_DELETE;
    statement->scope = p->statement->current_scope;
    return &statement->kind;
}

// An inserted value is NULL or a single atom, while UPDATE accepts a whole scalar expression.
QdbExpr *insert_value(SqlParser *p)
{
    if (sql_accept(p, QDB_KW_NULL))
        return qdb_make_null(p->statement);
    return sql_atom(p);
}

int *insert_statement(SqlParser *p)
{
    QdbStatement *st = p->statement;
    QdbInsertStmt *statement = qdb_make<QdbInsertStmt>(st);
    if (!statement || !sql_expect(p, QDB_KW_INTO) || !target_table(p, statement->table))
        return nullptr;
    statement->kind = QDB_STMT_INSERT;
    statement->scope = st->current_scope;
    // A bracket after the table name always opens a column list, so a query in brackets cannot
    // stand here: SELECT is a keyword and fails as an identifier.
    if (sql_accept(p, '(')) {
        QdbList<QdbName> names{};
        do {
            const char *name = sql_identifier(p);
            if (!name || !qdb_list_append(&names, qdb_make_name(st, name)))
                return nullptr;
        } while (sql_accept(p, ','));
        if (!sql_expect(p, ')'))
            return nullptr;
        statement->columns = qdb_make<QdbColumns>(st);
        // The names are gathered in a list first because the array needs its final count.
        if (!statement->columns || !qdb_columns_make(statement->columns, names.count))
            return nullptr;
        int i = 0;
        for (QdbName *name = names.first; name; name = name->next)
            qdb_copy_name(statement->columns->columns[i++].name, name->name);
    }
    if (sql_accept(p, QDB_KW_VALUES)) {
        statement->values = qdb_make<QdbList<QdbExpr>>(st);
        if (!statement->values || !sql_expect(p, '('))
            return nullptr;
        do {
            if (!qdb_list_append(statement->values, insert_value(p)))
                return nullptr;
        } while (sql_accept(p, ','));
        if (!sql_expect(p, ')'))
            return nullptr;
        // With columns (a, b) and values (1) the counts are 2 and 1, which is an error. Without a
        // column list, or with a query as the source, no count is compared here.
        if (statement->columns && statement->columns->count != statement->values->count) {
            qdb_set_context(statement->table);
            qdb_set_error(QDB_EVALUECOUNT);
            return nullptr;
        }
    } else if (!(statement->query = sql_query_spec(p))) {
        return nullptr;
    }
    return &statement->kind;
}

int *update_statement(SqlParser *p)
{
    QdbStatement *st = p->statement;
    QdbUpdateStmt *statement = qdb_make<QdbUpdateStmt>(st);
    if (!statement || !target_table(p, statement->table) || !sql_expect(p, QDB_KW_SET))
        return nullptr;
    // Collected as a list until the number of assignments is known; the loop guarantees at least
    // one.
    QdbList<QdbAssignment> assignments{};
    do {
        const char *name = sql_identifier(p);
        if (!name || !sql_expect(p, '='))
            return nullptr;
        QdbExpr *value = sql_accept(p, QDB_KW_NULL) ? qdb_make_null(st) : sql_scalar(p);
        if (!value || !qdb_list_append(&assignments, qdb_make_assignment(st, name, value)))
            return nullptr;
    } while (sql_accept(p, ','));
    if (!target_where(p, &statement->where) || !target_not_queried(st, statement->table))
        return nullptr;
    int count = assignments.count;
    statement->exprs = static_cast<QdbExpr **>(qdb_make_record(sizeof(QdbExpr *) * static_cast<size_t>(count)));
    if (!statement->exprs || !qdb_columns_make(&statement->columns, count))
        return nullptr;
    int i = 0;
    // Column i and expression i belong together: "set a = 1, b = null" puts a and 1 at index 0, b
    // and the null expression at index 1.
    for (QdbAssignment *assignment = assignments.first; assignment; assignment = assignment->next, i++) {
        qdb_copy_name(statement->columns.columns[i].name, assignment->name);
        statement->exprs[i] = assignment->expr;
    }
    statement->kind = QDB_STMT_UPDATE;
    statement->scope = st->current_scope;
    return &statement->kind;
}

int *statement(SqlParser *p)
{
    int kind = sql_kind(p);
    int next = sql_kind(p, 1);
    switch (kind) {
    case QDB_KW_CREATE:
        // Skips both words before the second is checked. For a lone "create" the position passes
        // the end, but next is then the end kind and the result is null.
        p->pos += 2;
        return next == QDB_KW_DATABASE ? database_statement(p, QDB_STMT_CREATE_DATABASE)
             : next == QDB_KW_TABLE    ? sql_create_table(p)
             : next == QDB_KW_VIEW     ? create_view(p)
                                       : nullptr;
    case QDB_KW_DROP:
        p->pos += 2;
        if (next == QDB_KW_VIEW)
            sql_identifier(p); // read, then refused
        return next == QDB_KW_DATABASE ? database_statement(p, QDB_STMT_DROP_DATABASE)
             : next == QDB_KW_TABLE    ? drop_table(p)
                                       : nullptr;
    case QDB_KW_DELETE:
        p->pos++;
        return delete_statement(p);
    case QDB_KW_INSERT:
        p->pos++;
        return insert_statement(p);
    case QDB_KW_UPDATE:
        p->pos++;
        return update_statement(p);
    case QDB_KW_SELECT:
    case '(':
        return sql_query_statement(p);
    default:
        return nullptr;
    }
}

// Only drops the pointers and frees nothing. It clears an earlier result before parsing and, after
// a failure, pointers into the pool just freed.
void forget_parse(QdbStatement *st)
{
    st->binds = {};
    st->tables = {};
    st->scopes = {};
    st->current_scope = nullptr;
    st->parsed = nullptr;
}

} // namespace

int sql_kind(const SqlParser *p, int ahead)
{
    return sql_token(p, ahead)->kind;
}

// Looking past the last token yields kind QDB_TK_END, so callers need no bounds check of their
// own.
const QdbToken *sql_token(const SqlParser *p, int ahead)
{
    int at = p->pos + ahead;
    return at < p->count ? &p->tokens[at].token : &end_token;
}

// The position moves only on a match, so a caller can try one kind after another.
bool sql_accept(SqlParser *p, int kind)
{
    if (sql_kind(p) != kind)
        return false;
    p->pos++;
    return true;
}

// Behaves exactly like sql_accept and sets no error; the name marks places where a missing token
// ends the parse.
bool sql_expect(SqlParser *p, int kind)
{
    return sql_accept(p, kind);
}

// Reserved words have kinds of their own and are therefore refused as names.
const char *sql_identifier(SqlParser *p)
{
    const QdbToken *token = sql_token(p);
    if (token->kind != QDB_TK_IDENTIFIER)
        return nullptr;
    p->pos++;
    return token->text;
}

// Counts nesting for as long as the object lives. The depth is raised even when the limit is
// exceeded, because the destructor lowers it in either case; the caller must test ok before going
// deeper.
SqlNest::SqlNest(SqlParser *parser) : p(parser), ok(++parser->depth <= QDB_PARSE_DEPTH_MAX)
{
    if (!ok)
        qdb_set_error(QDB_ESYNTAX);
}

SqlNest::~SqlNest()
{
    p->depth--;
}

int qdb_parse(QdbStatement *st, const char *text)
{
    // Pushes only if the pool is not current yet, so that the pop at the end matches a push made
    // here.
    bool pushed = qdb_current_pool() != &st->pool;
    if (pushed)
        qdb_pool_push(&st->pool);
    // Must come before parsing, since success below also depends on no error being set.
    qdb_clear_error();
    forget_parse(st);

    SqlParser parser{};
    parser.statement = st;
    int *parsed = nullptr;
    // The order matters: brackets can be paired only once all tokens are read, and statement()
    // needs an open scope.
    if (read_tokens(&parser, text) && mark_brackets(&parser) && qdb_scope_open(st)) {
        parsed = statement(&parser);
        if (parsed && parser.pos < parser.count)
            parsed = nullptr; // more text after a whole statement
    }
    // A record alone is not enough, as a step may have set an error and still returned one. The
    // token buffer can go now because names are separate allocations.
    if (parsed && !qdb_error()) {
        qdb_free(parser.tokens);
        st->parsed = parsed;
    } else {
        // Keeps a more specific error, such as QDB_EVALUECOUNT, if one was set.
        if (!qdb_error())
            qdb_set_error(QDB_ESYNTAX);
        qdb_free_pool(&st->pool);
        forget_parse(st);
    }
    if (pushed)
        qdb_pool_pop();
    return st->parsed ? 0 : 1;
}
