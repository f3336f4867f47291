// Helpers of the storage tests: a database in a temporary folder with one table of test rows,
// and readers that collect what a table holds.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "qdb/qdb_alloc.h"
#include "qdb/store/qdb_store.h"
#include "tests/foundation/test_support.h"

namespace store_test {

using test_support::TempDir;

// The test table: id INTEGER NOT NULL, name CHAR(8), amount DOUBLE.
inline const QdbColumnDef test_columns[] = {
    {"id", QDB_INTEGER, 0, 1},
    {"name", QDB_CHAR, 8, 0},
    {"amount", QDB_DOUBLE, 0, 0},
};

struct Row {
    int id = 0;
    std::string name;
    double amount = 0;
    bool name_null = false;
    bool operator==(const Row &o) const
    {
        return id == o.id && name == o.name && amount == o.amount && name_null == o.name_null;
    }
};

// A column array over the three values of a row (name null when name_null).
struct RowValues {
    int id;
    char name[9] = {};
    double amount;
    QdbColumn columns[3] = {};
    QdbColumns array{3, columns};
    explicit RowValues(const Row &row) : id(row.id), amount(row.amount)
    {
        std::strncpy(name, row.name.c_str(), 8);
        void *values[3] = {&id, name, &amount};
        for (int i = 0; i < 3; ++i) {
            std::strcpy(columns[i].name, test_columns[i].name);
            columns[i].type = test_columns[i].type;
            columns[i].length = i == 1 ? 8 : 4;
            columns[i].value = values[i];
        }
        columns[1].indicator = row.name_null ? -1 : 0;
        if (row.name_null)
            columns[1].value = nullptr;
    }
};

// Starts a statement, runs the body, ends the statement (rolled back when the body failed).
template <typename Body> int statement(QdbDatabase *db, Body body)
{
    qdb_clear_error();
    qdb_statement_begin(db);
    int result = body();
    if (result == 0 && qdb_error() == 0) {
        qdb_statement_commit(db);
    } else {
        qdb_statement_rollback(db);
    }
    return qdb_error();
}

inline int insert_rows(QdbDatabase *db, const char *table, const std::vector<Row> &rows)
{
    return statement(db, [&] {
        QdbScan *scan = qdb_open_scan(db, table, nullptr);
        if (!scan)
            return -1;
        int result = 0;
        for (const Row &row : rows) {
            RowValues values(row);
            if ((result = qdb_insert_row(scan, &values.array)) != 0)
                break;
        }
        int err = qdb_error();
        qdb_close_scan(scan);
        qdb_put_error(err);
        return result;
    });
}

inline int commit(QdbDatabase *db)
{
    qdb_clear_error();
    if (qdb_journal_commit(db) != 0)
        return qdb_error();
    qdb_journal_begin(db);
    return qdb_error();
}

inline int rollback(QdbDatabase *db)
{
    qdb_clear_error();
    if (qdb_journal_rollback(db) != 0)
        return qdb_error();
    qdb_journal_begin(db);
    return qdb_error();
}

// Every live row of the table in scan order (optionally ordered by one column); error in *error.
inline std::vector<Row> read_rows(QdbDatabase *db, const char *table, int *error = nullptr,
                                  const char *order_by = nullptr, int direction = 1)
{
    qdb_clear_error();
    std::vector<Row> rows;
    QdbColumn order_columns[1] = {};
    QdbColumns order{1, order_columns};
    if (order_by) {
        std::strcpy(order_columns[0].name, order_by);
        order_columns[0].direction = direction;
    }
    QdbScan *scan = qdb_open_scan(db, table, order_by ? &order : nullptr);
    if (!scan) {
        if (error)
            *error = qdb_error();
        return rows;
    }
    for (;;) {
        Row row;
        char name[9] = {};
        Row blank;
        RowValues target(blank);
        target.columns[1].value = name;
        target.columns[1].length = 8;
        if (qdb_fetch_row(scan, &target.array) != 0)
            break;
        row.id = target.id;
        row.name = name;
        row.amount = target.amount;
        row.name_null = target.columns[1].indicator == -1;
        rows.push_back(row);
    }
    int end = qdb_error();
    qdb_close_scan(scan);
    if (error)
        *error = end == QDB_ENOROWS ? 0 : end;
    return rows;
}

// The open database's file path in a temporary folder, with QDBDIR-style directory prefix.
struct TestDatabase {
    TempDir dir;
    std::string prefix = dir.path() + "/";
    std::string name = "practice.db";
    std::string path() const { return prefix + name; }
    QdbDatabase *open()
    {
        qdb_clear_error();
        return qdb_open_database_files(name.c_str(), prefix.c_str());
    }
    // A new database with the test table, committed, and open.
    QdbDatabase *create_with_table(const char *table = "t")
    {
        qdb_clear_error();
        EXPECT_EQ(qdb_create_database(name.c_str(), prefix.c_str()), 0);
        QdbDatabase *db = open();
        EXPECT_NE(db, nullptr);
        if (!db)
            return nullptr;
        qdb_journal_begin(db);
        EXPECT_EQ(statement(db, [&] { return qdb_create_table(db, table, test_columns, 3, nullptr, 0); }), 0);
        EXPECT_EQ(commit(db), 0);
        return db;
    }
};

inline int close_db(QdbDatabase *db)
{
    qdb_clear_error();
    qdb_journal_commit(db);
    return qdb_close_database_files(db);
}

inline std::vector<Row> numbered_rows(int from, int count)
{
    std::vector<Row> rows;
    for (int i = from; i < from + count; ++i)
        rows.push_back({i, "r" + std::to_string(i), i * 1.5, false});
    return rows;
}

} // namespace store_test

namespace store_test {

// Walks every row of the table: the function answers 0 to keep it, 1 to store the row it
// changed, 2 to delete it.
template <typename Fn> int change_rows(QdbDatabase *db, const char *table, Fn fn)
{
    return statement(db, [&] {
        QdbScan *scan = qdb_open_scan(db, table, nullptr);
        if (!scan)
            return -1;
        int result = 0;
        for (;;) {
            Row blank;
            RowValues target(blank);
            char name[9] = {};
            target.columns[1].value = name;
            target.columns[1].length = 8;
            if (qdb_fetch_row(scan, &target.array) != 0)
                break;
            Row row{target.id, name, target.amount, target.columns[1].indicator == -1};
            int what = fn(row);
            if (what == 1) {
                RowValues values(row);
                result = qdb_update_row(scan, &values.array);
            } else if (what == 2) {
                result = qdb_delete_row(scan);
            }
            if (result != 0)
                break;
        }
        int err = qdb_error();
        qdb_close_scan(scan);
        qdb_put_error(err == QDB_ENOROWS ? 0 : err);
        return result;
    });
}

// Rows by id, for comparing table contents whatever their order in the file.
inline std::map<int, Row> by_id(const std::vector<Row> &rows)
{
    std::map<int, Row> out;
    for (const Row &r : rows)
        out[r.id] = r;
    return out;
}

// A random transaction over the test table: inserts, updates and deletes applied to the
// database and to the model of its rows. Answers the error of the first failing statement.
template <typename Random> int random_transaction(QdbDatabase *db, std::map<int, Row> &model, int &next_id, Random &random)
{
    int inserts = std::uniform_int_distribution<int>(0, 6)(random);
    std::vector<Row> rows;
    for (int i = 0; i < inserts; ++i) {
        int id = next_id++;
        rows.push_back({id, "n" + std::to_string(id % 1000), id * 0.25, id % 7 == 0});
        if (rows.back().name_null)
            rows.back().name.clear();
    }
    if (int error = insert_rows(db, "t", rows))
        return error;
    for (const Row &r : rows)
        model[r.id] = r;
    int modulus = std::uniform_int_distribution<int>(2, 9)(random);
    int pick = std::uniform_int_distribution<int>(0, modulus - 1)(random);
    int error = change_rows(db, "t", [&](Row &row) {
        if (row.id % modulus != pick)
            return 0;
        if (row.id % 2 == 0) {
            model.erase(row.id);
            return 2;
        }
        row.amount += 1;
        row.name = "u" + std::to_string(row.id % 1000);
        row.name_null = false;
        model[row.id] = row;
        return 1;
    });
    return error;
}

} // namespace store_test
