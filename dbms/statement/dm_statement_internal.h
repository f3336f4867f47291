// dbms/statement/ owns the DBMS statement language: the keyword and word tables and the word
// reader, the statement path with its prefix (WITH ENGINE, WITH CONNECTION, WITH CURSOR), the
// dispatcher that checks keyword support and hands each keyword to its handler, and the
// handlers of a few lines (transactions, AUTOCOMMIT, the DBI4 companion, USE, EXEC, NEXT,
// CANCEL, FLUSH, BROWSE, UPDATE, SET_BUFFER, BUFFER_DEFAULT, DECLARE CURSOR and TRANSACTION,
// EXECUTE, PRINT).
#pragma once

#include <cstddef>
#include <string_view>

#include "vnt/dm.h"

// Keyword codes
enum DmKeyword {
    KW_LOGOFF = 1, KW_LOGON = 2, KW_ONERROR = 3, KW_RETVAR = 4, KW_RETURN = 5, KW_ERROR = 7,
    KW_ERROR_CONTINUE = 8, KW_WARN = 9, KW_AUTOCOMMIT = 10, KW_BEGIN = 11, KW_COMMIT = 12,
    KW_SAVE = 13, KW_ROLLBACK = 14, KW_PREPARE_COMMIT = 15, KW_COLUMN_NAMES = 16, KW_ALIAS = 17,
    KW_SELECT_ALIASES = 18, KW_FORMAT = 19, KW_COUNT = 20, KW_START = 21, KW_SUPREPS = 22,
    KW_UNIQUE = 23, KW_OCCUR = 24, KW_CATQUERY = 25, KW_REDIRECT = 26, KW_PRINT = 27,
    KW_DECLARE = 28, KW_EXECUTE = 29, KW_CLOSE = 30, KW_CONTINUE = 31, KW_BINARY = 32,
    KW_NEXT = 33, KW_CANCEL = 34, KW_SET = 35, KW_SET_BUFFER = 36, KW_TYPE = 37,
    KW_CONNECT = 38, KW_PROC = 39, KW_USE = 40, KW_EXEC = 41, KW_BROWSE = 42, KW_UPDATE = 43,
    KW_CREATE_PROC = 44, KW_CREATE_TRIGGER = 45, KW_DROP_PROC = 46, KW_DROP_TRIGGER = 47,
    KW_DECLARE_CONNECTION = 48, KW_DECLARE_CURSOR = 49, KW_DECLARE_TRANSACTION = 50,
    KW_CLOSE_CONNECTION = 51, KW_CLOSE_CURSOR = 52, KW_CLOSE_TRANSACTION = 53,
    KW_CONTINUE_UP = 54, KW_CONTINUE_DOWN = 55, KW_CONTINUE_TOP = 56, KW_CONTINUE_BOTTOM = 57,
    KW_STORE = 58, KW_TRANSACTION = 59, KW_CLOSE_ALL_CONNECTIONS = 60, KW_FLUSH = 61,
    KW_SERIAL = 62, KW_CONTINUE_BOT = 63, KW_ONENTRY = 64, KW_ONEXIT = 65,
    KW_CHECKPT_INTERVAL = 66, KW_DISCONNECT = 67, KW_LOCKLEVEL = 68, KW_LOCKTIMEOUT = 69,
    KW_SAVEPOINT = 70, KW_CLOSE_ALL_TRANSACTIONS = 71, KW_SET_NULL = 76, KW_DESCRIBE = 77,
    KW_SQL = 78, KW_BUFFER_DEFAULT = 79, KW_QUERY = 80, KW_RUN = 81
};

// The keyword table, sorted by name, and its entry count.
const DmOptionName *dm_keyword_table(int *count);
// The keyword's name, null for an unknown code (kinds of DECLARE and CLOSE included).
const char *dm_keyword_name(int code);

// Small word tables
extern const DmOptionName kDmOnOff[2];
extern const DmOptionName kDmKindCursor[1];
extern const DmOptionName kDmKindConnection[1];
extern const DmOptionName kDmKindTransaction[1];
extern const DmOptionName kDmFor[1];
extern const DmOptionName kDmUsing[1];
extern const DmOptionName kDmSchema[1];
extern const DmOptionName kDmPrefixWords[3];

// Skips white space.
const char *dm_skip_white(const char *p);
// Reads a plain name of at most 31 characters (a word up to white space); false when empty.
bool dm_read_word(const char **cursor, char out[32]);
// Reads the number at the start of text (a sign, then decimal digits) as an int: false when no
// digit comes or the number lies outside an int. Counts, lengths and rows in a statement are
// outside input, read with this and never with atoi, whose overflow is undefined. *used: the
// characters read, so that a caller can ask for the whole text.
bool dm_read_int(std::string_view text, int *out, std::size_t *used = nullptr);
// The same, the whole text being the number.
bool dm_read_whole_int(std::string_view text, int *out);

// Handlers of this folder (rest: the statement after the keyword and its words)
int dm_transaction_statement(int code, const char *rest);
int dm_declare_transaction(const char *name, const char *rest);
int dm_autocommit_statement(const char *rest);
int dm_companion_statement(int code, const char *rest, const char *whole);
int dm_use_statement(const char *rest);
int dm_exec_statement(const char *rest);
int dm_next_statement(const char *rest);
int dm_cancel_flush_statement(int code, const char *rest);
int dm_browse_update_statement(int code, const char *rest);
int dm_set_buffer_statement(const char *rest);
int dm_buffer_default_statement(const char *rest);
int dm_declare_cursor_statement(const char *name, const char *rest);
int dm_execute_statement(const char *rest);
int dm_print_statement(const char *rest);
// CLOSE CONNECTION [name].
int dm_close_connection_statement(const char *rest);
// Overwrites the PASSWORD value of a DECLARE CONNECTION's options with "*" in the statement
// text kept for handlers, traces and messages; offset: where the options start in that text.
void dm_conn_mask_password(const char *options, int offset);
// CLOSE CURSOR [name], and the release of a cursor: request 30 first when the engine holds a
// statement for it.
int dm_close_cursor(const char *name);
int dm_close_cursor_statement(const char *rest);
void dm_free_cursor_held(DmCursor *cursor);
