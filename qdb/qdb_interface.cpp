/* The engine's interface: open and close, the statement registry, prepare, describe, execute,
 * fetch, commit, rollback and error texts. Each call clears the error word on entry and
 * answers it. */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qdb/exec/executor.h"
#include "qdb/qdb_error.h"
#include "qdb/sql/sql_parse.h"
#include "qdb/store/qdb_store.h"
#include "vnt/qdb.h"
#include "vnt/sm_messages.h"

namespace {

// The registry of every statement, in creation order.
struct Registry {
    int count = 0;
    // The list runs through the statements' own previous and next links; first and last are both
    // null when it is empty.
    QdbStatement *first = nullptr;
    QdbStatement *last = nullptr;
} registry;

// The handle of "@SYSTEM": no files, CREATE and DROP DATABASE only.
QdbDatabase system_handle{};

// Looks the pointer up by address without reading through it, so a handle that is not in the
// registry can be turned away before its fields are used.
bool registered(const QdbStatement *statement)
{
    for (const QdbStatement *s = registry.first; s; s = s->next)
        if (s == statement)
            return true;
    return false;
}

bool is_system(const QdbDatabase *db) { return db == &system_handle; }

// Empties what parsing made of a statement, keeping its name and registry entry.
void clear_parse(QdbStatement *statement)
{
    // Execution runs with the statement's pool current, so its state is released while that pool's
    // memory still exists.
    qdb_release_execution(statement);
    qdb_free_pool(&statement->pool);
    // Parsing allocated with this pool current, so these fields are reset to keep no pointers into
    // freed memory.
    statement->binds = {};
    statement->tables = {};
    statement->scopes = {};
    statement->current_scope = nullptr;
    statement->parsed = nullptr;
}

int answer() { return qdb_error(); }

} // namespace

extern "C" {

QdbColumnArray *qdb_new_column_array(int n)
{
    // Capacity and count are shorts, and 32767 is the largest value they hold.
    if (n < 0 || n > 32767)
        return nullptr;
    auto *array = static_cast<QdbColumnArray *>(std::calloc(1, sizeof(QdbColumnArray)));
    if (!array)
        return nullptr;
    if (n > 0 && !(array->entries = static_cast<QdbColumnEntry *>(std::calloc(static_cast<size_t>(n), sizeof(QdbColumnEntry))))) {
        std::free(array);
        return nullptr;
    }
    array->capacity = array->count = static_cast<short>(n);
    return array;
}

void qdb_free_column_array(QdbColumnArray *array)
{
    if (!array)
        return;
    std::free(array->entries);
    std::free(array);
}

int qdb_open(QdbDatabase **db, const char *name)
{
    qdb_enter_call();
    qdb_clear_warning();
    // The comma drops the -1 of qdb_set_error and returns the error word instead; the same form is
    // used throughout the interface.
    if (!db)
        return qdb_set_error(QDB_ENOFILE), answer();
    // The name is matched without regard to case, and every such open gets the same static handle,
    // which qdb_close leaves alone.
    if (name && qdb_compare_nocase(name, QDB_SYSTEM_NAME) == 0) {
        *db = &system_handle;
        return 0;
    }
    QdbDatabase *opened = qdb_open_database_files(name ? name : "", std::getenv("QDBDIR"));
    if (!opened) {
        // Makes sure a failed open is not answered as 0 when no code was set below.
        if (!qdb_error())
            qdb_set_error(QDB_EOPEN);
        return answer();
    }
    if (qdb_journal_begin(opened) != 0) {
        // The code is saved because closing the files may change the error word. The caller's
        // handle is not written on this path.
        int code = qdb_error();
        qdb_close_database_files(opened);
        qdb_put_error(code);
        return answer();
    }
    *db = opened;
    return 0;
}

int qdb_close(QdbDatabase *db)
{
    qdb_enter_call();
    qdb_clear_warning();
    if (!db || is_system(db))
        return 0;
    // Statements of the database can no longer run.
    for (QdbStatement *s = registry.first; s; s = s->next)
        if (s->database == db) {
            // The scan is released while the database is still open. The statement itself stays
            // registered until qdb_free_statement; with its database null, a prepared one answers
            // QDB_ENODB to execute and QDB_ENOROWS to fetch.
            qdb_release_execution(s);
            s->database = nullptr;
        }
    int code = 0;
    qdb_journal_abandon(db); // a failed commit was reported already: what it left goes
    // Closing commits the open transaction rather than rolling it back.
    if (qdb_journal_commit(db) != 0)
        code = qdb_error();
    // The word is cleared so that an error from closing the files can register. A commit error, if
    // there was one, then takes precedence over it.
    qdb_put_error(0);
    qdb_close_database_files(db);
    if (code)
        qdb_put_error(code);
    return answer();
}

int qdb_new_statement(QdbDatabase *db, QdbStatement **statement, const char *name)
{
    qdb_enter_call();
    qdb_clear_warning();
    if (!statement)
        return qdb_set_error(QDB_EINTERNAL), answer();
    *statement = nullptr;
    const char *text = name ? name : "";
    // Only named statements have to be unique; any number may have an empty name.
    if (*text)
        for (QdbStatement *s = registry.first; s; s = s->next)
            if (s->name[0] && qdb_compare_nocase(s->name, text) == 0) {
                qdb_set_context(text);
                return qdb_set_error(QDB_EDUPSTMT), answer();
            }
    // The record comes from the pool current on entry, not from the statement's own pool, so
    // clear_parse can empty that pool without freeing the record.
    auto *made = static_cast<QdbStatement *>(qdb_alloc(sizeof(QdbStatement)));
    if (!made)
        return answer();
    qdb_copy_name(made->name, text);
    // A null database is accepted here and reported by qdb_prepare as QDB_ENODB.
    made->database = db;
    made->previous = registry.last;
    if (registry.last)
        registry.last->next = made;
    else
        registry.first = made;
    registry.last = made;
    registry.count++;
    *statement = made;
    return 0;
}

int qdb_prepare(QdbStatement *statement, const char *sql)
{
    qdb_enter_call();
    if (!statement || !registered(statement))
        return qdb_set_internal(11), answer();
    // The earlier parse goes first, so a statement whose new text fails does not keep its old one.
    clear_parse(statement);
    qdb_pool_push(&statement->pool);
    if (qdb_parse(statement, sql ? sql : "") != 0 && !qdb_error())
        qdb_set_error(QDB_ESYNTAX);
    if (!qdb_error()) {
        // parsed points at the kind number that opens every parsed statement; qdb_describe relies
        // on the same layout when it casts the pointer to the SELECT record.
        int kind = statement->parsed ? *statement->parsed : 0;
        // These two kinds are the only ones allowed on the system handle, and they skip name
        // resolution. They still need a database handle that is not null.
        bool database_kind = kind == QDB_STMT_CREATE_DATABASE || kind == QDB_STMT_DROP_DATABASE;
        if (!statement->parsed)
            qdb_set_error(QDB_ESYNTAX);
        else if (!statement->database || (is_system(statement->database) && !database_kind))
            qdb_set_error(QDB_ENODB);
        else if (!database_kind && qdb_resolve_statement(statement) != 0 && !qdb_error())
            qdb_set_error(QDB_EINTERNAL);
    }
    if (qdb_error()) {
        // The code is kept across clear_parse, which may change the word. The statement stays
        // registered but unprepared, so qdb_execute answers QDB_ESYNTAX.
        int code = qdb_error();
        clear_parse(statement);
        qdb_put_error(code);
    }
    qdb_pool_pop();
    return answer();
}

int qdb_describe(QdbStatement *statement, QdbColumnArray *array)
{
    qdb_enter_call();
    if (!statement || !registered(statement))
        return qdb_set_internal(11), answer();
    if (!array)
        return 0;
    if (!statement->parsed || *statement->parsed != QDB_STMT_SELECT) {
        array->count = 0;
        return 0;
    }
    const QdbColumns &result = reinterpret_cast<QdbSelectStmt *>(statement->parsed)->result;
    // The count is the full number of result columns even when fewer entries fit: with capacity 5
    // and 8 columns, five entries are filled and count is 8, which tells the caller to bring a
    // larger array.
    array->count = static_cast<short>(result.count);
    for (int i = 0; i < result.count && i < array->capacity; ++i) {
        QdbColumnEntry &entry = array->entries[i];
        const QdbColumn &column = result.columns[i];
        qdb_copy_text(entry.name, column.name, QDB_NAME_SIZE);
        entry.type = static_cast<short>(column.type);
        entry.length = static_cast<short>(column.length);
    }
    return 0;
}

int qdb_execute(QdbStatement *statement, QdbColumnArray *binds)
{
    qdb_enter_call();
    if (!statement || !registered(statement))
        return qdb_set_internal(11), answer();
    if (!statement->parsed)
        return qdb_set_error(QDB_ESYNTAX), answer();
    if (!statement->database)
        return qdb_set_error(QDB_ENODB), answer();
    // What execution allocates lands in the statement's pool, where the next prepare or
    // qdb_free_statement reclaims it.
    qdb_pool_push(&statement->pool);
    qdb_execute_statement(statement, binds);
    qdb_pool_pop();
    return answer();
}

int qdb_fetch(QdbStatement *statement, QdbColumnArray *targets)
{
    qdb_enter_call();
    if (!statement || !registered(statement))
        return qdb_set_internal(11), answer();
    // A statement that is not a SELECT, or has lost its database, looks to the caller like the
    // normal end of a scan.
    if (!statement->parsed || *statement->parsed != QDB_STMT_SELECT || !statement->database)
        return qdb_set_error(QDB_ENOROWS), answer();
    qdb_pool_push(&statement->pool);
    qdb_fetch_statement(statement, targets);
    qdb_pool_pop();
    return answer();
}

int qdb_free_statement(QdbStatement *statement)
{
    qdb_enter_call();
    if (!statement || !registered(statement))
        return qdb_set_internal(11), answer();
    // The contents go while the record is still valid; the record is unlinked next and freed last,
    // as its links are needed until then.
    clear_parse(statement);
    if (statement->previous)
        statement->previous->next = statement->next;
    else
        registry.first = statement->next;
    if (statement->next)
        statement->next->previous = statement->previous;
    else
        registry.last = statement->previous;
    registry.count--;
    qdb_free(statement);
    return answer();
}

int qdb_commit(QdbDatabase *db)
{
    qdb_enter_call();
    if (!db)
        return qdb_set_error(QDB_ENOFILE), answer();
    if (is_system(db))
        return 0;
    // A commit that fails rolls the transaction back, keeping its error, and the handle goes on.
    if (qdb_journal_commit(db) == 0) {
        // A new transaction begins at once, so later changes on the handle have a journal.
        qdb_journal_begin(db);
    } else if (db->broken) {
        // The word is cleared so that a failure of the abandon itself can register and be
        // answered; otherwise the commit's code is put back.
        int code = qdb_error();
        qdb_put_error(0);
        qdb_journal_abandon(db);
        if (!qdb_error())
            qdb_put_error(code);
    }
    return answer();
}

int qdb_rollback(QdbDatabase *db)
{
    qdb_enter_call();
    if (!db)
        return qdb_set_error(QDB_ENOFILE), answer();
    if (is_system(db))
        return 0;
    if (qdb_journal_rollback(db) == 0) // 1: dropped after a failed write, begun again already
        qdb_journal_begin(db);
    return answer();
}

// Does not clear the error state, so it can be called after a failed call without losing the code
// or sub-code.
int qdb_error_text(int code, char *buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    const char *text = sm_msg_get(QDB_MESSAGE_BASE + code);
    qdb_copy_text(buffer, text ? text : "", static_cast<size_t>(size));
    int sub = qdb_internal_code();
    // Appends the latest sub-code to the text of error 41, as " 10" for a bad free. The margin of
    // 6 leaves at least 7 bytes: a space, five digits and the terminator. With size 80 the text
    // may have up to 73 characters.
    if (code == QDB_EINTERNAL && sub != 0 && static_cast<int>(std::strlen(buffer)) < size - 6) {
        size_t used = std::strlen(buffer);
        std::snprintf(buffer + used, static_cast<size_t>(size) - used, " %d", sub);
    }
    return 0;
}

} // extern "C"
