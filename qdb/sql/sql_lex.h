// The SQL lexer: turns the text of one statement into the tokens of the SQL grammar.
//
// A longest-match scanner over a NUL-terminated text. The text's end reads as one newline
// and then end of input, so that a comment or a number at the very end is still closed.
// Identifiers, bind names and string contents are copied into memory taken through the
// lexer's allocation callback (the statement's pool when parsing), so they live as long as
// the statement; when that memory cannot be had the lexer answers QDB_TK_NO_MEMORY. Bad input
// never fails here: it becomes QDB_TK_INVALID, or end of input for an over-long token, and the
// parser refuses the statement.
#pragma once

#include <cstddef>
#include <cstdint>

// Token kinds. The single-character tokens ; , ( ) . * + - / < = > are their own character.
enum QdbTokenKind : int {
    QDB_TK_END = 0,
    QDB_TK_NE = 256, // <>
    QDB_TK_LE,       // <=
    QDB_TK_GE,       // >=
    QDB_TK_NOT_BETWEEN,
    QDB_TK_NOT_LIKE,
    QDB_TK_NOT_IN,
    QDB_TK_COUNT_STAR,
    QDB_TK_IDENTIFIER,
    QDB_TK_BIND,
    QDB_TK_INTEGER,
    QDB_TK_REAL,
    QDB_TK_STRING,
    QDB_TK_INVALID,
    QDB_TK_NO_MEMORY,

    // Keywords; synonyms ("char"/"character", "dec"/"decimal", "int"/"integer") share a kind.
    QDB_KW_ALL = 300, QDB_KW_AND, QDB_KW_ANY, QDB_KW_AS, QDB_KW_ASC, QDB_KW_AUTHORIZATION,
    QDB_KW_AVG, QDB_KW_BEGIN, QDB_KW_BETWEEN, QDB_KW_BY, QDB_KW_CHAR, QDB_KW_CHECK,
    QDB_KW_CLOSE, QDB_KW_COBOL, QDB_KW_COMMIT, QDB_KW_CONTINUE, QDB_KW_COUNT, QDB_KW_CREATE,
    QDB_KW_CURRENT, QDB_KW_CURSOR, QDB_KW_DATABASE, QDB_KW_DATETIME, QDB_KW_DEC,
    QDB_KW_DECLARE, QDB_KW_DEFAULT, QDB_KW_DELETE, QDB_KW_DESC, QDB_KW_DISTINCT,
    QDB_KW_DOUBLE, QDB_KW_DROP, QDB_KW_END, QDB_KW_ESCAPE, QDB_KW_EXEC, QDB_KW_EXISTS,
    QDB_KW_FETCH, QDB_KW_FLOAT, QDB_KW_FOR, QDB_KW_FOREIGN, QDB_KW_FORTRAN, QDB_KW_FOUND,
    QDB_KW_FROM, QDB_KW_GO, QDB_KW_GOTO, QDB_KW_GRANT, QDB_KW_GROUP, QDB_KW_HAVING, QDB_KW_IN,
    QDB_KW_INDICATOR, QDB_KW_INSERT, QDB_KW_INT, QDB_KW_INTO, QDB_KW_IS, QDB_KW_KEY,
    QDB_KW_LANGUAGE, QDB_KW_LIKE, QDB_KW_LONG, QDB_KW_MAX, QDB_KW_MIN, QDB_KW_MODULE,
    QDB_KW_NOT, QDB_KW_NULL, QDB_KW_NUMERIC, QDB_KW_OF, QDB_KW_ON, QDB_KW_OPEN, QDB_KW_OPTION,
    QDB_KW_OR, QDB_KW_ORDER, QDB_KW_PASCAL, QDB_KW_PLI, QDB_KW_PRECISION, QDB_KW_PRIMARY,
    QDB_KW_PRIVILEGES, QDB_KW_PROCEDURE, QDB_KW_PUBLIC, QDB_KW_REAL, QDB_KW_REFERENCES,
    QDB_KW_ROLLBACK, QDB_KW_SCHEMA, QDB_KW_SECTION, QDB_KW_SELECT, QDB_KW_SET, QDB_KW_SMALLINT,
    QDB_KW_SOME, QDB_KW_SQL, QDB_KW_SQLCODE, QDB_KW_SQLERROR, QDB_KW_SUM, QDB_KW_TABLE,
    QDB_KW_TO, QDB_KW_UNION, QDB_KW_UNIQUE, QDB_KW_UPDATE, QDB_KW_USER, QDB_KW_VALUES,
    QDB_KW_VIEW, QDB_KW_WHENEVER, QDB_KW_WHERE, QDB_KW_WITH, QDB_KW_WORK,
};

// Longest text a token other than a string may have; a longer one ends the input.
constexpr int QDB_TOKEN_MAX = 80;

struct QdbToken {
    int kind;
    int32_t integer;  // QDB_TK_INTEGER
    double real;      // QDB_TK_REAL
    char *text;       // identifier (lower case), bind name (as written), string content
    size_t length;    // characters of text
    size_t offset;    // where the token starts in the statement text
};

// Memory for token texts; returns null when none can be had.
typedef void *(*QdbLexAlloc)(void *context, size_t size);

struct QdbLexer {
    const char *text;
    size_t length;
    size_t pos;
    bool ended;  // an over-long token ended the input
    QdbLexAlloc alloc;
    void *alloc_context;
};

void qdb_lex_start(QdbLexer *lexer, const char *text, QdbLexAlloc alloc, void *alloc_context);

// The next token into *token; returns its kind (QDB_TK_END at the end of input).
int qdb_lex(QdbLexer *lexer, QdbToken *token);

// The keyword kind of a word (any case, length characters), or 0 when it is no keyword.
int qdb_keyword_kind(const char *word, size_t length);

// The number of words of the keyword table (synonyms counted apart).
int qdb_keyword_count();
