// The SQL parser: reads one statement's text into the statement's parse tree.
#pragma once

#include <string>

#include "qdb/sql/sql_records.h"

// Nesting deeper than this (parentheses, NOT, signs, subqueries) is refused as a syntax error,
// so that no text can exhaust the stack.
constexpr int QDB_PARSE_DEPTH_MAX = 200;

// Parses the text into the statement, allocating from the statement's pool (made current for
// the call when it is not). Answers 0 when the text was accepted, 1 otherwise with the error
// word set (10 for a text that does not parse, or the error of the check that refused it).
// A failed parse frees the statement's whole pool and leaves it holding no parsed statement.
int qdb_parse(QdbStatement *statement, const char *text);

// The statement's parse tree as text, one form per record, for tests and traces.
std::string qdb_sql_tree_text(const QdbStatement *statement);
