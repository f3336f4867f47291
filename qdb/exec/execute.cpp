// Execution by statement kind: binding, CREATE and DROP of databases and tables, INSERT,
// UPDATE and DELETE as one journal statement each, SELECT's result and fetch, and the runner
// through which conditions start and read subqueries.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "qdb/exec/executor.h"
#include "qdb/qdb_error.h"
#include "qdb/store/qdb_store.h"

namespace qdb_exec {

namespace {

// Keyed by the statement's address. An entry appears on first use and stays until
// qdb_release_execution, so a statement that is freed must be released first, or a later one at
// the same address would find its state.
std::unordered_map<const QdbStatement *, std::unique_ptr<Execution>> executions;
// The runner's callbacks are handed only a query, so they learn here which statement's cursors to
// use. It is set while a statement executes or fetches and null otherwise.
QdbStatement *running;

// Starting a subquery again, as for the next outer row, reopens the same BlockCursor, because
// cursor_for keeps one per query block.
int runner_start(QdbQuerySpec *query)
{
    if (!running)
        return QDB_EINTERNAL;
    BlockCursor *cursor = cursor_for(running, query);
    return cursor ? cursor->open() : QDB_ENOMEM;
}

// Advances the cursor that runner_start opened and hands out only the row's first column. At the
// end of the rows or on an error the code is returned and *first is left as it was.
int runner_fetch(QdbQuerySpec *query, QdbValue *first)
{
    BlockCursor *cursor = running ? cursor_for(running, query) : nullptr;
    if (!cursor)
        return QDB_EINTERNAL;
    int code = cursor->next();
    if (code)
        return code;
    *first = cursor->current.empty() ? QdbValue{} : cursor->current[0].value;
    // A row without columns still has to give a value, and a zeroed QdbValue does not by itself
    // carry the null type.
    if (cursor->current.empty())
        first->type = QDB_NULL;
    return 0;
}

const QdbSubqueryRunner runner = {runner_start, runner_fetch};

// Works from the name and the QDBDIR directory alone, without st->database or a journal statement.
// The directory passed is null when QDBDIR is not set.
int database_path_statement(QdbStatement *st, int kind)
{
    auto *statement = reinterpret_cast<QdbDatabaseStmt *>(st->parsed);
    const char *directory = std::getenv("QDBDIR");
    if (kind == QDB_STMT_CREATE_DATABASE)
        return qdb_create_database(statement->name, directory) == 0 ? 0 : qdb_error();
    return qdb_drop_database(statement->name, directory) == 0 ? 0 : qdb_error();
}

// Ends the open transaction and starts a new one at once, so the table statement that follows
// begins with nothing pending. Changes made before a CREATE or DROP TABLE are therefore kept even
// if that statement then fails.
int commit_transaction(QdbDatabase *db)
{
    if (qdb_journal_commit(db) != 0 || qdb_journal_begin(db) != 0)
        return qdb_error() ? qdb_error() : QDB_EOPEN;
    return 0;
}

// Runs the body as one journal statement: kept on success (or the normal end of rows), undone
// alone on any other error.
template <typename Body>
int journal_statement(QdbDatabase *db, Body body)
{
    // If the statement cannot be opened the body never runs, so there is nothing to roll back.
    if (qdb_statement_begin(db) != 0)
        return qdb_error();
    int code = body();
    // The row loops end by returning QDB_ENOROWS from their cursor or scan, which here means that
    // every row was handled.
    if (code == QDB_ENOROWS)
        code = 0;
    if (code == 0) {
        // Clears the QDB_ENOROWS such a loop leaves in the error word. qdb_execute_statement
        // answers that word, so a finished UPDATE would otherwise report an error.
        qdb_put_error(0);
        if (qdb_statement_commit(db) != 0)
            return qdb_error();
        return 0;
    }
    // The rollback runs with a clear error word, and the body's code is put back afterwards, so
    // the caller sees the first failure whatever the rollback leaves there.
    qdb_put_error(0);
    qdb_statement_rollback(db);
    qdb_put_error(code);
    return code;
}

// Turns the parsed columns and constraints into the arrays qdb_create_table takes. It runs inside
// journal_statement, so a failure part of the way through is undone there.
int create_table(QdbStatement *st)
{
    auto *create = reinterpret_cast<QdbCreateTableStmt *>(st->parsed);
    std::vector<QdbColumnDef> columns(static_cast<size_t>(create->columns.count));
    for (int i = 0; i < create->columns.count; ++i) {
        const QdbColumn &c = create->columns.columns[i];
        qdb_copy_text(columns[i].name, c.name, QDB_NAME_SIZE);
        columns[i].type = c.type;
        columns[i].length = c.length;
        columns[i].not_null = c.not_null;
    }
    // Keys: the names live in vectors that outlive the call.
    std::vector<std::vector<const char *>> names, ref_names;
    std::vector<QdbKeyDef> keys;
    // Each constraint pushes one entry to names, ref_names and keys alike, so the same index in
    // the three vectors belongs to the same key.
    for (QdbConstraint *constraint = create->constraints.first; constraint; constraint = constraint->next) {
        QdbKeyDef key{};
        std::vector<const char *> list, refs;
        if (constraint->kind == QDB_CONSTRAINT_PRIMARY || constraint->kind == QDB_CONSTRAINT_UNIQUE) {
            key.kind = constraint->kind == QDB_CONSTRAINT_PRIMARY ? QDB_KEY_PRIMARY : QDB_KEY_UNIQUE;
            for (QdbName *n = constraint->keys ? constraint->keys->first : nullptr; n; n = n->next)
                list.push_back(n->name);
        } else if (constraint->kind == QDB_CONSTRAINT_FOREIGN && constraint->foreign) {
            key.kind = QDB_KEY_FOREIGN;
            for (QdbName *n = constraint->foreign->keys.first; n; n = n->next)
                list.push_back(n->name);
            for (QdbName *n = constraint->foreign->referenced.first; n; n = n->next)
                refs.push_back(n->name);
            key.ref_table = constraint->foreign->table;
        } else {
            // A constraint of any other kind refuses the whole statement before the table is
            // created. The comma expression sets the error word and then yields the code to
            // return.
            return qdb_set_error(QDB_EUNSUPPORTED), QDB_EUNSUPPORTED;
        }
        names.push_back(std::move(list));
        ref_names.push_back(std::move(refs));
        keys.push_back(key);
    }
    // The pointers are filled in once the lists are complete. PRIMARY KEY (a, b) gives
    // column_count 2, ref_count 0 and a null ref_columns; a foreign key that names no referenced
    // columns also gets ref_count 0 and null.
    for (size_t i = 0; i < keys.size(); ++i) {
        keys[i].column_count = static_cast<int>(names[i].size());
        keys[i].columns = names[i].data();
        keys[i].ref_count = static_cast<int>(ref_names[i].size());
        keys[i].ref_columns = ref_names[i].empty() ? nullptr : ref_names[i].data();
    }
    if (qdb_create_table(st->database, create->table, columns.data(), create->columns.count, keys.data(),
                         static_cast<int>(keys.size())) != 0) {
        qdb_set_context(create->table);
        return qdb_error() ? qdb_error() : QDB_EINTERNAL;
    }
    return 0;
}

// The value converted into a column of an array that is written to a table, in the buffer
// the column keeps.
int put_value(QdbColumn &column, const QdbValue &value, std::vector<char> &buffer)
{
    // The null pointer lasts only for this row: the next value that is not null points the column
    // at its buffer again.
    if (qdb_value_is_null(&value)) {
        column.indicator = QDB_IND_NULL;
        column.value = nullptr;
        return 0;
    }
    // Room for the widest value the column takes; what converts into it writes all it needs.
    const size_t room = static_cast<size_t>(column.length > QDB_MEM_DATE ? column.length : QDB_MEM_DATE) + 1;
    // The buffer only grows, so later rows reuse it. A column of length 4 still gets at least
    // QDB_MEM_DATE + 1 bytes.
    if (buffer.size() < room)
        buffer.assign(room, 0);
    if (qdb_convert_into(&value, column.type, buffer.data(), column.length) != 0)
        return qdb_error() ? qdb_error() : QDB_ETYPE;
    // Both fields are set for every row, since the row before may have left this column null.
    column.indicator = 0;
    column.value = buffer.data();
    return 0;
}

// Converts each row into the buffers of the target columns and stores it from there, the rows
// coming from either a VALUES list or a query. All of them form one journal statement, so a
// failure at the tenth row also removes the first nine.
int insert_rows(QdbStatement *st)
{
    auto *insert = reinterpret_cast<QdbInsertStmt *>(st->parsed);
    QdbTableEntry *table = st->scopes.first->ranges.first->table;
    Execution &ex = execution_of(st);
    // The target columns: the list, or every column in table order.
    std::vector<QdbColumn> &targets = ex.insert_targets;
    // Filled on the statement's first execution only; later ones find the targets, and the buffers
    // matched to them by index, ready for use.
    if (targets.empty()) {
        if (insert->columns)
            targets.assign(insert->columns->columns, insert->columns->columns + insert->columns->count);
        else
            targets.assign(table->columns.columns, table->columns.columns + table->columns.count);
        // The copied columns still carry the value pointers of the records they came from. These
        // are cleared so that only put_value decides where a value lies.
        for (QdbColumn &c : targets)
            c.value = nullptr;
        ex.insert_buffers.assign(targets.size(), {});
    }
    const int n = static_cast<int>(targets.size());
    // Both count checks come before the journal statement opens. They are also what lets the loops
    // below index targets by value position: three target columns with two values stop here.
    if (insert->values && insert->values->count != n) {
        qdb_set_context(insert->table);
        return qdb_set_error(QDB_EVALUECOUNT), QDB_EVALUECOUNT;
    }
    if (insert->query && insert->query->select.count != n)
        return qdb_set_error(QDB_ECOLCOUNT), QDB_ECOLCOUNT;
    // This wraps the targets' own array without copying it, so what put_value writes into targets
    // is what qdb_insert_values reads.
    QdbColumns values{n, targets.data()};
    long count = 0;
    int code = journal_statement(st->database, [&]() -> int {
        QdbTable *stored = qdb_open_table(st->database, insert->table);
        if (!stored)
            return qdb_error() ? qdb_error() : QDB_ENOTABLE;
        // Each stored column's value found by name once, not again for every row.
        std::vector<int> &positions = ex.insert_positions;
        // The positions hold only for the table they were found in. The generation is compared as
        // well as the pointer, because an address alone could come to belong to a different table.
        if (ex.insert_table != stored || ex.insert_generation != qdb_table_generation()) {
            positions.resize(static_cast<size_t>(std::max(stored->ncols, 0)));
            qdb_column_positions(stored, &values, positions.data());
            ex.insert_table = stored;
            ex.insert_generation = qdb_table_generation();
        }
        // Every column is converted before anything is stored, so a value that does not convert
        // leaves no partial row.
        auto insert_one = [&](const std::vector<QdbHeldValue> &row) -> int {
            for (size_t i = 0; i < static_cast<size_t>(n); ++i)
                if (int e = put_value(targets[i], row[i].value, ex.insert_buffers[i]))
                    return e;
            if (qdb_insert_values(stored, &values, positions.data()) != 0)
                return qdb_error() ? qdb_error() : QDB_EINTERNAL;
            ++count;
            return 0;
        };
        int result = 0;
        if (insert->values) {
            // The values are binds and literals: each is converted into its column's buffer as
            // soon as it is read, nothing held beside it.
            size_t i = 0;
            for (QdbExpr *expr = insert->values->first; expr && !result; expr = expr->next, ++i) {
                QdbValue value{};
                value.type = QDB_NULL;
                // Evaluation can fail through its return value or through the error word, so both
                // are tested. The assignment to result runs only when the return value was 0, and
                // the fallback code keeps a failure from ending up as 0.
                if (qdb_eval_value(expr, &value, 0, nullptr) != 0 || (result = qdb_error()) != 0)
                    result = qdb_error() ? qdb_error() : QDB_EINTERNAL;
                else
                    result = put_value(targets[i], value, ex.insert_buffers[i]);
            }
            if (!result && qdb_insert_values(stored, &values, positions.data()) != 0)
                result = qdb_error() ? qdb_error() : QDB_EINTERNAL;
            if (!result)
                ++count;
        } else {
            BlockCursor *cursor = cursor_for(st, insert->query);
            result = cursor ? cursor->open() : QDB_ENOMEM;
            // The loop ends with next's code in result: QDB_ENOROWS after the last row, which
            // journal_statement turns into success, or a real error, which undoes the rows already
            // inserted.
            while (!result && (result = cursor->next()) == 0)
                result = insert_one(cursor->current);
        }
        return result;
    });
    qdb_set_rows_changed(count);
    return code;
}

// DELETE and UPDATE: every row of the target for which the condition holds. Each stored
// column's place among the target's columns is found once: a row decodes only the columns the
// statement reads, and an update writes only the columns it sets (the others keep their bytes).
int change_rows(QdbStatement *st, bool update)
{
    QdbRangeVar *target = st->scopes.first->ranges.first;
    // The scan decodes each row into these columns, the condition and the SET expressions are
    // evaluated against them, and an update writes back from them.
    QdbColumns &row = target->table->columns;
    QdbExpr *where = nullptr;
    QdbUpdateStmt *set = nullptr;
    if (update) {
        set = reinterpret_cast<QdbUpdateStmt *>(st->parsed);
        where = set->where;
    } else {
        where = reinterpret_cast<QdbDeleteStmt *>(st->parsed)->where;
    }
    const size_t columns = static_cast<size_t>(std::max(row.count, 0));
    std::vector<bool> read(columns, false), written(columns, false);
    // Every scope is walked, not just the first, so that a subquery's reference to the target's
    // row also gets its column decoded.
    for (QdbScope *scope = st->scopes.first; scope; scope = scope->next)
        for (QdbColumnSpec *column_ref = scope->specs.first; column_ref; column_ref = column_ref->next)
            if (column_ref->range == target) {
                column_ref->deliver_null = 0;
                if (column_ref->column >= 0 && column_ref->column < row.count)
                    read[static_cast<size_t>(column_ref->column)] = true;
            }
    // key_position is the set column's index among the target's columns; the same index picks the
    // column to overwrite further down.
    for (int i = 0; set && i < set->columns.count; ++i)
        written[static_cast<size_t>(set->columns.columns[i].key_position)] = true;
    long count = 0;
    int code = journal_statement(st->database, [&]() -> int {
        QdbScan *scan = qdb_open_scan(st->database, target->table->name, nullptr);
        if (!scan)
            return qdb_error() ? qdb_error() : QDB_ENOTABLE;
        QdbTable *stored = qdb_scan_table(scan);
        std::vector<int> places(static_cast<size_t>(std::max(stored->ncols, 0))), reads(places.size()),
            writes(places.size());
        qdb_column_positions(stored, &row, places.data());
        // places maps a stored column to its index in row, negative when it has none. With stored
        // columns a, b, c in the same order, expressions that read a and c, and a SET of b, reads
        // becomes 0, -1, 2 and writes becomes -1, 1, -1.
        for (size_t i = 0; i < places.size(); ++i) {
            int place = places[i];
            reads[i] = place >= 0 && read[static_cast<size_t>(place)] ? place : -1;
            writes[i] = place >= 0 && written[static_cast<size_t>(place)] ? place : -1;
        }
        int result = 0;
        std::vector<QdbHeldValue> values(set ? static_cast<size_t>(set->columns.count) : 0);
        while (result == 0) {
            // The end of the table arrives here as QDB_ENOROWS and leaves the loop in the same way
            // as an error; journal_statement tells the two apart.
            if (qdb_fetch_row_at(scan, &row, reads.data()) != 0) {
                result = qdb_error();
                break;
            }
            if (where) {
                int truth = qdb_eval_condition(where, 0);
                // QDB_ENOROWS left by evaluating the condition is not the end of the scan. Unless
                // it is cleared, the loop would stop at this row and the statement would count as
                // finished.
                if ((result = qdb_error()) == QDB_ENOROWS)
                    qdb_put_error(result = 0);
                // Only QDB_TRUE selects the row; any other truth value passes over it. After an
                // error, continue goes back to the loop's test, which ends the scan.
                if (result || truth != QDB_TRUE)
                    continue;
            }
            if (!set) {
                if (qdb_delete_row(scan) != 0)
                    result = qdb_error();
                else
                    ++count;
                continue;
            }
            // Every SET expression sees the row as it was.
            for (int i = 0; i < set->columns.count && !result; ++i) {
                qdb_eval_held(set->exprs[i], &values[static_cast<size_t>(i)]);
                if ((result = qdb_error()) == QDB_ENOROWS)
                    qdb_put_error(result = 0);
            }
            // Writing starts only after all the values are computed. With a = 1 and b = 2, SET a =
            // b, b = a computes 2 and 1 first and so swaps them; a single loop would make both 2.
            for (int i = 0; i < set->columns.count && !result; ++i) {
                QdbColumn &column = row.columns[set->columns.columns[i].key_position];
                const QdbValue &value = values[static_cast<size_t>(i)].value;
                if (qdb_value_is_null(&value)) {
                    // Only the indicator marks the null. column.value must keep its buffer, unlike
                    // in put_value, because later rows are converted into it.
                    column.indicator = QDB_IND_NULL;
                    continue;
                }
                if (qdb_convert_into(&value, column.type, column.value, column.length) != 0)
                    result = qdb_error() ? qdb_error() : QDB_ETYPE;
                // The row's old value may have been null, so the indicator has to be cleared for
                // the new one to count.
                column.indicator = 0;
            }
            if (!result) {
                if (qdb_update_row_at(scan, &row, writes.data()) != 0)
                    result = qdb_error();
                else
                    ++count;
            }
        }
        // Closing the scan may change the error word, so the loop's outcome is saved across it.
        int pending = qdb_error();
        qdb_close_scan(scan);
        qdb_put_error(pending);
        return result;
    });
    qdb_set_rows_changed(count);
    return code;
}

// Gives every bind in the statement its value from the caller's array, matched by position. A null
// array counts as zero values, which suits a statement without binds.
int bind_values(QdbStatement *st, Execution &ex, const QdbColumnArray *binds)
{
    ex.binds.clear();
    int given = binds ? binds->count : 0;
    if (given != st->binds.count)
        return qdb_set_error(QDB_EBINDCOUNT), QDB_EBINDCOUNT;
    ex.binds.resize(static_cast<size_t>(given));
    int i = 0;
    for (QdbBind *bind = st->binds.first; bind; bind = bind->next, ++i) {
        const QdbColumnEntry &entry = binds->entries[i];
        QdbValue value{};
        // A value is null when its indicator is -1, its pointer is null, or its length is 0 for a
        // type other than QDB_CHAR. An integer of length 0 is thus null, while a QDB_CHAR of
        // length 0 is still read as text.
        bool null = (entry.indicator && *entry.indicator == -1) || !entry.value ||
                    (entry.length == 0 && entry.type != QDB_CHAR);
        if (null) {
            value.type = QDB_NULL;
        } else {
            value.type = entry.type;
            switch (entry.type) {
            // Both integer types copy 4 bytes, so a QDB_SMALLINT bind must also point to 4
            // readable bytes. memcpy lets the caller's storage have any alignment.
            case QDB_SMALLINT:
            case QDB_INTEGER: std::memcpy(&value.integer, entry.value, 4); value.length = 4; break;
            case QDB_FLOAT: std::memcpy(&value.single, entry.value, 4); value.length = 4; break;
            case QDB_DOUBLE: std::memcpy(&value.real, entry.value, 8); value.length = 8; break;
            case QDB_DATE: value.pointer = entry.value; value.length = QDB_MEM_DATE; break;
            case QDB_CHAR: {
                value.text = static_cast<char *>(entry.value);
                // The text's length comes from its terminator and not from entry.length, so a
                // QDB_CHAR bind must end in a zero byte.
                value.length = static_cast<int>(std::strlen(value.text));
                break;
            }
            default: value.type = QDB_NULL; break;
            }
        }
        ex.binds[static_cast<size_t>(i)].hold(&value);
        // The expression reads the value kept in ex.binds, which lasts until the next execution,
        // because a SELECT may still evaluate its binds during later fetches.
        bind->value = ex.binds[static_cast<size_t>(i)].value;
    }
    return 0;
}

// Sets the sort key on the top block's cursor and opens it; qdb_fetch_statement then takes the
// rows from ex.result. A query whose code is not QDB_QUERY_TERM is refused.
int open_select(QdbStatement *st, Execution &ex)
{
    auto *select = reinterpret_cast<QdbSelectStmt *>(st->parsed);
    if (!select->query || select->query->code != QDB_QUERY_TERM)
        return qdb_set_error(QDB_EUNSUPPORTED), QDB_EUNSUPPORTED;
    BlockCursor *cursor = cursor_for(st, select->query->block);
    if (!cursor)
        return QDB_ENOMEM;
    cursor->order.clear();
    if (select->order) {
        std::vector<bool> keyed(static_cast<size_t>(select->result.count), false);
        for (QdbOrdering *item = select->order->first; item; item = item->next) {
            // Column numbers in ORDER BY count from 1, while the cursor's keys count from 0.
            int column = item->column_number - 1;
            cursor->order.emplace_back(column, !item->ascending);
            keyed[static_cast<size_t>(column)] = true;
        }
        // The remaining columns follow as ascending keys, so rows that tie on the requested ones
        // still get a fixed order and equal rows end up side by side. With three result columns,
        // ORDER BY 2 DESC gives (1, true), (0, false), (2, false).
        for (int c = 0; c < select->result.count; ++c)
            if (!keyed[static_cast<size_t>(c)])
                cursor->order.emplace_back(c, false);
    }
    cursor->ranges.clear(); // the sort key may have changed: the block is set up again
    int code = cursor->open();
    // Set only after a successful open, so after a failed one a fetch answers QDB_ENOROWS.
    if (code == 0)
        ex.result = cursor;
    return code;
}

} // namespace

// Creates the state on first use. The reference stays good while other statements are added, since
// each Execution has its own allocation, but not past qdb_release_execution.
Execution &execution_of(QdbStatement *statement)
{
    auto &slot = executions[statement];
    if (!slot)
        slot = std::make_unique<Execution>();
    return *slot;
}

// The cursor comes back as its last run left it, also from one execution to the next, so whoever
// starts a run must call open before next.
BlockCursor *cursor_for(QdbStatement *statement, QdbQuerySpec *query)
{
    Execution &ex = execution_of(statement);
    auto &slot = ex.cursors[query];
    if (!slot) {
        slot = std::make_unique<BlockCursor>();
        slot->statement = statement;
        slot->query = query;
    }
    return slot.get();
}

// Sets the statement and installs the runner together, so the callbacks are in place only while
// there is a statement to serve. A null ends both; no earlier statement is remembered, so calls do
// not nest.
void set_running_statement(QdbStatement *statement)
{
    running = statement;
    qdb_set_subquery_runner(statement ? &runner : nullptr);
}

} // namespace qdb_exec

using namespace qdb_exec;

// Destroys the statement's cursors, held binds and insert buffers, so no Execution or BlockCursor
// pointer obtained for it may be used afterwards. For a statement that has no entry the erase does
// nothing.
void qdb_release_execution(QdbStatement *statement)
{
    executions.erase(statement);
    qdb_eval_release();
}

int qdb_execute_statement(QdbStatement *st, const QdbColumnArray *binds)
{
    Execution &ex = execution_of(st);
    // The former result and row count are dropped before anything can fail, so a failed execution
    // does not leave the old SELECT open to fetches.
    ex.result = nullptr;
    qdb_set_rows_changed(0);
    // This return comes before the statement is made the running one, so there is no runner to
    // take down.
    if (bind_values(st, ex, binds) != 0)
        return qdb_error();
    set_running_statement(st);
    // The parsed record begins with its kind, and this word decides which statement struct the
    // same pointer is cast to.
    int kind = *st->parsed;
    int code = 0;
    switch (kind) {
    case QDB_STMT_CREATE_DATABASE:
    case QDB_STMT_DROP_DATABASE: code = database_path_statement(st, kind); break;
    case QDB_STMT_CREATE_TABLE:
    case QDB_STMT_DROP_TABLE:
        // The commit has to come first: journal_statement then opens its statement inside the new
        // transaction. If the commit fails, the table is not touched.
        code = commit_transaction(st->database);
        if (code == 0)
            code = journal_statement(st->database, [&]() -> int {
                if (kind == QDB_STMT_CREATE_TABLE)
                    return create_table(st);
                const char *name = reinterpret_cast<QdbDropTableStmt *>(st->parsed)->table;
                if (qdb_drop_table(st->database, name) != 0) {
                    qdb_set_context(name);
                    return qdb_error() ? qdb_error() : QDB_ENOTABLE;
                }
                return 0;
            });
        break;
    case QDB_STMT_INSERT: code = insert_rows(st); break;
    case QDB_STMT_UPDATE: code = change_rows(st, true); break;
    case QDB_STMT_DELETE: code = change_rows(st, false); break;
    case QDB_STMT_SELECT: code = open_select(st, ex); break;
    default: code = QDB_EINTERNAL; break;
    }
    set_running_statement(nullptr);
    // Some paths only return a code, such as the QDB_EINTERNAL of the default case. It is copied
    // into the error word because that word is what the caller gets; an error already there is
    // kept.
    if (code && !qdb_error())
        qdb_set_error(code);
    return qdb_error();
}

int qdb_fetch_statement(QdbStatement *st, QdbColumnArray *targets)
{
    Execution &ex = execution_of(st);
    // Covers a statement that is not a SELECT, one whose open failed, and one already read to its
    // end.
    if (!ex.result)
        return qdb_set_error(QDB_ENOROWS), QDB_ENOROWS;
    set_running_statement(st);
    int code = ex.result->next();
    set_running_statement(nullptr);
    if (code) {
        // The end closes the result, so further fetches answer QDB_ENOROWS without calling next
        // again. After any other error the result stays open.
        if (code == QDB_ENOROWS)
            ex.result = nullptr;
        qdb_put_error(code);
        return code;
    }
    const Row &row = ex.result->current;
    // The smallest of count, capacity and the row's width decides how many targets are written.
    // With count 5, capacity 4 and a row of 3 columns, the first 3 are filled and the others are
    // left alone.
    int n = targets ? std::min<int>(targets->count, targets->capacity) : 0;
    for (int i = 0; i < n && i < static_cast<int>(row.size()); ++i)
        if (qdb_store_fetch_target(&row[static_cast<size_t>(i)].value, &targets->entries[i]) != 0)
            return qdb_error();
    return 0;
}
