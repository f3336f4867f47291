// dbms/subcmd/ owns the sub-commands that shape how a cursor's results are delivered and
// described: CATQUERY and REDIRECT (where whole rows go), TYPE, ALIAS and SELECT_ALIASES,
// FORMAT, COLUMN_NAMES, DESCRIBE (the lists a delivery consults), SET, START and OCCUR (how and
// which rows come), CLOSE TRANSACTION and CLOSE_ALL_TRANSACTIONS, and the small word reader
// they share. The lists live in the cursor's delivery record (dbms/fetch/dm_fetch.h).
#pragma once

#include <string>
#include <vector>

#include "dbms/fetch/dm_fetch.h"

struct FieldRef;

// Runs a sub-command or a statement of the fetch room by keyword code; DM_BAD_CMD for a code
// that is neither.
int dm_subcommand(int code, const char *rest);

// In DBI4-compatible mode a new cursor takes the START and OCCUR defaults (0, or SM_MALLOC when
// its delivery record cannot be made); outside it, nothing.
int dm_dbi4_cursor_defaults(DmCursor *cursor);
// Back to the defaults of a fresh process (tests, shut-down).
void dm_dbi4_defaults_forget();

// The alias list in force for a cursor (the process-wide one in DBI4-compatible mode).
const std::vector<DmAliasEntry> &dm_alias_list(DmCursor *cursor);
// Switches a cursor's TEE or CATQUERY output off.
void dm_output_off(DmCursor *cursor);
// Writes the result-column names into the COLUMN_NAMES targets.
void dm_write_column_names(DmCursor *cursor);
// Forgets the process-wide alias list (tests, shut-down).
void dm_subcmd_forget();

// The word reader of the sub-commands.
namespace dm_words {
// Skips blanks (and commas when asked).
const char *skip(const char *p, bool commas = false);
// A quoted text (quote, double quote or back-quote); false when *p is no quote or the text
// is not closed. The cursor moves behind the closing quote.
bool quoted(const char **cursor, std::string *out);
// A run up to a blank or a comma.
std::string word(const char **cursor);
// Whether the next word is kw (any case); the cursor moves behind it when it is.
bool keyword(const char **cursor, const char *kw);
} // namespace dm_words

// A target name resolved as CATQUERY, ERROR and the others resolve it: SM_NONAME for an empty
// or unparsable text, SM_FNUM when nothing stands behind the name.
int dm_target_ref(const std::string &name, FieldRef **out);
