// Inside the SQL parser: the token buffer with its bracket marks, and the grammar functions of
// the statement, query and condition rooms. Grammar functions answer null (or false) when the
// statement is refused; the error word then says why, or stays 0 for a plain syntax error.
#pragma once

#include "qdb/sql/sql_lex.h"
#include "qdb/sql/sql_parse.h"
#include "qdb/sql/sql_records.h"

struct SqlToken {
    QdbToken token;
    int match;          // for "(": the index of its ")", or -1
    bool has_condition; // for "(": a condition word or operator at its own level
};

struct SqlParser {
    QdbStatement *statement;
    SqlToken *tokens;
    int count;
    int pos;
    int depth;
};

// Token access.
int sql_kind(const SqlParser *p, int ahead = 0);
const QdbToken *sql_token(const SqlParser *p, int ahead = 0);
bool sql_accept(SqlParser *p, int kind);
bool sql_expect(SqlParser *p, int kind);
// The text of an identifier that is read, or null.
const char *sql_identifier(SqlParser *p);

// Nesting: enter fails with error 10 past QDB_PARSE_DEPTH_MAX.
struct SqlNest {
    SqlParser *p;
    bool ok;
    explicit SqlNest(SqlParser *parser);
    ~SqlNest();
};

// Conditions and expressions (sql_parse_cond.cpp).
QdbExpr *sql_search_condition(SqlParser *p);
QdbExpr *sql_scalar(SqlParser *p, bool *bare_column = nullptr);
QdbExpr *sql_atom(SqlParser *p);
QdbExpr *sql_column_ref(SqlParser *p);

// Queries (sql_parse_query.cpp).
QdbQuerySpec *sql_query_spec(SqlParser *p);
QdbQuerySpec *sql_subquery(SqlParser *p);
QdbQuery *sql_query_expression(SqlParser *p);
int *sql_query_statement(SqlParser *p);

// CREATE TABLE (sql_parse_table.cpp).
int *sql_create_table(SqlParser *p);
