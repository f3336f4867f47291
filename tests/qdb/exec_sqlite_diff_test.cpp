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
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <sqlite3.h>

#include "tests/qdb/diff_corpus.h"
#include "tests/qdb/qdb_session.h"

namespace {

using namespace qdb_test;
using namespace diff_corpus;

// A value given to both engines as the bind ":c": a whole number ('i'), a real ('r'), a text
// ('t') or a null ('n'), written as its literal.
struct Bound {
    char kind;
    std::string literal;

    std::string text() const { return kind == 't' ? literal.substr(1, literal.size() - 2) : literal; }
    void bind_lite(sqlite3_stmt *statement) const
    {
        int at = sqlite3_bind_parameter_index(statement, ":c");
        switch (kind) {
        case 'i': sqlite3_bind_int(statement, at, std::atoi(literal.c_str())); break;
        case 'r': sqlite3_bind_double(statement, at, std::atof(literal.c_str())); break;
        case 't': sqlite3_bind_text(statement, at, text().c_str(), -1, SQLITE_TRANSIENT); break;
        default: sqlite3_bind_null(statement, at); break;
        }
    }
    // The engine's bind array and the value it points at.
    struct Engine {
        int integer = 0;
        double real = 0;
        std::string text;
        short null = -1;
        QdbColumnArray *array = nullptr;
        ~Engine() { qdb_free_column_array(array); }
    };
    QdbColumnArray *bind_engine(Engine &e) const
    {
        e.array = qdb_new_column_array(1);
        QdbColumnEntry &entry = e.array->entries[0];
        std::snprintf(entry.name, sizeof entry.name, "c");
        switch (kind) {
        case 'i':
            e.integer = std::atoi(literal.c_str());
            entry.type = QDB_INTEGER, entry.length = 4, entry.value = &e.integer;
            break;
        case 'r':
            e.real = std::atof(literal.c_str());
            entry.type = QDB_DOUBLE, entry.length = 8, entry.value = &e.real;
            break;
        case 't':
            e.text = text();
            entry.type = QDB_CHAR, entry.length = static_cast<short>(e.text.size()), entry.value = e.text.data();
            break;
        default: entry.type = QDB_INTEGER, entry.length = 0, entry.indicator = &e.null; break;
        }
        return e.array;
    }
};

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
    Rows lite_query(const std::string &sql, bool *ok, const Bound *bound = nullptr)
    {
        Rows rows;
        sqlite3_stmt *statement = nullptr;
        *ok = sqlite3_prepare_v2(lite, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK;
        if (!*ok)
            return rows;
        if (bound)
            bound->bind_lite(statement);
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
    // passes: the first of the three ways below to run (all three by default).
    void compare(const std::string &sql, const std::string &lite_sql, bool ordered, const Bound *bound = nullptr,
                 int passes = 3)
    {
        bool ok = false;
        Rows expected = lite_query(lite_sql, &ok, bound);
        ASSERT_TRUE(ok) << "SQLite refused: " << lite_sql << ": " << sqlite3_errmsg(lite);
        // With the lookup the results are grouped and sorted in memory; without it, through the
        // disk sort: runs of one row each, then runs of seven (sorted on their number keys first).
        for (int pass = 0; pass < passes; ++pass) {
            int lookup = pass == 0;
            qdb_set_join_lookup(lookup);
            qdb_set_memory_sort_limit(pass == 0 ? 20000 : pass == 1 ? 0 : 7);
            int code = 0;
            Bound::Engine binds;
            Rows rows = query(sql, &code, bound ? bound->bind_engine(binds) : nullptr);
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

// Every comparison operator, on each kind of column the engine stores (whole numbers of 4 and,
// in the catalog, of 2 bytes, reals of 8 and 4, texts), against whole, fractional, negative and
// text values, given as literals and as binds, on either side; each through every way the engine
// decides a comparison: on the stored row (the leading conjuncts of WHERE, for a plain query and
// for an ordered one), on the decoded row (after a conjunct that is no such test), and by the
// general walk (the column's value through a subquery). Where the engine reads a text as a
// number SQLite is told to (CAST AS REAL).
TEST(QdbDifferential, ComparisonsOfEveryColumnKindWithEveryKindOfValue)
{
    Both both;
    ASSERT_EQ(both.run("CREATE TABLE v (k INT, i INT, r DOUBLE, f FLOAT, s CHAR(10))"), 0);
    both.lite_exec("CREATE TABLE v (k INTEGER, i INTEGER, r REAL, f REAL, s TEXT)");
    // FLOAT values a float holds exactly, so that widening one to compare it changes nothing.
    const char *rows[] = {
        "1, 60000, 60000.5, 60000.5, '60000'", "2, 60001, 60000.0, 2, '60000.5'", "3, -3, -3.5, -3.5, '-3'",
        "4, 0, 0.5, 0.5, 'abc'",               "5, NULL, NULL, NULL, NULL",        "6, 2, 2, 60000, 'ab'",
        "7, -4, -3, 0, '2'",                   "8, 59999, 2.5, -2.75, '10'",       "9, 61000, -2.75, 60001, '-3.5'",
        "10, 1, 60001, -3, '0.5'",
    };
    for (const char *values : rows) {
        std::string insert = std::string("INSERT INTO v VALUES (") + values + ")";
        ASSERT_EQ(both.run(insert), 0) << insert;
        both.lite_exec(insert);
    }
    // The catalog's SMALLINT columns, as SQLite's cat.
    both.lite_exec("CREATE TABLE cat (ctype INTEGER, length INTEGER)");
    for (const Row &row : both.query("SELECT ctype, length FROM syscols"))
        both.lite_exec("INSERT INTO cat VALUES (" + std::to_string(static_cast<long>(row[0].number)) + ", " +
                       std::to_string(static_cast<long>(row[1].number)) + ")");
    struct Column {
        const char *table, *lite_table; // the engine's table and SQLite's
        const char *shown;              // the result: the key, or every column of a table without one
        const char *key;                // what the subquery finds the row by
        const char *order;              // SQLite's ORDER BY: the engine sorts on every result column
        const char *name;
        bool text;
    } columns[] = {
        {"v", "v", "t.k", "u.k = t.k", " ORDER BY 1", "i", false},
        {"v", "v", "t.k", "u.k = t.k", " ORDER BY 1", "r", false},
        {"v", "v", "t.k", "u.k = t.k", " ORDER BY 1", "f", false},
        {"v", "v", "t.k", "u.k = t.k", " ORDER BY 1", "s", true},
        {"syscols", "cat", "t.ctype, t.length", "u.ctype = t.ctype AND u.length = t.length", " ORDER BY 1, 2", "length",
         false},
    };
    const Bound values[] = {
        {'i', "0"},       {'i', "2"},       {'i', "60000"},   {'i', "-3"},       {'i', "8"},
        {'r', "60000.5"}, {'r', "60000.0"}, {'r', "-3.5"},    {'r', "0.5"},      {'r', "-2.75"},
        {'r', "7.5"},     {'t', "'60000'"}, {'t', "'60000.5'"}, {'t', "'-3'"},   {'t', "'abc'"},
        {'t', "'2'"},     {'t', "'ab'"},    {'t', "'8.5'"},   {'n', "NULL"},
    };
    const char *operators[] = {"=", "<>", "<", ">", "<=", ">="};
    auto mirrored = [](const std::string &op) {
        return op == "<" ? ">" : op == ">" ? "<" : op == "<=" ? ">=" : op == ">=" ? "<=" : op;
    };
    for (const Column &column : columns) {
        for (const Bound &value : values) {
            // A text read as a number where the other side is a number.
            bool read_as_number = value.kind == 't' && !column.text;
            bool column_as_number = column.text && (value.kind == 'i' || value.kind == 'r');
            for (bool bind : {false, true}) {
                if (!bind && value.kind == 'n')
                    continue; // NULL is no literal of a comparison: only a bind gives it
                std::string given = bind ? ":c" : value.literal;
                std::string lite_given = read_as_number ? "CAST(" + given + " AS REAL)" : given;
                std::string col = std::string("t.") + column.name;
                std::string lite_col = column_as_number ? "CAST(" + col + " AS REAL)" : col;
                std::string general = std::string("(SELECT MIN(u.") + column.name + ") FROM " + column.table +
                                      " u WHERE " + column.key + ")";
                std::string select = std::string("SELECT ") + column.shown + " FROM ";
                for (const char *op : operators) {
                    for (bool flipped : {false, true}) {
                        auto comparison = [&](const std::string &left, const std::string &right) {
                            return flipped ? right + " " + op + " " + left : left + " " + op + " " + right;
                        };
                        std::string lite = select + column.lite_table + " t WHERE " + comparison(lite_col, lite_given);
                        SCOPED_TRACE(lite + (bind ? " with :c = " + value.literal : ""));
                        const Bound *bound = bind ? &value : nullptr;
                        std::string engine = select + column.table + " t WHERE ";
                        // With the equality lookup and without it; the sort is not what is tried here.
                        both.compare(engine + comparison(col, given), lite, false, bound, 2);
                        both.compare(engine + comparison(col, given) + " ORDER BY 1", lite + column.order, true, bound, 1);
                        both.compare(engine + "t." + column.name + " IS NOT NULL AND " + comparison(col, given), lite,
                                     false, bound, 2);
                        // A subquery stands on the right only: the value goes left, the order turned.
                        std::string turned = flipped ? op : mirrored(op);
                        both.compare(engine + given + " " + turned + " " + general, lite, false, bound, 1);
                        if (::testing::Test::HasFatalFailure())
                            return;
                    }
                }
            }
        }
    }
}

// Aggregates over a whole table, without GROUP BY (its rows read in one pass, running values
// only) and with it: nulls among the values and values all null, no row at all (an empty table,
// a condition nothing meets), texts, reals, and whole numbers and reals in one expression; a
// subquery in the condition, HAVING, and the aggregates in expressions. Each also over the same
// table joined with a table of one row, which gathers the rows before aggregating them.
TEST(QdbDifferential, WholeTableAggregatesAnswerAsSqlite)
{
    Both both;
    ASSERT_EQ(both.run("CREATE TABLE e (k INT, n INT, s CHAR(6), d DOUBLE)"), 0);
    both.lite_exec("CREATE TABLE e (k INTEGER, n INTEGER, s TEXT, d REAL)");
    ASSERT_EQ(both.run("CREATE TABLE one (x INT)"), 0);
    both.lite_exec("CREATE TABLE one (x INTEGER)");
    ASSERT_EQ(both.run("INSERT INTO one VALUES (1)"), 0);
    both.lite_exec("INSERT INTO one VALUES (1)");
    const char *selects[] = {
        "SELECT MIN(n), MAX(n), SUM(n), COUNT(n), COUNT(*) FROM %",
        "SELECT MIN(d), MAX(d), SUM(d) FROM %",
        "SELECT MIN(s), MAX(s), COUNT(s) FROM %",
        "SELECT MIN(n + d), MAX(n * d), SUM(n + d), SUM(d - n) FROM %",
        "SELECT MAX(n) - MIN(n), SUM(d) * 2, MIN(k) + MAX(d) FROM %",
        "SELECT MAX(n), SUM(d), MIN(s) FROM % WHERE n IS NULL",
        "SELECT SUM(n), MIN(s), MAX(d), COUNT(*) FROM % WHERE k > 100",
        "SELECT MIN(t.k), MAX(t.s), SUM(t.n) FROM % WHERE t.n > (SELECT MIN(u.m) FROM b u WHERE u.k = t.k)",
        "SELECT k, MIN(n), MAX(s), SUM(d) FROM % GROUP BY k",
        "SELECT s, SUM(n), COUNT(*) FROM % GROUP BY s HAVING MIN(d) < 2",
        "SELECT n, MAX(d) FROM % WHERE k < 4 GROUP BY n",
    };
    for (const char *table : {"a", "e"}) {
        for (const char *select : selects) {
            for (bool joined : {false, true}) {
                std::string sql = select;
                std::string from = std::string(table) + " t" + (joined ? ", one" : "");
                sql.replace(sql.find('%'), 1, from);
                SCOPED_TRACE(sql);
                both.compare(sql, sql, false);
                if (::testing::Test::HasFatalFailure())
                    return;
            }
        }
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
