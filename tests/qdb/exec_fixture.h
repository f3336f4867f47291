// A parsed statement over one table "t" whose current row the test sets, with every column
// reference bound to that row, and a subquery stand-in answering rows the test lists.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qdb/exec/exec_eval.h"
#include "qdb/qdb_alloc.h"
#include "qdb/qdb_error.h"
#include "qdb/sql/sql_parse.h"

namespace exec_test {

// Columns of "t": i j INTEGER, n INTEGER (null unless set), d DOUBLE, s t CHAR(20), dt DATE.
enum Col { I, J, N, D, S, T, DT, COLUMN_COUNT };
inline const char *const column_names[COLUMN_COUNT] = {"i", "j", "n", "d", "s", "t", "dt"};
inline const int column_types[COLUMN_COUNT] = {QDB_INTEGER, QDB_INTEGER, QDB_INTEGER, QDB_DOUBLE,
                                               QDB_CHAR,    QDB_CHAR,    QDB_DATE};

// The rows the stand-in subquery gives, and whether it was started at all.
inline std::vector<QdbHeldValue> subquery_rows;
inline size_t subquery_next;
inline int subquery_starts;

inline int fake_start(QdbQuerySpec *)
{
    subquery_next = 0;
    subquery_starts++;
    return 0;
}
inline int fake_fetch(QdbQuerySpec *, QdbValue *first)
{
    if (subquery_next >= subquery_rows.size())
        return QDB_ENOROWS;
    *first = subquery_rows[subquery_next++].value;
    return 0;
}
inline const QdbSubqueryRunner fake_runner = {fake_start, fake_fetch};

inline QdbHeldValue integer(int v)
{
    QdbValue value{};
    value.type = QDB_INTEGER;
    value.length = 4;
    value.integer = v;
    QdbHeldValue held;
    held.hold(&value);
    return held;
}
inline QdbHeldValue null_value()
{
    return QdbHeldValue();
}

struct ExecFixture : ::testing::Test {
    QdbStatement statement{};
    QdbTableEntry entry{};
    QdbRangeVar range{};
    QdbColumn columns[COLUMN_COUNT]{};
    char buffers[COLUMN_COUNT][64]{};

    void SetUp() override
    {
        qdb_clear_error();
        qdb_clear_warning();
        subquery_rows.clear();
        subquery_starts = 0;
        qdb_set_subquery_runner(&fake_runner);
        for (int c = 0; c < COLUMN_COUNT; c++) {
            qdb_copy_text(columns[c].name, column_names[c], QDB_NAME_SIZE);
            columns[c].type = column_types[c];
            columns[c].length = column_types[c] == QDB_CHAR ? 20 : qdb_memory_length(column_types[c]);
            columns[c].value = buffers[c];
            columns[c].indicator = QDB_IND_NULL;
        }
        entry.columns.count = COLUMN_COUNT;
        entry.columns.columns = columns;
        range.table = &entry;
        set_int(I, 1);
        set_int(J, 2);
        set_double(D, 2.5);
        set_text(S, "abc");
        set_text(T, "xyz");
        set_text_date(DT, "2024/02/29 10:30:00");
    }
    void TearDown() override
    {
        qdb_eval_release();
        qdb_free_pool(&statement.pool);
        qdb_set_subquery_runner(nullptr);
    }

    void set_int(int c, int v)
    {
        std::memcpy(buffers[c], &v, sizeof v);
        columns[c].indicator = 0;
    }
    void set_double(int c, double v)
    {
        std::memcpy(buffers[c], &v, sizeof v);
        columns[c].indicator = 0;
    }
    void set_text(int c, const char *text)
    {
        qdb_copy_text(buffers[c], text, sizeof buffers[c]);
        columns[c].indicator = 0;
    }
    void set_text_date(int c, const char *text)
    {
        QdbValue value{};
        value.type = QDB_CHAR;
        value.text = const_cast<char *>(text);
        ASSERT_EQ(qdb_convert_into(&value, QDB_DATE, buffers[c], QDB_MEM_DATE), 0) << text;
        columns[c].indicator = 0;
    }
    void set_null(int c) { columns[c].indicator = QDB_IND_NULL; }

    // Parses the statement and binds every column reference of every scope to "t"; bind
    // values are NULL.
    QdbQuerySpec *parse(const std::string &text)
    {
        qdb_eval_release();
        qdb_free_pool(&statement.pool);
        statement = QdbStatement{};
        if (qdb_parse(&statement, text.c_str()) != 0) {
            ADD_FAILURE() << text << ": error " << qdb_error();
            return nullptr;
        }
        for (QdbScope *scope = statement.scopes.first; scope; scope = scope->next)
            for (QdbColumnSpec *colref = scope->specs.first; colref; colref = colref->next) {
                colref->range = &range;
                colref->column = -1;
                for (int c = 0; c < COLUMN_COUNT; c++)
                    if (qdb_compare_nocase(colref->name, column_names[c]) == 0)
                        colref->column = c;
                colref->local = 1;
            }
        for (QdbBind *bind = statement.binds.first; bind; bind = bind->next)
            bind->value.type = QDB_NULL; // every bind value is NULL here
        auto *select = reinterpret_cast<QdbSelectStmt *>(statement.parsed);
        return select->query->block;
    }
    // The truth of a condition over the current row.
    int condition(const std::string &where, int no_subqueries = 0)
    {
        QdbQuerySpec *query = parse("SELECT i FROM t WHERE " + where);
        return query ? qdb_eval_condition(query->table.where, no_subqueries) : 99;
    }
    // The value of one select expression over the current row, held.
    QdbHeldValue value(const std::string &expr)
    {
        QdbHeldValue held;
        QdbQuerySpec *query = parse("SELECT " + expr + " FROM t");
        if (query)
            qdb_eval_held(query->select.first, &held);
        return held;
    }
};

} // namespace exec_test
