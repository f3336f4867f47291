// The built-in engine's differential corpus (its schema, rows, hand-written statements and a
// seeded share of its generator) run through the database manager's statement path on three
// engines at once: "qdb", SQLite over ODBC and PostgreSQL over ODBC (a server of the test's own,
// C locale). Rows come back as lines of a CATQUERY file and are compared as texts: blanks
// trimmed, numbers in one form, NULL empty; as multisets, or as sequences under ORDER BY.
// VNT_ODBC_DIFF_COUNT sets how many generated statements run (VNT_QDB_DIFF_SEED their seed).
//
// Each engine gets the DDL of the one schema in its own words; PostgreSQL is given NULLS FIRST
// and LAST where the built-in engine sorts NULLs, and no char(n) (its padding); the corpus
// keeps int / int division and AVG of integers out, as it does for SQLite. SQLite's LIKE is
// made case-sensitive as the others'.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "tests/dbms/odbc_support.h"
#include "tests/dbms/posix/pg_server.h"
#include "tests/qdb/diff_corpus.h"
#include "vnt/dm_qdb.h"
#include "vnt/qdb.h"

namespace dm_test {
namespace {

using namespace diff_corpus;

using Rows = std::vector<std::string>;

struct EngineUnderTest {
    const char *connection;
    const char *integer, *real, *text;
    bool nulls_named; // ORDER BY keys need NULLS FIRST/LAST to sort as the built-in engine
};

const EngineUnderTest kEngines[] = {
    {"built", "INT", "DOUBLE", "CHAR(6)", false},
    {"lite", "INTEGER", "REAL", "TEXT", false},
    {"pg", "integer", "double precision", "varchar(6)", true},
};

// One value of a CATQUERY line as the three engines are compared: blanks trimmed, a number
// written as %.6g.
std::string canonical(std::string cell)
{
    size_t first = cell.find_first_not_of(' ');
    size_t last = cell.find_last_not_of(' ');
    cell = first == std::string::npos ? "" : cell.substr(first, last - first + 1);
    if (cell.empty())
        return cell;
    char *end = nullptr;
    double number = std::strtod(cell.c_str(), &end);
    if (end && *end == '\0' && std::isfinite(number)) {
        char text[40];
        std::snprintf(text, sizeof text, "%.6g", number == 0 ? 0.0 : number);
        return text;
    }
    return cell;
}

// The ORDER BY keys of an ordered statement with NULLs placed as the built-in engine places them.
std::string nulls_as_qdb(const std::string &sql)
{
    const std::string mark = " ORDER BY ";
    size_t at = sql.rfind(mark);
    if (at == std::string::npos)
        return sql;
    std::string out = sql.substr(0, at + mark.size());
    std::stringstream keys(sql.substr(at + mark.size()));
    std::string key;
    bool first = true;
    while (std::getline(keys, key, ',')) {
        size_t start = key.find_first_not_of(' ');
        key = key.substr(start);
        bool desc = key.size() > 5 && key.compare(key.size() - 5, 5, " DESC") == 0;
        out += (first ? "" : ", ") + key + (desc ? " NULLS LAST" : " NULLS FIRST");
        first = false;
    }
    return out;
}

class OdbcCorpusTest : public OdbcTest {
protected:
    void SetUp() override
    {
        OdbcTest::SetUp();
        // The built-in engine groups and sorts every result through its work files here (the
        // SQLite differential test runs both ways).
        qdb_set_memory_sort_limit(0);
        dm_handler_statement(DM_H_ONERROR, "CONTINUE");
        dm_handler_statement(DM_H_RETVAR, "rc");
        const std::string lite_driver = odbc_driver("libsqlite3odbc.so");
        ASSERT_FALSE(lite_driver.empty()) << "SQLite's ODBC driver is missing: install libsqliteodbc";
        const std::string pg_driver = odbc_driver("psqlodbcw.so");
        ASSERT_FALSE(pg_driver.empty()) << "PostgreSQL's ODBC driver is missing: install odbc-postgresql";
        std::string why;
        ASSERT_TRUE(server_.start(&why)) << why;
        start("", "");
        qdb_dir_ = dir_.path() + "/qdb/";
        std::filesystem::create_directories(qdb_dir_);
        env_.set("QDBDIR", qdb_dir_.c_str());
        ASSERT_EQ(dm_register_engines(dm_engine_table()), 0);
        ASSERT_EQ(run("WITH ENGINE qdb DECLARE CONNECTION sys WITH DATABASE = '@SYSTEM'"), 0)
            << at_var("@dmengerrmsg");
        ASSERT_EQ(run("WITH CONNECTION sys SQL CREATE DATABASE 'corpus.qdb'"), 0) << at_var("@dmengerrmsg");
        ASSERT_EQ(run("WITH ENGINE qdb DECLARE CONNECTION built WITH DATABASE = 'corpus.qdb'"), 0)
            << at_var("@dmengerrmsg");
        ASSERT_EQ(run("WITH ENGINE odbc DECLARE CONNECTION lite WITH DATABASE = 'Driver=" + lite_driver +
                      ";Database=" + dir_.file("corpus.db") + "'"), 0)
            << at_var("@dmengerrmsg");
        ASSERT_EQ(run("WITH ENGINE odbc DECLARE CONNECTION pg WITH DATABASE = 'Driver=" + pg_driver +
                      ";Servername=" + server_.dir() + ";Port=5432;Database=postgres', USER = vnt"), 0)
            << at_var("@dmengerrmsg");
        ASSERT_EQ(run("WITH CONNECTION lite SQL PRAGMA case_sensitive_like=ON"), 0) << at_var("@dmengerrmsg");
        for (const EngineUnderTest &engine : kEngines) {
            for (const Table &t : tables)
                ASSERT_EQ(sql(engine, create_table(t, engine.integer, engine.real, engine.text)), 0)
                    << engine.connection << ": " << at_var("@dmengerrmsg");
            for (const std::string &insert : inserts())
                ASSERT_EQ(sql(engine, insert), 0) << engine.connection << ": " << insert;
            ASSERT_EQ(run(std::string("WITH CONNECTION ") + engine.connection + " COMMIT"), 0)
                << engine.connection;
        }
    }
    void TearDown() override
    {
        OdbcTest::TearDown();
        server_.stop();
        qdb_set_memory_sort_limit(20000);
    }

    long sql(const EngineUnderTest &engine, const std::string &text)
    {
        return run(std::string("WITH CONNECTION ") + engine.connection + " SQL " + text);
    }

    // A query's rows on one engine, through a cursor whose rows go to a CATQUERY file.
    Rows query(const EngineUnderTest &engine, const std::string &text, std::string *failure)
    {
        Rows rows;
        const std::string file = dir_.file("rows" + std::to_string(++files_) + ".txt");
        if (run(std::string("WITH CONNECTION ") + engine.connection) != 0 ||
            run("DECLARE CURSOR q FOR " + text) != 0) {
            *failure = "declare: " + at_var("@dmretcode") + " " + at_var("@dmengerrmsg");
            return rows;
        }
        // Every column 40 wide: no value is cut, whatever width the engine describes.
        run("WITH CURSOR q ALIAS %40, %40, %40, %40, %40, %40, %40, %40");
        if (run("CATQUERY q TO FILE " + file + " HEADING OFF SEPARATOR '|'") != 0) {
            *failure = "catquery: " + at_var("@dmretcode");
            return rows;
        }
        long status = run("EXECUTE q");
        if (status != 0 && status != DM_NO_MORE_ROWS) {
            *failure = "execute: " + std::to_string(status) + " " + at_var("@dmengerrmsg");
            run("CLOSE CURSOR q");
            return rows;
        }
        run("CLOSE CURSOR q");
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            std::stringstream cells(line);
            std::string cell, row;
            bool first = true;
            while (std::getline(cells, cell, '|')) {
                row += (first ? "" : "|") + canonical(cell);
                first = false;
            }
            rows.push_back(row);
        }
        return rows;
    }

    // The statement on the three engines; the built-in engine's answer is the one compared to.
    void compare(const std::string &text, const std::string &full, bool ordered)
    {
        std::string failure;
        Rows expected = query(kEngines[0], text, &failure);
        ASSERT_TRUE(failure.empty()) << "qdb: " << text << ": " << failure;
        if (!ordered)
            std::sort(expected.begin(), expected.end());
        for (size_t i = 1; i < std::size(kEngines); i++) {
            const EngineUnderTest &engine = kEngines[i];
            std::string other = ordered ? (engine.nulls_named ? nulls_as_qdb(full) : full) : text;
            Rows rows = query(engine, other, &failure);
            ASSERT_TRUE(failure.empty()) << engine.connection << ": " << other << ": " << failure;
            if (!ordered)
                std::sort(rows.begin(), rows.end());
            ASSERT_EQ(rows, expected) << engine.connection << ": " << other;
        }
    }

    PgServer server_;
    std::string qdb_dir_;
    int files_ = 0;
};

TEST_F(OdbcCorpusTest, HandWrittenStatementsAgreeOnThreeEngines)
{
    for (const char *text : statements())
        compare(text, text, false);
    for (const Ordered &o : ordered_statements())
        compare(o.sql, o.full, true);
}

TEST_F(OdbcCorpusTest, GeneratedStatementsAgreeOnThreeEngines)
{
    const char *count_text = std::getenv("VNT_ODBC_DIFF_COUNT");
    const char *seed_text = std::getenv("VNT_QDB_DIFF_SEED");
    int count = count_text ? std::atoi(count_text) : 60;
    unsigned seed = seed_text ? static_cast<unsigned>(std::strtoul(seed_text, nullptr, 10)) : 20261216u;
    Generator generator(seed);
    for (int i = 0; i < count; ++i) {
        std::string text, full;
        bool ordered = false;
        generator.statement(text, full, ordered);
        SCOPED_TRACE("statement " + std::to_string(i) + " of seed " + std::to_string(seed));
        compare(text, full, ordered);
        if (HasFatalFailure())
            return;
    }
}

} // namespace
} // namespace dm_test
