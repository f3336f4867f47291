// The support routine of the built-in SQL engine, registered as "qdb": each request of the
// database manager answered through the engine's interface (vnt/qdb.h), and the engine's codes
// turned into the engine status. A failed commit or rollback answers -1 without an engine status,
// so the script sees the manager's 53262 (53263) and its text rather than passing as success.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbms/engine/dm_engine_internal.h"
#include "vnt/dm.h"
#include "vnt/dm_qdb.h"
#include "vnt/qdb.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"
#include "qdb/qdb_error.h"

namespace {

// Handed straight back to the manager without passing through report, so a shortage of memory
// leaves the engine status as it was.
constexpr int kNoMemory = 32769;

// What a cursor that prepared a statement keeps.
struct QdbCursorState {
    // Made by prepare and released by free_state, except at DM_REQ_CLOSE_CURSOR, which frees it
    // itself to keep the code.
    QdbStatement *statement;
    // Null until describe_count finds at least one column. fetch_length and bind_target fill its
    // entries, and fetch hands it to qdb_fetch.
    QdbColumnArray *result;
    // Null when the statement has no bind variables. The entries hold pointers to the manager's
    // values, not copies, so those values must stay in place until DM_REQ_EXECUTE has run.
    QdbColumnArray *binds;
};

// Set by initialise. While it is null, dm_qdbsup answers 0 to each request other than DM_REQ_INIT,
// so the functions below may use it unchecked.
DmEngine *engine;
int last_code;
// The engine record's status texts: allocated here, freed by the database manager with it.
constexpr int kTextSize = 256;
// DATABASE names a file: the screens browse for it with "*".
const char *const standard_filters[DM_CONN_STD_OPTIONS] = {nullptr, "", nullptr, nullptr,
                                                           nullptr, nullptr, nullptr, nullptr};
// The engine record keeps this address after initialise returns, so the filters need static
// storage.
const DmOptionFilters option_filters = {standard_filters, nullptr, nullptr, 0};
// Shared by the null binds of all cursors. The indicator field is not const, so bind casts the
// const away; a write through that pointer would be undefined behaviour.
const short null_indicator = -1;

// Keyword codes that initialise switches on; the next list is switched off. No code stands in
// both, so the order of the two loops does not matter. Keep it that way when moving a code across.
const int supported[] = {17, 25, 30, 60, 51, 52, 12, 38, 31, 63, 57, 55, 56, 54, 20, 28, 48, 49,
                         7,  29, 19, 24, 3,  27, 26, 4,  14, 35, 21, 58, 37, 23, 9};
const int unsupported[] = {10, 11, 32, 42, 34, 53, 44, 45, 50, 46, 47, 8,  41, 61,
                           1,  2,  33, 15, 39, 5,  13, 18, 62, 36, 22, 59, 43, 40};

QdbDatabase **handle_cell(DmConnection *conn)
{
    return conn ? static_cast<QdbDatabase **>(conn->engine_handle) : nullptr;
}
// The connection's engine_handle points to a small heap cell that holds the database pointer,
// hence the double step. The answer is null for a null connection and for one that is not open.
QdbDatabase *database_of(DmConnection *conn)
{
    QdbDatabase **cell = handle_cell(conn);
    return cell ? *cell : nullptr;
}
QdbCursorState *state_of(DmCursor *cursor)
{
    return cursor ? static_cast<QdbCursorState *>(cursor->engine_data) : nullptr;
}

// The engine code of the last call into the engine status; -1 for a failure, else 0.
int report(int code)
{
    last_code = code;
    // Code 6 passes through here as well: it is posted as err_code 6 with an empty text, yet the
    // function returns 0. With code 0 the error fields are not touched at all, so an earlier error
    // stays in them.
    if (code != 0) {
        engine->warn_code = 0;
        if (engine->warn_text)
            engine->warn_text[0] = 0;
        // The warning is emptied and posted before the error, so that a warning left by an earlier
        // call does not stand beside the new error.
        dm_post_warning();
        engine->serial = 0;
        engine->err_code = code;
        if (engine->err_text) {
            engine->err_text[0] = 0;
            if (code != 6)
                qdb_error_text(code, engine->err_text, kTextSize);
        }
        dm_post_error();
    }
    // Asked after success and failure alike. A warning fills the warning fields but does not
    // change the return value.
    if (int warning = qdb_warning()) {
        if (engine->warn_text)
            qdb_error_text(warning, engine->warn_text, kTextSize);
        engine->warn_code = warning;
        dm_post_warning();
    }
    return code != 0 && code != 6 ? -1 : 0;
}

void initialise()
{
    engine = dm_current_engine();
    if (!engine)
        return;
    // A buffer that is already there is kept, so a second DM_REQ_INIT does not leak the first. If
    // calloc fails the pointer stays null, which is why report tests both texts before writing to
    // them.
    if (!engine->err_text)
        engine->err_text = static_cast<char *>(std::calloc(1, kTextSize));
    if (!engine->warn_text)
        engine->warn_text = static_cast<char *>(std::calloc(1, kTextSize));
    engine->conn_opt_mask = 2;
    engine->option_filters = const_cast<DmOptionFilters *>(&option_filters);
    engine->caps = DM_CAP_EXEC_IMMEDIATE | DM_CAP_LOGON_WHILE_CONNECTED | DM_CAP_MULTI_CONNECTION;
    engine->name_case = 2;
    engine->max_cursors = 0x7fff;
    engine->escape_char = '\'';
    engine->quote_chars = "'";
    engine->option_flags = 0;
    engine->bind_names_kept = 1;
    engine->max_bind_name = 31;
    engine->model_name = "qdb";
    engine->blob_width = 0;
    for (int code : supported)
        dm_set_keyword_supported(code, 1);
    for (int code : unsupported)
        dm_set_keyword_supported(code, 0);
}

// The database option is looked up along the runtime's file search and opened by the full
// path found; a name the search does not find is opened as given. With QDBDIR set, the name is
// opened under QDBDIR only: the search would find a database of the same name elsewhere (the one
// beside the program, say) and the changes meant for QDBDIR's would be written into it.
// "@SYSTEM" and other "@" names go unchanged.
int connect()
{
    DmConnection *conn = engine->cur_conn;
    if (!conn)
        return report(4);
    const char *option = conn->database ? conn->database : "";
    const char *directory = std::getenv("QDBDIR");
    // An empty QDBDIR counts as unset. An empty name is not searched for either and goes to
    // qdb_open as an empty string.
    bool search = option[0] && option[0] != '@' && !(directory && *directory);
    const char *found = search ? sm_fi_path(option) : nullptr;
    char *name = sm_strdup(found ? found : option);
    if (!name)
        return kNoMemory;
    QdbDatabase *db = nullptr;
    int code = qdb_open(&db, name);
    std::free(name);
    // Another program holding the database is told in those words, not as a refusal.
    bool in_use = code == QDB_EOPEN && qdb_lock_refused();
    // The handle cell is made only once the open has succeeded. If there is no room for it, the
    // database is closed again, because nothing else would hold its pointer.
    if (code == 0) {
        auto **cell = static_cast<QdbDatabase **>(std::calloc(1, sizeof(QdbDatabase *)));
        if (!cell) {
            qdb_close(db);
            return kNoMemory;
        }
        *cell = db;
        conn->engine_handle = cell;
    }
    // report runs in the busy case too, so the engine status carries the engine's code and text;
    // only the value returned to the manager is exchanged for DM_DB_IN_USE.
    int answer = report(code);
    return answer != 0 && in_use ? DM_DB_IN_USE : answer;
}

void free_state(DmCursor *cursor);

int disconnect()
{
    DmConnection *conn = engine->cur_conn;
    // The database manager frees its cursors after the connection goes: their statements and
    // column arrays go here, while the database is still open.
    if (conn) {
        // free_state clears engine_data, so a cursor reached both as the default cursor and
        // through the list is released only once.
        free_state(conn->default_cursor);
        for (DmCursor *cursor = conn->cursors; cursor; cursor = cursor->next)
            free_state(cursor);
    }
    // The database pointer is read from the cell before the cell is freed. Clearing engine_handle
    // afterwards makes database_of answer null for this connection.
    int code = qdb_close(database_of(conn));
    if (conn) {
        std::free(conn->engine_handle);
        conn->engine_handle = nullptr;
    }
    return report(code);
}

// Does nothing for a null cursor or one without state, so it can be called on any path. The code
// of qdb_free_statement is dropped here; a caller that needs it must free the statement first and
// set the pointer to null.
void free_state(DmCursor *cursor)
{
    QdbCursorState *state = state_of(cursor);
    if (!state)
        return;
    if (state->statement)
        qdb_free_statement(state->statement);
    qdb_free_column_array(state->result);
    qdb_free_column_array(state->binds);
    std::free(state);
    cursor->engine_data = nullptr;
}

// Without the DM_BIND_NULL macro the answer is 0. prepare then makes no bind array, and bind
// returns before it reaches its own conditional part.
int bind_count(DmCursor *cursor)
{
#ifdef DM_BIND_NULL
    return cursor->bind_count;
#else
    (void)cursor;
    return 0;
#endif
}

// Prepares the text in req_arg for the cursor. A cursor prepared before keeps its state record:
// the old statement is freed first, and the old bind array is replaced only after the new text has
// been accepted.
int prepare(DmCursor *cursor)
{
    if (!cursor)
        return report(4);
    QdbCursorState *state = state_of(cursor);
    if (!state) {
        state = static_cast<QdbCursorState *>(std::calloc(1, sizeof(QdbCursorState)));
        if (!state)
            return kNoMemory;
        cursor->engine_data = state;
    }
    if (state->statement) {
        last_code = qdb_free_statement(state->statement);
        state->statement = nullptr;
    }
    char name[QDB_NAME_SIZE];
    // A cursor without a name borrows that of its connection, cut to 31 characters after an "@":
    // connection "main" gives "@main", and a connection without a name gives just "@".
    if (cursor->name[0]) {
        std::snprintf(name, sizeof name, "%s", cursor->name);
    } else {
        const char *conn_name = cursor->conn && cursor->conn->name ? cursor->conn->name : "";
        std::snprintf(name, sizeof name, "@%.31s", conn_name);
    }
    int code = qdb_new_statement(database_of(cursor->conn), &state->statement, name);
    if (code == 0)
        code = qdb_prepare(state->statement, static_cast<const char *>(engine->req_arg));
    // The number of bind variables can differ from the last text, so the array is made anew. With
    // none it stays null, and qdb_execute is later given that null.
    if (code == 0) {
        qdb_free_column_array(state->binds);
        state->binds = nullptr;
        int n = bind_count(cursor);
        if (n > 0 && !(state->binds = qdb_new_column_array(n))) {
            free_state(cursor);
            return kNoMemory;
        }
        return report(0);
    }
    // A failed prepare removes the whole state, so a later execute, fetch or column count finds
    // none and reports code 4 instead of working on a half-made statement.
    free_state(cursor);
    return report(code);
}

// Entry req_index of the bind array from the bind-variable record in req_arg.
int bind(DmCursor *cursor)
{
    QdbCursorState *state = state_of(cursor);
    // req_index counts from 1. An index outside 1 to capacity, or a cursor without a bind array,
    // is passed over with 0 and raises no error.
    if (!state || !state->binds || engine->req_index < 1 || engine->req_index > state->binds->capacity)
        return 0;
#ifdef DM_BIND_NULL
    const auto *var = static_cast<const DmBindVar *>(engine->req_arg);
    if (!var)
        return 0;
    QdbColumnEntry &entry = state->binds->entries[engine->req_index - 1];
    std::snprintf(entry.name, sizeof entry.name, "%.32s", var->sql_name);
    entry.indicator = nullptr;
    // A null is sent as an integer of length 0 without a value; the indicator of -1 is what marks
    // it.
    if (var->type & DM_BIND_NULL) {
        entry.type = QDB_INTEGER;
        entry.length = 0;
        entry.value = nullptr;
        entry.indicator = const_cast<short *>(&null_indicator);
        return 0;
    }
    entry.length = static_cast<short>(var->length);
    entry.value = var->value;
    // The mask strips the flag bits and leaves the type number. Type 18 goes over as a date record
    // of 36 bytes, nine ints of four bytes each; every other type goes over as characters with the
    // length the manager gave.
    if ((var->type & 0x1f) == 18) {
        entry.type = QDB_DATE;
        entry.length = 36;
    } else {
        entry.type = QDB_CHAR;
    }
#endif
    return 0;
}

// Asks the engine twice: first with an array of no capacity, which yields only the count, then
// with an array of that size, which receives the descriptions. The count goes back in req_index.
int describe_count(DmCursor *cursor)
{
    // dm_build_column_list puts INT_MAX here before asking and takes an unchanged value to mean
    // that the count is unknown. A statement without result columns must therefore answer 0
    // explicitly.
    engine->req_index = 0;
    QdbCursorState *state = state_of(cursor);
    if (!state)
        return report(4);
    qdb_free_column_array(state->result);
    state->result = nullptr;
    cursor->flags &= ~DM_CURSOR_RESULT_SET;
    QdbColumnArray empty{0, 0, nullptr};
    int code = qdb_describe(state->statement, &empty);
    if (code == 0 && empty.count > 0) {
        cursor->flags |= DM_CURSOR_RESULT_SET;
        if (!(state->result = qdb_new_column_array(empty.count)))
            return kNoMemory;
        code = qdb_describe(state->statement, state->result);
        if (code != 0) {
            qdb_free_column_array(state->result);
            state->result = nullptr;
        } else {
            engine->req_index = state->result->count;
        }
    }
    return report(code);
}

int describe_column(DmCursor *cursor)
{
    QdbCursorState *state = state_of(cursor);
    if (!state || !state->result || engine->req_index < 1 || engine->req_index > state->result->count)
        return report(8);
    const QdbColumnEntry &entry = state->result->entries[engine->req_index - 1];
    // req_text points here after the return, so the name lasts only until the next describe
    // request. new_column copies it before that.
    static char name[QDB_NAME_SIZE];
    std::snprintf(name, sizeof name, "%s", entry.name);
    engine->req_text = name;
    engine->req_length = name[0] ? static_cast<int>(std::strlen(name)) : 1;
    engine->req_index = entry.length;
    switch (entry.type) {
    // Two and a half digits a byte, rounded up, and one place for the sign. Length 2 gives
    // (50+9)/10+1 = 6, enough for -32768; length 4 gives (100+9)/10+1 = 11, enough for
    // -2147483648.
    case QDB_SMALLINT: engine->req_type = 3; engine->req_width = (entry.length * 25 + 9) / 10 + 1; break;
    case QDB_INTEGER: engine->req_type = 6; engine->req_width = (entry.length * 25 + 9) / 10 + 1; break;
    case QDB_FLOAT: engine->req_type = 7; engine->req_width = 16; break;
    case QDB_DOUBLE: engine->req_type = 8; engine->req_width = 16; break;
    case QDB_DATE: engine->req_type = 18; engine->req_width = 19; break;
    default:
        engine->req_type = 2;
        engine->req_width = entry.length;
        // Text needs one byte more than its width for the terminator: a column of 30 characters
        // answers width 30 and length 31.
        engine->req_index = entry.length + 1;
        break;
    }
    // The flag lies above the five type bits, so masking with 0x1f still yields the type: 6
    // becomes 0x26 and masks back to 6.
    engine->req_type |= 0x20;
    return 0;
}

// Requests 33 and 34 read the result-column record of the fetch.
int fetch_length(DmCursor *cursor)
{
    QdbCursorState *state = state_of(cursor);
    if (!state || !state->result || engine->req_index < 1 || engine->req_index > state->result->count)
        return 0;
#ifdef DM_COL_MAY_BE_NULL
    // Runs before make_buffers allocates, so a stride changed here becomes the size of the buffer.
    // Numbers and dates take the engine's own length; text takes the stride less one byte for the
    // terminator, so stride 21 allows 20 characters. The range test relies on the fixed-size types
    // lying between QDB_SMALLINT and QDB_DATE.
    auto *column = static_cast<DmColumn *>(engine->req_arg);
    QdbColumnEntry &entry = state->result->entries[engine->req_index - 1];
    if (!column)
        return 0;
    // The room for one value is the stride the database manager chose; none means the
    // column goes nowhere.
    if (column->stride == 0)
        entry.length = 0;
    else if (entry.type >= QDB_SMALLINT && entry.type <= QDB_DATE)
        column->stride = entry.length;
    else
        entry.length = static_cast<short>(column->stride - 1);
#endif
    return 0;
}

int bind_target(DmCursor *cursor)
{
    QdbCursorState *state = state_of(cursor);
    if (!state || !state->result || engine->req_index < 1 || engine->req_index > state->result->count)
        return 0;
#ifdef DM_COL_MAY_BE_NULL
    auto *column = static_cast<DmColumn *>(engine->req_arg);
    QdbColumnEntry &entry = state->result->entries[engine->req_index - 1];
    if (!column)
        return 0;
    // Runs after the buffers exist and hands their addresses to the engine. initialise announces
    // no multi-row fetch, so a single address per column serves every fetch.
    entry.value = column->values;
    entry.indicator = column->nulls;
    if (entry.indicator)
        *entry.indicator = 0;
#endif
    return 0;
}

int fetch(DmCursor *cursor)
{
    QdbCursorState *state = state_of(cursor);
    if (!state)
        return report(4);
    int code = qdb_fetch(state->statement, state->result);
    int answer = report(code);
    engine->row_count = code == 0 ? 1 : 0;
    // report answers 0 for code 6, so the end of the rows has to be turned into DM_NO_MORE_ROWS
    // here, or the manager would take it for a fetched row.
    return code == 6 ? DM_NO_MORE_ROWS : answer;
}

int execute_immediate()
{
    QdbStatement *statement = nullptr;
    int code = qdb_new_statement(database_of(engine->cur_conn), &statement, "_dm_immediate");
    if (code == 0)
        code = qdb_prepare(statement, static_cast<const char *>(engine->req_arg));
    // Cleared first, so that a text that fails to prepare leaves no count from an earlier
    // statement.
    engine->row_count = 0;
    if (code == 0) {
        code = qdb_execute(statement, nullptr);
        engine->row_count = qdb_rows_changed();
    }
    // The statement is freed even when preparing or running it failed. The first failure is the
    // one reported; the code of the freeing counts only if everything before it succeeded.
    if (statement) {
        int freed = qdb_free_statement(statement);
        if (code == 0)
            code = freed;
    }
    return report(code);
}

// The date record of the database manager: nine ints in the order of the engine's.
struct DateRecord {
    int second, minute, hour, day, month, year, weekday, yearday, dst;
};

} // namespace

int dm_qdbsup(int request)
{
    last_code = 0;
    // Must come before the test of engine, since this request is what sets it.
    if (request == DM_REQ_INIT) {
        initialise();
        return 0;
    }
    if (!engine)
        return 0;
    DmCursor *cursor = engine->cur_cursor;
    switch (request) {
    case DM_REQ_CONNECT: return connect();
    case DM_REQ_DISCONNECT: return disconnect();
    case DM_REQ_DATE_TO_LITERAL: {
        const auto *date = static_cast<const DateRecord *>(engine->req_arg);
        if (!date)
            return -1;
        // A text answered in req_text is the caller's to free (dm_callsup_str does).
        auto *literal = static_cast<char *>(std::malloc(64));
        if (!literal)
            return kNoMemory;
        // The record counts years from 1900 and months from 0: year 124, month 2, day 5 becomes
        // '2024/03/05 ...'. The single quotes are part of the literal.
        std::snprintf(literal, 64, "'%04d/%02d/%02d %02d:%02d:%02d'", date->year + 1900, date->month + 1,
                      date->day, date->hour, date->minute, date->second);
        engine->req_text = literal;
        engine->req_length = static_cast<int>(std::strlen(literal));
        return 0;
    }
    case DM_REQ_DATE_TO_VALUE: {
        // req_text points to this record after the return, so the value lasts until the next
        // request of this kind overwrites it.
        static DateRecord value;
        if (!engine->req_arg)
            return -1;
        std::memcpy(&value, engine->req_arg, sizeof value);
        engine->req_text = reinterpret_cast<char *>(&value);
        engine->req_length = 36;
        return 0;
    }
    case DM_REQ_VALUE_TO_DATE: {
        auto *date = static_cast<DateRecord *>(engine->req_arg);
        if (!date || !engine->req_text)
            return -1;
        // Only the six ints from second to year are taken over; weekday, yearday and dst keep what
        // the caller's record held. memcpy is used because req_text is a char pointer and need not
        // be aligned for int.
        int fields[6];
        std::memcpy(fields, engine->req_text, sizeof fields);
        std::memcpy(date, fields, sizeof fields);
        return 0;
    }
    case DM_REQ_EXEC_IMMEDIATE: return execute_immediate();
    // The engine status is left alone: the manager's own message (53262, 53263) says what failed.
    case DM_REQ_COMMIT: return qdb_commit(database_of(engine->cur_conn)) != 0 ? -1 : 0;
    case DM_REQ_ROLLBACK: return qdb_rollback(database_of(engine->cur_conn)) != 0 ? -1 : 0;
    case DM_REQ_DECLARE_CURSOR: return prepare(cursor);
    case DM_REQ_BIND: return bind(cursor);
    case DM_REQ_EXECUTE: {
        QdbCursorState *state = state_of(cursor);
        if (!state)
            return report(4);
        int code = qdb_execute(state->statement, state->binds);
        engine->row_count = qdb_rows_changed();
        return report(code);
    }
    // The statement stays prepared, but the bind array is gone: bind requests are passed over
    // until prepare makes a new one.
    case DM_REQ_FREE_BUFFERS: {
        if (QdbCursorState *state = state_of(cursor)) {
            qdb_free_column_array(state->result);
            qdb_free_column_array(state->binds);
            state->result = state->binds = nullptr;
        }
        return 0;
    }
    case DM_REQ_CLOSE_CURSOR: {
        QdbCursorState *state = state_of(cursor);
        if (!state)
            return 0;
        // Freed here and not in free_state so that its code can be reported. The pointer is
        // cleared at once, because free_state would otherwise free the statement a second time.
        int code = state->statement ? qdb_free_statement(state->statement) : 0;
        state->statement = nullptr;
        free_state(cursor);
        return report(code);
    }
    case DM_REQ_COLUMN_COUNT: return describe_count(cursor);
    case DM_REQ_DESCRIBE: return describe_column(cursor);
    case DM_REQ_FETCH_LENGTH: return fetch_length(cursor);
    case DM_REQ_BIND_TARGET: return bind_target(cursor);
    case DM_REQ_FETCH: return fetch(cursor);
    case DM_REQ_CHECK_BIND:
#ifdef DM_BIND_NULL
        if (auto *var = static_cast<DmBindVar *>(engine->req_arg); var && var->length < 0)
            var->length = 0;
#endif
        return 0;
    default: return 0;
    }
}

const DmEngineRow *dm_engine_table(void)
{
    static const DmEngineRow rows[] = {{"qdb", dm_qdbsup, 0, nullptr}, {nullptr, nullptr, 0, nullptr}};
    return rows;
}

int dm_register_engines(const DmEngineRow *rows)
{
    // Stops at the row with the null name, which every table must end with. The first failure ends
    // the loop and is returned; engines registered before it stay registered. A null table answers
    // 0.
    for (const DmEngineRow *row = rows; row && row->name; ++row)
        if (int status = dm_init(row->name, row->support, row->flags, row->args))
            return status;
    return 0;
}
