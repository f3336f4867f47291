// Statements through the engine's interface: queries over joined, grouped and ordered tables
// with their expected rows, the errors resolution and execution give, conversions on insert,
// a failing statement undone alone, commit and rollback, binds and fetch, and the registry.
#include <gtest/gtest.h>

#include <cstring>

#include "qdb/store/qdb_store.h"
#include "tests/qdb/qdb_session.h"

namespace {

using namespace qdb_test;

struct Practice : QdbSession {
    Practice()
    {
        const char *setup[] = {
            "CREATE TABLE p (id INT NOT NULL, name CHAR(10), age INT, weight DOUBLE, born DATETIME)",
            "CREATE TABLE v (pid INT, doc CHAR(4), fee DOUBLE)",
            "CREATE TABLE e (x INT)",
            "INSERT INTO p VALUES (1, 'ann', 34, 61.5, '1990/05/01 00:00:00')",
            "INSERT INTO p VALUES (2, 'bob', 51, 80.25, '1973/01/02 08:30:00')",
            "INSERT INTO p VALUES (3, 'cy', NULL, NULL, NULL)",
            "INSERT INTO p (id, name, age) VALUES (4, 'dee', 29)",
            "INSERT INTO v VALUES (1, 'gp', 20)",
            "INSERT INTO v VALUES (2, 'gp', 20)",
            "INSERT INTO v VALUES (1, 'ent', 75.5)",
            "INSERT INTO v VALUES (3, 'gp', 30)",
            "INSERT INTO v VALUES (9, 'x', NULL)",
            "INSERT INTO v VALUES (NULL, 'gp', 20)",
        };
        for (const char *sql : setup)
            EXPECT_EQ(run(sql), 0) << sql;
    }
};

struct QueryCase {
    const char *sql;
    Rows expected;
};

TEST(QdbStatement, QueriesGiveTheirRows)
{
    Practice db;
    const QueryCase cases[] = {
        {"SELECT id, name FROM p WHERE age > 30 ORDER BY id", {{num(1), txt("ann")}, {num(2), txt("bob")}}},
        {"SELECT name FROM p WHERE age IS NULL", {{txt("cy")}}},
        {"SELECT name, age FROM p ORDER BY age DESC",
         {{txt("bob"), num(51)}, {txt("ann"), num(34)}, {txt("dee"), num(29)}, {txt("cy"), nul()}}},
        {"SELECT age, name FROM p ORDER BY age", {{nul(), txt("cy")}, {num(29), txt("dee")}, {num(34), txt("ann")}, {num(51), txt("bob")}}},
        {"SELECT p.name, v.doc FROM p, v WHERE p.id = v.pid ORDER BY 1, 2",
         {{txt("ann"), txt("ent")}, {txt("ann"), txt("gp")}, {txt("bob"), txt("gp")}, {txt("cy"), txt("gp")}}},
        {"SELECT pid, COUNT(*), SUM(fee) FROM v GROUP BY pid ORDER BY pid",
         {{nul(), num(1), num(20)}, {num(1), num(2), num(95.5)}, {num(2), num(1), num(20)},
          {num(3), num(1), num(30)}, {num(9), num(1), nul()}}},
        {"SELECT COUNT(DISTINCT fee), COUNT(fee), COUNT(*) FROM v", {{num(3), num(5), num(6)}}},
        {"SELECT SUM(DISTINCT fee) FROM v", {{num(125.5)}}},
        {"SELECT doc, COUNT(DISTINCT fee) FROM v GROUP BY doc ORDER BY doc",
         {{txt("ent"), num(1)}, {txt("gp"), num(2)}, {txt("x"), num(0)}}},
        {"SELECT COUNT(*), MAX(x), SUM(x) FROM e", {{num(0), nul(), nul()}}},
        {"SELECT x FROM e GROUP BY x", {}},
        {"SELECT doc FROM v GROUP BY doc HAVING COUNT(*) > 1", {{txt("gp")}}},
        {"SELECT DISTINCT doc FROM v ORDER BY doc DESC", {{txt("x")}, {txt("gp")}, {txt("ent")}}},
        {"SELECT name FROM p WHERE EXISTS (SELECT * FROM v WHERE v.pid = p.id AND v.fee > 50)", {{txt("ann")}}},
        {"SELECT name FROM p WHERE id IN (SELECT pid FROM v WHERE doc = 'gp') ORDER BY name",
         {{txt("ann")}, {txt("bob")}, {txt("cy")}}},
        {"SELECT name FROM p WHERE id NOT IN (SELECT pid FROM v)", {}}, // a NULL in the list
        {"SELECT name FROM p WHERE id > ALL (SELECT x FROM e) AND id < 2", {{txt("ann")}}},
        {"SELECT name FROM p WHERE id = ANY (SELECT x FROM e)", {}},
        {"SELECT name FROM p WHERE 25 < (SELECT MAX(fee) FROM v WHERE v.pid = p.id) ORDER BY 1",
         {{txt("ann")}, {txt("cy")}}},
        {"SELECT 10 / 4, 7 - 2 * 3 FROM p WHERE id = 1", {{num(2.5), num(1)}}},
        {"SELECT id FROM p WHERE '12' = 12 AND 10 / 4 = 2.5 AND id = 1", {{num(1)}}},
        {"SELECT id FROM p WHERE age <> age OR weight = weight + 1", {}},
        {"SELECT id FROM p WHERE NOT (age > 40) ORDER BY id", {{num(1)}, {num(4)}}},
        {"SELECT name FROM p WHERE name LIKE '%n%' ORDER BY 1", {{txt("ann")}}},
        {"SELECT name FROM p WHERE age BETWEEN 30 AND 60 ORDER BY 1", {{txt("ann")}, {txt("bob")}}},
        {"SELECT born FROM p WHERE id = 2", {{txt("1973/01/02 08:30:00")}}},
        {"SELECT a.id, b.id FROM p a, p b WHERE a.id + 1 = b.id AND b.age > 40", {{num(1), num(2)}}},
        {"SELECT * FROM e", {}},
        {"SELECT born, name FROM p ORDER BY born DESC",
         {{txt("1990/05/01 00:00:00"), txt("ann")}, {txt("1973/01/02 08:30:00"), txt("bob")},
          {nul(), txt("cy")}, {nul(), txt("dee")}}},
        {"SELECT DISTINCT doc, fee FROM v ORDER BY 2 DESC, 1",
         {{txt("ent"), num(75.5)}, {txt("gp"), num(30)}, {txt("gp"), num(20)}, {txt("x"), nul()}}},
    };
    // With the lookup, ordered results are sorted in memory; without it, through the disk sort.
    for (int lookup = 1; lookup >= 0; --lookup) {
        qdb_set_join_lookup(lookup);
        qdb_set_memory_sort_limit(lookup ? 20000 : 0);
        for (const QueryCase &c : cases) {
            Rows rows = db.query(c.sql);
            bool ordered = std::strstr(c.sql, "ORDER BY") != nullptr;
            Rows expected = c.expected;
            if (!ordered) {
                std::sort(rows.begin(), rows.end());
                std::sort(expected.begin(), expected.end());
            }
            EXPECT_EQ(rows, expected) << c.sql << " lookup " << lookup << ": " << show(rows);
        }
    }
    qdb_set_join_lookup(1);
    qdb_set_memory_sort_limit(20000);
}

// Past the sort limit rows go to the disk sort as they come, laid out from the first ones; a
// later longer text, or a value where the first rows held only NULLs, brings them all back.
// Every limit gives the rows and order of the sort in memory.
TEST(QdbStatement, OrderedRowsStreamedToTheDiskSortGiveTheSameRows)
{
    QdbSession db;
    ASSERT_EQ(db.run("CREATE TABLE t (k INT, s CHAR(12), x DOUBLE)"), 0);
    for (int i = 0; i < 40; ++i) {
        std::string k = i < 15 ? "NULL" : std::to_string(i * 7 % 11);
        std::string text(static_cast<size_t>(i % 13 < 12 ? i % 13 : 1), static_cast<char>('a' + i % 3));
        ASSERT_EQ(db.run("INSERT INTO t VALUES (" + k + ", '" + text + "', " + std::to_string(i % 5) + ".5)"), 0);
    }
    const char *queries[] = {
        "SELECT s, k FROM t ORDER BY k", "SELECT k, s FROM t ORDER BY s DESC, k",
        "SELECT DISTINCT x, k FROM t ORDER BY 2 DESC", "SELECT x FROM t WHERE k > 3 ORDER BY x",
        "SELECT a.s, b.k FROM t a, t b WHERE a.k = b.k AND a.x < 2 ORDER BY 1, 2",
    };
    for (const char *sql : queries) {
        qdb_set_memory_sort_limit(20000);
        Rows in_memory = db.query(sql);
        for (long limit : {0L, 3L, 20L}) {
            qdb_set_memory_sort_limit(limit);
            EXPECT_EQ(db.query(sql), in_memory) << sql << " limit " << limit;
        }
    }
    qdb_set_memory_sort_limit(20000);
}

// An ordered result bigger than the sort's memory: held rows go to runs once they fill a
// quarter of it, and more runs than one merge takes are merged in passes first. The rows and
// their order are those of the sort in memory.
TEST(QdbStatement, OrderedResultPastTheSortMemoryGivesTheSameRows)
{
    QdbSession db;
    ASSERT_EQ(db.run("CREATE TABLE t (k INT, s CHAR(20), x DOUBLE)"), 0);
    ASSERT_EQ(db.run("CREATE TABLE u (k INT)"), 0);
    for (int i = 0; i < 4000; ++i) {
        std::string k = i % 9 == 0 ? "NULL" : std::to_string(i * 7919 % 1013);
        ASSERT_EQ(db.run("INSERT INTO t VALUES (" + k + ", 'r" + std::to_string(i * 31 % 577) + "', " +
                         std::to_string(i % 17) + ".25)"),
                  0);
    }
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(db.run("INSERT INTO u VALUES (" + std::to_string(i) + ")"), 0);
    const char *queries[] = {
        "SELECT k, s, x FROM t ORDER BY x DESC, s", "SELECT DISTINCT s FROM t ORDER BY 1",
        "SELECT s, k FROM t WHERE k > 500 ORDER BY k", "SELECT t.k, u.k FROM t, u WHERE t.x < 3 ORDER BY 2, 1",
    };
    for (const char *sql : queries) {
        qdb_set_sort_memory(64L << 20);
        Rows in_memory = db.query(sql);
        ASSERT_GT(in_memory.size(), 100u) << sql;
        qdb_set_sort_memory(64L << 10);
        for (long limit : {20000L, 50L}) {
            qdb_set_memory_sort_limit(limit);
            EXPECT_EQ(db.query(sql), in_memory) << sql << " limit " << limit;
        }
    }
    qdb_set_sort_memory(4L << 20);
    qdb_set_memory_sort_limit(20000);
}

// A grouped block with a DISTINCT aggregate gathers its rows by group, past the sort limit in a
// work file ordered by the disk sort (several runs merged here); one without adds each row to
// its group as found. The groups, their order and every aggregate must be the same each way.
TEST(QdbStatement, LargeGroupingThroughTheWorkFileGivesTheSameRows)
{
    QdbSession db;
    ASSERT_EQ(db.run("CREATE TABLE g (k INT, x DOUBLE, t CHAR(6))"), 0);
    ASSERT_EQ(db.run("CREATE TABLE h (k INT, w INT)"), 0);
    for (int i = 0; i < 3000; ++i) {
        std::string k = i % 7 == 0 ? "NULL" : std::to_string(i * 37 % 101);
        ASSERT_EQ(db.run("INSERT INTO g VALUES (" + k + ", " + std::to_string(i) + ".1, 't" +
                         std::to_string(i % 13) + "')"),
                  0);
    }
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(db.run("INSERT INTO h VALUES (" + std::to_string(i * 3 % 101) + ", " + std::to_string(i % 4) + ")"), 0);
    const char *queries[] = {
        "SELECT k, COUNT(*), SUM(x), MIN(t), MAX(x) FROM g GROUP BY k",
        "SELECT t, k, AVG(x), COUNT(DISTINCT k) FROM g GROUP BY t, k HAVING COUNT(*) > 2",
        "SELECT h.w, COUNT(*), SUM(g.x) FROM g, h WHERE g.k = h.k GROUP BY h.w",
        "SELECT h.w, COUNT(DISTINCT g.t), SUM(g.x) FROM g, h WHERE g.k = h.k GROUP BY h.w",
        "SELECT g.t, h.w, COUNT(*) FROM g, h WHERE g.k < h.k AND h.w = 1 GROUP BY g.t, h.w ORDER BY 3",
        "SELECT COUNT(*), SUM(x) FROM g WHERE k > 50",
        "SELECT COUNT(*), SUM(x) FROM g WHERE k > 1000",
        "SELECT k FROM g WHERE k > 1000 GROUP BY k",
    };
    for (const char *sql : queries) {
        for (int lookup = 1; lookup >= 0; --lookup) {
            qdb_set_join_lookup(lookup);
            qdb_set_memory_sort_limit(20000);
            Rows in_memory = db.query(sql);
            qdb_set_memory_sort_limit(10);
            Rows spilled = db.query(sql);
            EXPECT_EQ(spilled, in_memory) << sql << " lookup " << lookup << ": " << show(spilled);
        }
    }
    // Both ways of grouping: the same groups in the same order with the same sums.
    for (long limit : {20000L, 10L}) {
        qdb_set_memory_sort_limit(limit);
        Rows at_once = db.query("SELECT k, COUNT(*), SUM(x) FROM g GROUP BY k");
        Rows gathered = db.query("SELECT k, COUNT(*), SUM(x), COUNT(DISTINCT t) FROM g GROUP BY k");
        ASSERT_EQ(gathered.size(), at_once.size());
        for (Row &row : gathered)
            row.pop_back();
        EXPECT_EQ(gathered, at_once) << limit;
    }
    qdb_set_join_lookup(1);
    qdb_set_memory_sort_limit(20000);
    Rows counts = db.query("SELECT COUNT(*) FROM g GROUP BY k");
    double total = 0;
    for (const Row &row : counts)
        total += row[0].number;
    EXPECT_EQ(total, 3000);
    EXPECT_EQ(counts.size(), 102u); // every remainder of 101, and NULL
}

TEST(QdbStatement, ErrorsOfResolutionAndExecution)
{
    Practice db;
    const std::pair<const char *, int> cases[] = {
        {"SELECT nothing FROM p", 8},
        {"SELECT id FROM p, v WHERE id = pid AND doc = name AND id = id", 0},
        {"SELECT name FROM p a, p b", 7},
        {"SELECT id, name FROM p ORDER BY 3", 8},
        {"SELECT id FROM p ORDER BY 1, id", 7},
        {"INSERT INTO p VALUES (1, 'x', 3)", 34},
        {"INSERT INTO p (id, id) VALUES (1, 2)", 11},
        {"INSERT INTO p (id, nope) VALUES (1, 2)", 8},
        {"SELECT id FROM p UNION SELECT pid FROM v", 14},
        {"SELECT id, name FROM p UNION SELECT pid FROM v", 35},
        {"SELEC id FROM p", 10},
        {"SELECT id FROM missing", 24},
        {"INSERT INTO p (name) VALUES ('z')", 45},
        {"CREATE TABLE p (a INT)", 22},
        {"UPDATE p SET born = 'never' WHERE id = 1", 25},
        {"SELECT id FROM p WHERE id = (SELECT pid FROM v)", 38},
    };
    for (const auto &[sql, expected] : cases) {
        int code = -1;
        db.query(sql, &code);
        EXPECT_EQ(code, expected) << sql;
    }
    // Nothing of the refused statements is left.
    EXPECT_EQ(db.query("SELECT COUNT(*) FROM p"), (Rows{{num(4)}}));
}

TEST(QdbStatement, TextIntoNumbersWarnsAndAFailingStatementIsUndoneAlone)
{
    Practice db;
    const std::pair<const char *, int> inserts[] = {{"'abc'", 16}, {"'12abc'", 0}, {"' 12'", 16}};
    int id = 100;
    for (const auto &[value, warning] : inserts) {
        std::string sql = "INSERT INTO p (id, age) VALUES (" + std::to_string(id++) + ", " + value + ")";
        QdbStatement *statement = nullptr;
        ASSERT_EQ(qdb_new_statement(db.db, &statement, "w"), 0);
        ASSERT_EQ(qdb_prepare(statement, sql.c_str()), 0);
        EXPECT_EQ(qdb_execute(statement, nullptr), 0) << sql;
        EXPECT_EQ(qdb_warning(), warning) << sql;
        qdb_free_statement(statement);
    }
    EXPECT_EQ(db.query("SELECT id, age FROM p WHERE id >= 100 ORDER BY id"),
              (Rows{{num(100), num(0)}, {num(101), num(12)}, {num(102), num(0)}}));
    // The third row's text is no date: the two rows changed before it are back as they were.
    ASSERT_EQ(db.run("CREATE TABLE t (n INT, s CHAR(20), d DATETIME)"), 0);
    ASSERT_EQ(db.run("INSERT INTO t (n, s) VALUES (1, '2001/01/01 00:00:00')"), 0);
    ASSERT_EQ(db.run("INSERT INTO t (n, s) VALUES (2, '2002/02/02 00:00:00')"), 0);
    ASSERT_EQ(db.run("INSERT INTO t (n, s) VALUES (3, '2003/02/30 00:00:00')"), 0);
    EXPECT_EQ(db.run("UPDATE t SET d = s"), 25);
    EXPECT_EQ(db.query("SELECT COUNT(*) FROM t WHERE d IS NULL"), (Rows{{num(3)}}));
    EXPECT_EQ(db.run("DELETE FROM t WHERE n < 3"), 0);
    EXPECT_EQ(qdb_rows_changed(), 2);
    EXPECT_EQ(db.run("UPDATE t SET d = '2003/02/28 10:00:00', n = n + 10"), 0);
    EXPECT_EQ(db.query("SELECT n, d FROM t"), (Rows{{num(13), txt("2003/02/28 10:00:00")}}));
}

// UPDATE and DELETE read each row's columns where the table keeps them: a column set to NULL
// loses its value, SET expressions see the row as it was, conditions on columns not set.
TEST(QdbStatement, UpdateAndDeleteChangeTheRowsTheyRead)
{
    Practice db;
    EXPECT_EQ(db.run("UPDATE p SET age = NULL, weight = age + 0.5 WHERE id = 1"), 0);
    EXPECT_EQ(qdb_rows_changed(), 1);
    EXPECT_EQ(db.run("UPDATE p SET born = NULL, name = NULL WHERE name = 'bob'"), 0);
    EXPECT_EQ(db.run("UPDATE p SET age = id * 10, id = age WHERE born IS NULL AND age > 20"), 0);
    EXPECT_EQ(qdb_rows_changed(), 2);
    EXPECT_EQ(db.query("SELECT id, name, age, weight, born FROM p ORDER BY name"),
              (Rows{{num(51), nul(), num(20), num(80.25), nul()},
                    {num(1), txt("ann"), nul(), num(34.5), txt("1990/05/01 00:00:00")},
                    {num(3), txt("cy"), nul(), nul(), nul()},
                    {num(29), txt("dee"), num(40), nul(), nul()}}));
    EXPECT_EQ(db.run("UPDATE p SET id = NULL WHERE id = 3"), 45) << "id is NOT NULL";
    EXPECT_EQ(db.query("SELECT COUNT(*) FROM p WHERE id = 3"), (Rows{{num(1)}}));
    EXPECT_EQ(db.run("DELETE FROM v WHERE fee > 25"), 0);
    EXPECT_EQ(qdb_rows_changed(), 2);
    EXPECT_EQ(db.query("SELECT pid, doc FROM v ORDER BY pid"),
              (Rows{{nul(), txt("gp")}, {num(1), txt("gp")}, {num(2), txt("gp")}, {num(9), txt("x")}}));
    EXPECT_EQ(db.run("DELETE FROM v"), 0);
    EXPECT_EQ(qdb_rows_changed(), 4);
    EXPECT_EQ(db.query("SELECT COUNT(*) FROM v"), (Rows{{num(0)}}));
}

// A time out of the clock's range is stored as given, as a comparison already takes it.
TEST(QdbStatement, ATimeOutOfRangeIsStoredAsGiven)
{
    Practice db;
    EXPECT_EQ(db.run("UPDATE p SET born = '2001/03/01 25:61:61' WHERE id = 1"), 0);
    EXPECT_EQ(db.query("SELECT born FROM p WHERE born = '2001/03/01 25:61:61'"),
              (Rows{{txt("2001/03/01 25:61:61")}}));
}

TEST(QdbStatement, CommitRollbackAndReopen)
{
    Practice db;
    ASSERT_EQ(qdb_commit(db.db), 0);
    ASSERT_EQ(db.run("INSERT INTO e VALUES (1)"), 0);
    ASSERT_EQ(qdb_rollback(db.db), 0);
    EXPECT_EQ(db.query("SELECT COUNT(*) FROM e"), (Rows{{num(0)}}));
    ASSERT_EQ(db.run("INSERT INTO e VALUES (2)"), 0);
    ASSERT_EQ(qdb_commit(db.db), 0);
    ASSERT_EQ(db.run("INSERT INTO e VALUES (3)"), 0);
    ASSERT_EQ(qdb_rollback(db.db), 0);
    ASSERT_EQ(qdb_close(db.db), 0);
    db.db = nullptr;
    // A second open of an open database is refused; a reopen sees the committed row.
    QdbDatabase *again = nullptr;
    ASSERT_EQ(qdb_open(&again, db.name.c_str()), 0);
    QdbDatabase *twice = nullptr;
    EXPECT_EQ(qdb_open(&twice, db.name.c_str()), 20);
    EXPECT_EQ(twice, nullptr);
    db.db = again;
    EXPECT_EQ(db.query("SELECT x FROM e"), (Rows{{num(2)}}));
    // A full path (as a connection finds it) opens that file, QDBDIR or not.
    ASSERT_EQ(qdb_close(db.db), 0);
    db.db = nullptr;
    std::string full = db.dir.path() + "/" + db.name;
    setenv("QDBDIR", "/nonexistent/", 1);
    ASSERT_EQ(qdb_open(&again, full.c_str()), 0) << full;
    db.db = again;
    EXPECT_EQ(db.query("SELECT COUNT(*) FROM p"), (Rows{{num(4)}}));
}

TEST(QdbStatement, BindsFetchAndTheRegistry)
{
    Practice db;
    QdbStatement *insert = nullptr;
    ASSERT_EQ(qdb_new_statement(db.db, &insert, "Insert"), 0);
    ASSERT_EQ(qdb_prepare(insert, "INSERT INTO v VALUES (:a, :b, :c)"), 0);
    QdbColumnArray *binds = qdb_new_column_array(3);
    int pid = 7;
    char doc[] = "lab";
    short null = -1;
    binds->entries[0] = {QDB_INTEGER, 4, &pid, nullptr, "a"};
    binds->entries[1] = {QDB_CHAR, 3, doc, nullptr, "b"};
    binds->entries[2] = {QDB_INTEGER, 0, nullptr, &null, "c"};
    EXPECT_EQ(qdb_execute(insert, binds), 0);
    EXPECT_EQ(qdb_rows_changed(), 1);
    binds->count = 2;
    EXPECT_EQ(qdb_execute(insert, binds), 5);
    qdb_free_column_array(binds);
    EXPECT_EQ(db.query("SELECT doc, fee FROM v WHERE pid = 7"), (Rows{{txt("lab"), nul()}}));
    // Names are compared without case; empty names never.
    QdbStatement *other = nullptr, *empty1 = nullptr, *empty2 = nullptr;
    EXPECT_EQ(qdb_new_statement(db.db, &other, "INSERT"), 3);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(qdb_new_statement(db.db, &empty1, ""), 0);
    EXPECT_EQ(qdb_new_statement(db.db, &empty2, nullptr), 0);
    // Fetch past the end: 6, the target untouched.
    ASSERT_EQ(qdb_prepare(empty1, "SELECT id FROM p WHERE id = 1"), 0);
    ASSERT_EQ(qdb_execute(empty1, nullptr), 0);
    QdbColumnArray *targets = qdb_new_column_array(1);
    int id = 0;
    short indicator = 5;
    targets->entries[0] = {QDB_INTEGER, 4, &id, &indicator, ""};
    EXPECT_EQ(qdb_fetch(empty1, targets), 0);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(indicator, 0);
    id = 99;
    EXPECT_EQ(qdb_fetch(empty1, targets), 6);
    EXPECT_EQ(id, 99);
    qdb_free_column_array(targets);
    // Describe: a plain column keeps its name, an expression is numbered.
    ASSERT_EQ(qdb_prepare(empty2, "SELECT name, age + 1 FROM p"), 0);
    QdbColumnArray *described = qdb_new_column_array(2);
    ASSERT_EQ(qdb_describe(empty2, described), 0);
    EXPECT_STREQ(described->entries[0].name, "name");
    EXPECT_EQ(described->entries[0].type, QDB_CHAR);
    EXPECT_EQ(described->entries[0].length, 10);
    EXPECT_STREQ(described->entries[1].name, "@000001");
    qdb_free_column_array(described);
    EXPECT_EQ(qdb_free_statement(insert), 0);
    EXPECT_EQ(qdb_free_statement(insert), 41); // no longer registered: refused, not freed twice
    qdb_free_statement(empty1);
    qdb_free_statement(empty2);
    // The system handle serves CREATE and DROP DATABASE only.
    QdbDatabase *system = nullptr;
    ASSERT_EQ(qdb_open(&system, "@system"), 0);
    EXPECT_EQ(QdbSession::run_on(system, "SELECT id FROM p"), 4);
    EXPECT_EQ(QdbSession::run_on(system, "CREATE DATABASE other"), 0);
    EXPECT_EQ(QdbSession::run_on(system, "CREATE DATABASE other"), 30);
    EXPECT_EQ(QdbSession::run_on(system, "DROP DATABASE '../other'"), 20);
    EXPECT_EQ(QdbSession::run_on(system, "DROP DATABASE other"), 0);
    char text[80];
    qdb_error_text(24, text, sizeof text);
    EXPECT_STRNE(text, "");
}

} // namespace

namespace {

// The names a query describes, joined by blanks.
std::string described_names(QdbDatabase *db, const char *sql)
{
    QdbStatement *statement = nullptr;
    EXPECT_EQ(qdb_new_statement(db, &statement, "names"), 0);
    EXPECT_EQ(qdb_prepare(statement, sql), 0) << sql;
    QdbColumnArray *described = qdb_new_column_array(12);
    qdb_describe(statement, described);
    std::string out;
    for (int i = 0; i < described->count && i < described->capacity; ++i)
        out += std::string(out.empty() ? "" : " ") + described->entries[i].name;
    qdb_free_column_array(described);
    qdb_free_statement(statement);
    return out;
}

// A star over two tables gives the first table's columns, then the second's; a DELETE that fails
// on its third row is undone whole.
TEST(QdbStatement, StarColumnsInTableOrderAndADeleteUndoneWhole)
{
    Practice db;
    EXPECT_EQ(described_names(db.db, "SELECT * FROM v"), "pid doc fee");
    EXPECT_EQ(described_names(db.db, "SELECT * FROM v, e"), "pid doc fee x");
    EXPECT_EQ(db.query("SELECT * FROM v, p WHERE v.pid = p.id AND v.doc = 'ent'"),
              (Rows{{num(1), txt("ent"), num(75.5), num(1), txt("ann"), num(34), num(61.5),
                     txt("1990/05/01 00:00:00")}}));
    ASSERT_EQ(db.run("CREATE TABLE t (n INT, s CHAR(20), d DATETIME)"), 0);
    for (const char *row : {"(1, '2001/01/01 00:00:00')", "(2, '2002/02/02 00:00:00')", "(3, '2003/02/30 00:00:00')"})
        ASSERT_EQ(db.run(std::string("INSERT INTO t (n, s) VALUES ") + row), 0);
    ASSERT_EQ(db.run("UPDATE t SET d = '2000/01/01 00:00:00'"), 0);
    EXPECT_EQ(db.query("SELECT n FROM t WHERE s < '2010/01/01 00:00:00' ORDER BY n"), (Rows{{num(1)}, {num(2)}, {num(3)}}));
    EXPECT_EQ(db.run("DELETE FROM t WHERE d < s"), 25);
    EXPECT_EQ(db.query("SELECT COUNT(*) FROM t"), (Rows{{num(3)}}));
}

} // namespace

namespace {

// A database the program may not write, or whose journal cannot be made, is opened read-only:
// it warns so, reads, and refuses every change with 39.
KFILE *disk(const char *path, int how)
{
    return kw_disk_open(path, how == QDB_OPEN_READ ? 0 : how == QDB_OPEN_WRITE ? KF_WRITE : KF_WRITE | KF_CREATE);
}
KFILE *no_write_opener(const char *path, int how)
{
    return how == QDB_OPEN_WRITE && std::strstr(path, "practice.qdb") ? nullptr : disk(path, how);
}
KFILE *no_journal_opener(const char *path, int how)
{
    return how == QDB_OPEN_CREATE && std::strstr(path, "j1practice.qdb") ? nullptr : disk(path, how);
}

TEST(QdbStatement, AReadOnlyDatabaseReadsAndRefusesChanges)
{
    for (QdbFileOpener refusing : {no_write_opener, no_journal_opener}) {
        Practice db;
        ASSERT_EQ(qdb_commit(db.db), 0);
        ASSERT_EQ(qdb_close(db.db), 0);
        db.db = nullptr;
        QdbFileOpener previous = qdb_set_file_opener(refusing);
        EXPECT_EQ(qdb_open(&db.db, db.name.c_str()), 0);
        qdb_set_file_opener(previous);
        ASSERT_NE(db.db, nullptr);
        EXPECT_EQ(qdb_warning(), 39);
        EXPECT_EQ(db.query("SELECT COUNT(*) FROM p"), (Rows{{num(4)}}));
        EXPECT_EQ(db.run("INSERT INTO e VALUES (1)"), 39);
        EXPECT_EQ(db.run("UPDATE p SET age = 1"), 39);
        EXPECT_EQ(db.run("DELETE FROM v"), 39);
        EXPECT_EQ(db.query("SELECT COUNT(*) FROM v"), (Rows{{num(6)}}));
        EXPECT_EQ(qdb_commit(db.db), 0);
        EXPECT_EQ(qdb_rollback(db.db), 0);
    }
}

} // namespace
