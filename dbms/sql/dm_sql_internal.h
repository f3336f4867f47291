// dbms/sql/ owns the SQL, QUERY and RUN statements and dm_sql (immediate execution or the
// default cursor), and the writing of script values as SQL literals for an engine: strings
// quoted with their quote and escape characters escaped, numbers only when they are strictly
// numbers, dates through the engine's date requests, NULL and the ":=" comparisons. These
// literals are the only way a field's value enters SQL text.
#pragma once

#include <string>

#include "vnt/dm.h"

// SQL, QUERY and RUN (code KW_SQL, KW_QUERY, KW_RUN) with the text after the keyword.
int dm_sql_statement(int code, const char *text);
// In DBI4-compatible mode an engine that connects by itself gets its default connection
// declared before a statement that needs one; 0 or the declaration's failure.
int dm_auto_connect(DmEngine *e);
// Set while dm_sql runs its text through the statement path: the dispatcher then reads the
// whole statement as SQL. Answers and clears it.
bool dm_sql_mode_take();

// A date text as the current engine's SQL literal (request 6) or engine value (request 7),
// read with the date format; 0 or a message number (32779 for a text that is no date).
int dm_date_convert(int request, const char *text, const char *format, std::string *out);

// The literal of a value of the given type for the current engine (quoted, stripped, dated or
// its null literal) into out; 0 or a message number. null_value: the value is NULL.
struct FieldRef;
int dm_format_literal(const char *value, int type, const char *date_format, FieldRef *field,
                      bool null_value, std::string *out);
// A number as a field shows it, its blanks, group separators and currency symbol left out and
// its decimal mark made ".", for the engine; nothing else is taken out.
std::string dm_plain_number(const std::string &text, const unsigned char *amount);
// Whether the text is strictly a number: sign, digits, one decimal point, an exponent.
bool dm_strict_number(const std::string &text);

// The statement-modification step, before a statement is dispatched: given the statement (with
// the length of its prefix) it may put a replacement of the text after the prefix in *out;
// 0, or SM_MALLOC when a replacement cannot be made. It replaces nothing.
int dm_modify_statement(const char *statement, int prefix_length, std::string *out);

// The colon hook's ":+" and ":=" values (hook operation 2).
int dm_colon_value(void *record);
