// The engine's answers against SQLite's: the same tables and rows in both, the same statement
// on both, results compared as multisets (as sequences under ORDER BY, SQLite sorting on every
// result column after the ORDER BY items as the engine does). Statements come from a table
// written by hand and from a seeded generator over the subset both understand; each runs with
// the join lookup on and ordered results sorted in memory, then with the plain nested loop and
// ordered results sorted through the disk sort. VNT_QDB_DIFF_COUNT and VNT_QDB_DIFF_SEED set the generator's run.
//
// Deliberate differences kept out of the statements: LIKE is case-sensitive here (SQLite is
// told so); int / int divides as reals and AVG of integers truncates (no division, AVG only of
// reals); integer arithmetic past 4 bytes fails with error 29 where SQLite goes on in 8 (values
// stay small, and a test of their own takes sums and products past 2^31); a text compared with
// a number (only columns of one kind are compared); no JOIN keyword, no UNION, one DISTINCT a
// query (a second is error 10); no subquery in a select list.
#ifdef VNT_HAVE_SQLITE

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sqlite3.h>

#include "tests/qdb/diff_corpus.h"
#include "tests/qdb/qdb_session.h"

namespace {

using namespace qdb_test;
using namespace diff_corpus;

struct Both : QdbSession {
    sqlite3 *lite = nullptr;
    Both()
    {
        EXPECT_EQ(sqlite3_open(":memory:", &lite), SQLITE_OK);
        lite_exec("PRAGMA case_sensitive_like=ON");
        for (const Table &t : tables) {
            EXPECT_EQ(run(create_table(t, "INT", "DOUBLE", "CHAR(6)")), 0);
            lite_exec(create_table(t, "INTEGER", "REAL", "TEXT"));
        }
        for (const std::string &insert : inserts()) {
            EXPECT_EQ(run(insert), 0) << insert;
            lite_exec(insert);
        }
    }
    ~Both() { sqlite3_close(lite); }
    void lite_exec(const std::string &sql)
    {
        char *message = nullptr;
        EXPECT_EQ(sqlite3_exec(lite, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << sql << ": "
                                                                                         << (message ? message : "");
        sqlite3_free(message);
    }
    Rows lite_query(const std::string &sql, bool *ok)
    {
        Rows rows;
        sqlite3_stmt *statement = nullptr;
        *ok = sqlite3_prepare_v2(lite, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK;
        if (!*ok)
            return rows;
        int step;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            Row row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                switch (sqlite3_column_type(statement, i)) {
                case SQLITE_NULL: row.push_back(nul()); break;
                case SQLITE_TEXT: row.push_back(txt(reinterpret_cast<const char *>(sqlite3_column_text(statement, i)))); break;
                default: row.push_back(num(sqlite3_column_double(statement, i))); break;
                }
            }
            rows.push_back(row);
        }
        *ok = step == SQLITE_DONE;
        sqlite3_finalize(statement);
        return rows;
    }
    // The statement on both; order_keys: the ORDER BY text for SQLite (empty: a multiset).
    void compare(const std::string &sql, const std::string &lite_sql, bool ordered)
    {
        bool ok = false;
        Rows expected = lite_query(lite_sql, &ok);
        ASSERT_TRUE(ok) << "SQLite refused: " << lite_sql << ": " << sqlite3_errmsg(lite);
        // With the lookup the results are grouped and sorted in memory; without it, through the
        // disk sort: runs of one row each, then runs of seven (sorted on their number keys first).
        for (int pass = 0; pass < 3; ++pass) {
            int lookup = pass == 0;
            qdb_set_join_lookup(lookup);
            qdb_set_memory_sort_limit(pass == 0 ? 20000 : pass == 1 ? 0 : 7);
            int code = 0;
            Rows rows = query(sql, &code);
            ASSERT_EQ(code, 0) << sql;
            Rows want = expected;
            if (!ordered) {
                std::sort(rows.begin(), rows.end());
                std::sort(want.begin(), want.end());
            }
            ASSERT_EQ(rows, want) << sql << " (pass " << pass << ")\nengine: " << show(rows)
                                  << "\nSQLite: " << show(want);
        }
        qdb_set_join_lookup(1);
        qdb_set_memory_sort_limit(20000);
    }
};

TEST(QdbDifferential, HandWrittenStatements)
{
    Both both;
    for (const char *sql : statements())
        both.compare(sql, sql, false);
    // Ordered, with SQLite given the engine's trailing keys.
    for (const Ordered &o : ordered_statements())
        both.compare(o.sql, o.full, true);
}

TEST(QdbDifferential, GeneratedStatements)
{
    Both both;
    const char *count_text = std::getenv("VNT_QDB_DIFF_COUNT");
    const char *seed_text = std::getenv("VNT_QDB_DIFF_SEED");
    int count = count_text ? std::atoi(count_text) : 300;
    unsigned seed = seed_text ? static_cast<unsigned>(std::strtoul(seed_text, nullptr, 10)) : 20261216u;
    Generator generator(seed);
    for (int i = 0; i < count; ++i) {
        std::string sql, lite;
        bool ordered = false;
        generator.statement(sql, lite, ordered);
        SCOPED_TRACE("statement " + std::to_string(i) + " of seed " + std::to_string(seed));
        both.compare(sql, lite, ordered);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST(QdbDifferential, GeneratedChanges)
{
    Both both;
    ASSERT_EQ(qdb_commit(both.db), 0);
    const char *count_text = std::getenv("VNT_QDB_DIFF_COUNT");
    const char *seed_text = std::getenv("VNT_QDB_DIFF_SEED");
    int count = (count_text ? std::atoi(count_text) : 300) / 5;
    unsigned seed = seed_text ? static_cast<unsigned>(std::strtoul(seed_text, nullptr, 10)) : 20261216u;
    Generator generator(seed + 1);
    for (int i = 0; i < count; ++i) {
        std::string sql;
        const Table *table = nullptr;
        generator.change(sql, table);
        SCOPED_TRACE("change " + std::to_string(i) + " of seed " + std::to_string(seed) + ": " + sql);
        both.lite_exec("BEGIN");
        both.lite_exec(sql);
        ASSERT_EQ(both.run(sql), 0);
        EXPECT_EQ(qdb_rows_changed(), sqlite3_changes(both.lite));
        std::string all = std::string("SELECT * FROM ") + table->name;
        both.compare(all, all, false);
        ASSERT_EQ(qdb_rollback(both.db), 0);
        both.lite_exec("ROLLBACK");
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

// Sums and products past 2^31, of INT columns and of SMALLINT ones (the catalog's, copied into
// SQLite): where the exact value, and every partial sum on the way, fits 4 bytes the engine
// gives SQLite's answer; where it does not, the statement fails with error 29 rather than
// answering a wrapped number (SQLite's answer, in 8 bytes, shows the value past 2^31).
TEST(QdbDifferential, IntegerArithmeticPastTwoToThe31)
{
    Both both;
    const std::string create = "CREATE TABLE w (k INT, v INT)";
    ASSERT_EQ(both.run(create), 0);
    both.lite_exec("CREATE TABLE w (k INTEGER, v INTEGER)");
    const char *rows[] = {"1, 2000000000", "2, 1500000000", "3, -2000000000", "4, 46341",
                          "5, 46340",      "6, 3",          "7, -1",          "8, NULL"};
    for (const char *values : rows) {
        std::string insert = std::string("INSERT INTO w VALUES (") + values + ")";
        ASSERT_EQ(both.run(insert), 0);
        both.lite_exec(insert);
    }
    // The catalog's SMALLINT columns, as SQLite's cat.
    both.lite_exec("CREATE TABLE cat (ctype INTEGER, length INTEGER)");
    for (const Row &row : both.query("SELECT ctype, length FROM syscols"))
        both.lite_exec("INSERT INTO cat VALUES (" + std::to_string(static_cast<long>(row[0].number)) + ", " +
                       std::to_string(static_cast<long>(row[1].number)) + ")");
    struct Case {
        const char *sql;
        const char *lite;    // SQLite's form (the catalog as cat), or null for the same
        const char *witness; // overflows: SQLite's value past 2^31; null when the answer fits
    } cases[] = {
        {"SELECT SUM(v) FROM w WHERE v > 0", nullptr, "SELECT SUM(v) FROM w WHERE v > 0"},
        {"SELECT SUM(v) FROM w WHERE v < 100000", nullptr, nullptr},
        {"SELECT SUM(v), COUNT(*) FROM w WHERE v > 1000000000 AND k = 1", nullptr, nullptr},
        {"SELECT AVG(v) FROM w WHERE v > 1000000000", nullptr, "SELECT SUM(v) FROM w WHERE v > 1000000000"},
        {"SELECT k, SUM(v) FROM w GROUP BY k", nullptr, nullptr},
        {"SELECT k, v * v FROM w WHERE v = 46340", nullptr, nullptr},
        {"SELECT k, v * v FROM w WHERE v = 46341", nullptr, "SELECT v * v FROM w WHERE v = 46341"},
        {"SELECT k, v - 200000000 FROM w WHERE v < 0", nullptr, "SELECT MIN(v - 200000000) FROM w"},
        {"SELECT k, v + v FROM w WHERE k > 3", nullptr, nullptr},
        {"SELECT COUNT(*) FROM w WHERE v * 2 > 0", nullptr, "SELECT MAX(v * 2) FROM w"},
        {"SELECT k FROM w WHERE k = 7 AND v * 1000000000 < 0", nullptr, nullptr},
        {"SELECT k, -v FROM w", nullptr, nullptr},
        {"SELECT SUM(ctype * ctype * ctype) FROM syscols", "SELECT SUM(ctype * ctype * ctype) FROM cat", nullptr},
        {"SELECT ctype * ctype * ctype * ctype * length FROM syscols",
         "SELECT ctype * ctype * ctype * ctype * length FROM cat",
         "SELECT MAX(ctype * ctype * ctype * ctype * length) FROM cat"},
        {"SELECT SUM(length * 100000000) FROM syscols", "SELECT SUM(length * 100000000) FROM cat",
         "SELECT MAX(length * 100000000) FROM cat"},
        {"SELECT SUM(length * length * length * length * length * length * length) FROM syscols",
         "SELECT SUM(length * length * length * length * length * length * length) FROM cat",
         "SELECT MAX(length * length * length * length * length * length * length) FROM cat"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        if (!c.witness) {
            both.compare(c.sql, c.lite ? c.lite : c.sql, false);
            continue;
        }
        bool ok = false;
        Rows past = both.lite_query(c.witness, &ok);
        ASSERT_TRUE(ok && past.size() == 1 && past[0][0].kind == Cell::NUMBER);
        EXPECT_GT(std::fabs(past[0][0].number), 2147483647.0) << "not past 2^31 after all";
        int code = 0;
        both.query(c.sql, &code);
        EXPECT_EQ(code, QDB_ERANGE);
    }
    // A change that overflows fails with the same error and changes nothing.
    EXPECT_EQ(both.run("UPDATE w SET v = v * 2 WHERE k < 3"), QDB_ERANGE);
    both.compare("SELECT * FROM w", "SELECT * FROM w", false);
    EXPECT_EQ(both.run("UPDATE w SET v = v * 2 WHERE k > 3"), 0);
    both.lite_exec("UPDATE w SET v = v * 2 WHERE k > 3");
    both.compare("SELECT * FROM w", "SELECT * FROM w", false);
}

} // namespace

#endif
