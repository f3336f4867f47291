// dbms/fetch/ owns what happens to fetched rows: the result-column list and its buffers, the
// rows wanted and the targets they go to, the fetch loop with its limits, the conversion of
// each engine value into its target's text, the CONTINUE family and the continuation store,
// and the suppression of repeated values (dm_unique.h). Each cursor's delivery state (fetch
// counters, the lists the sub-commands build, the TEE or INTO output, the store) is one
// DmDelivery record hung on the cursor, made on first use and freed with the cursor.
#pragma once

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "vnt/dm.h"

struct FieldRef;

// An ALIAS or FORMAT element: by column number (name empty) or by column name.
struct DmAliasEntry {
    int number = 0;
    std::string column;
    std::string target;
};

// A TYPE pair as the engine answered it.
struct DmTypeEntry {
    std::string column;
    int code = 0;
    std::string text;
};

// A DESCRIBE entry supplied by the script.
struct DmDescribeEntry {
    std::string name;
    std::string type;
    int length = 0;
};

// The continuation store: the file, whether this cursor created it (only then is it removed),
// and the scrolling counters.
struct DmStore {
    std::FILE *file = nullptr;
    std::string name;
    bool created = false;
    long pos = 0, end = 0;
    int row = 0, rows = 0, last_fetch_rows = 0, max_row = 0;
};

struct DmDelivery {
    // Fetch counters.
    int start_occ = 0, rows_wanted = 0, rows_per_fetch = 0, rows_total = 0;
    // START and OCCUR (SET keeps its mode in the cursor, where execution reads it).
    int start_row = 1, first_occ = 1, max_rows = INT_MAX;
    std::vector<DmAliasEntry> aliases, formats;
    std::vector<DmTypeEntry> types;
    std::vector<DmDescribeEntry> describe;
    std::vector<std::string> column_names; // by position; empty: skipped
    // TEE (REDIRECT) or CATQUERY output.
    std::FILE *tee_file = nullptr;
    std::string tee_separator;
    bool has_separator = false;
    std::vector<int> tee_widths;
    FieldRef *into = nullptr; // CATQUERY's target variable
    std::string into_text;
    DmStore store;
    bool targets_cleared = false;
};

// A column's field reference; null without one or when its target is a variable.
FieldRef *dm_field_target(const DmColumn *column);
// A column's binary or blob variable target; null otherwise.
const DmVarTarget *dm_var_target(const DmColumn *column);

// The delivery record of a cursor, made when missing (null when memory ran out).
DmDelivery *dm_delivery(DmCursor *cursor);
// Frees the columns, the outputs, the store (its file removed when the cursor made it) and the
// record (the cursor is being freed).
void dm_delivery_free(DmCursor *cursor);
// Prepares a cursor for a new statement: columns freed, counters cleared, store emptied.
void dm_delivery_reset(DmCursor *cursor);
// Frees a column list.
void dm_free_columns(DmColumn *list);

// The column list, the rows wanted and the buffers (mode 1 anew; mode 2 reuse).
int dm_build_column_list(DmCursor *cursor, int mode);
int dm_prepare_fetch(DmCursor *cursor, int mode);
// Delivery: 0, DM_NO_MORE_ROWS or a failure.
int dm_fetch_rows(DmCursor *cursor);
int dm_fetch_block(int rows, DmCursor *cursor);
int dm_put_fetched_rows(DmCursor *cursor, int occurrence, int rows);
int dm_put_column_values(DmColumn *column, int occurrence, int rows);
// After an execution of a statement with a result set: prepare and deliver.
int dm_deliver_result(DmCursor *cursor);

// The limits (process-wide).
int dm_max_rows_per_fetch();
int dm_max_fetches();

// The target name of result column number (from 1): alias by number, by name, else the name.
std::string dm_column_target_name(DmCursor *cursor, const DmColumn *column, int number);
// The FORMAT text of a column, empty when none.
std::string dm_column_format(DmCursor *cursor, const DmColumn *column, int number);

// A row of the columns' buffers formatted as one line (TEE, CATQUERY): each value padded or
// cut to its width, separated by the cursor's separator; at most 1023 characters.
std::string dm_row_line(DmCursor *cursor, int row);
std::string dm_heading_line(DmCursor *cursor, bool rule);

// The continuation store.
int dm_store_statement(const char *rest);
int dm_store_append_row(DmCursor *cursor, int row);
int dm_store_read_row(DmCursor *cursor);
void dm_store_step_back(DmCursor *cursor, int rows);
void dm_store_to_end(DmCursor *cursor);
void dm_store_to_top(DmCursor *cursor);
void dm_store_close(DmCursor *cursor);
void dm_store_empty(DmCursor *cursor);

// CONTINUE, CONTINUE_UP, CONTINUE_DOWN, CONTINUE_TOP, CONTINUE_BOTTOM, CONTINUE_BOT.
int dm_continue(const char *rest, int code);

// Creates a file the script names for reading and writing without replacing one that exists
// (the name comes from statement text); null when it exists or cannot be made. *path (when
// given) receives the name the file was made under.
std::FILE *dm_create_new_file(const char *name, std::string *path = nullptr);
