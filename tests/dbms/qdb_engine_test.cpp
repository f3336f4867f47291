// The built-in engine's row: registered as vntrun32 registers it, its settings, connections to
// "@SYSTEM" and to a database, statements run at once and through a cursor, fetch to the end,
// and engine errors reaching the engine status with their text.
#include <cstdlib>
#include <cstring>

#include "tests/dbms/dm_field_screen.h"
#include "tests/dbms/dm_support.h"
#include "tests/foundation/test_support.h"
#include "tests/support/child_process.h"
#include "vnt/qdb.h"
#include "vnt/dm_qdb.h"
#include "vnt/sm_os.h"

namespace dm_test {
namespace {

class QdbEngineTest : public DmTest {
protected:
    test_support::TempDir dir;
    DmEngine *e = nullptr;
    void SetUp() override
    {
        DmTest::SetUp();
        setenv("QDBDIR", (dir.path() + "/").c_str(), 1);
        dm_handler_statement(DM_H_ONERROR, "CONTINUE");
        dm_handler_statement(DM_H_RETVAR, "rc");
        ASSERT_EQ(dm_register_engines(dm_engine_table()), 0);
        e = dm_find_engine("qdb");
        ASSERT_NE(e, nullptr);
    }
    static long run(const char *text)
    {
        dm_dbms_noexp(text);
        return dm_stvar_lngval(DM_SV_RETCODE, 1);
    }
    int immediate(const char *sql)
    {
        e->req_arg = const_cast<char *>(sql);
        return dm_callsup(DM_REQ_EXEC_IMMEDIATE);
    }
};

TEST_F(QdbEngineTest, SettingsAndKeywords)
{
    EXPECT_EQ(e->caps, 0x7000);
    EXPECT_EQ(e->conn_opt_mask, 2);
    EXPECT_EQ(e->name_case, 2);
    EXPECT_EQ(e->max_cursors, 0x7fff);
    EXPECT_STREQ(e->model_name, "qdb");
    EXPECT_EQ(dm_register_engines(dm_engine_table()), DM_ALREADY_INIT);
    for (int refused : {10, 11, 13})      // AUTOCOMMIT, BEGIN, SAVE
        EXPECT_EQ(dm_keyword_supported(refused), 0) << refused;
    for (int taken : {12, 14, 29, 31, 38}) // COMMIT, ROLLBACK, EXECUTE, CONTINUE, CONNECT
        EXPECT_EQ(dm_keyword_supported(taken), 1) << taken;
    EXPECT_EQ(dm_keyword_supported(66), 1); // named in neither list: left set
}

// Without QDBDIR a database is found along the runtime's search path; with QDBDIR it is the
// one under QDBDIR, however many of that name the search path holds.
TEST_F(QdbEngineTest, ADatabaseIsFoundAlongTheSearchPathUnlessQdbdirIsSet)
{
    test_support::TempDir other;
    ASSERT_EQ(run("DECLARE CONNECTION sys WITH DATABASE = '@SYSTEM'"), 0);
    ASSERT_EQ(run("WITH CONNECTION sys SQL CREATE DATABASE 'here'"), 0);
    ASSERT_EQ(run("CLOSE CONNECTION sys"), 0);
    setenv("QDBDIR", (other.path() + "/").c_str(), 1);
    ASSERT_EQ(run("DECLARE CONNECTION sys WITH DATABASE = '@SYSTEM'"), 0);
    ASSERT_EQ(run("WITH CONNECTION sys SQL CREATE DATABASE 'away'"), 0);
    ASSERT_EQ(run("CLOSE CONNECTION sys"), 0);
    test_support::Settings settings;
    settings.set(SM_OS_PATH, other.path());
    setenv("QDBDIR", (dir.path() + "/").c_str(), 1);
    EXPECT_NE(run("DECLARE CONNECTION a WITH DATABASE = 'away'"), 0) << "QDBDIR holds no such database";
    EXPECT_EQ(run("DECLARE CONNECTION h WITH DATABASE = 'here'"), 0);
    EXPECT_EQ(run("CLOSE CONNECTION h"), 0);
    unsetenv("QDBDIR");
    EXPECT_EQ(run("DECLARE CONNECTION a WITH DATABASE = 'away'"), 0) << "found on the search path";
    EXPECT_EQ(run("CLOSE CONNECTION a"), 0);
    setenv("QDBDIR", (dir.path() + "/").c_str(), 1);
}

TEST_F(QdbEngineTest, StatementsCursorsAndErrors)
{
    ASSERT_EQ(run("DECLARE CONNECTION sys WITH DATABASE = '@SYSTEM'"), 0);
    EXPECT_EQ(immediate("CREATE DATABASE 'k.qdb'"), 0);
    EXPECT_EQ(immediate("SELECT x FROM t"), DM_ABORTED);
    EXPECT_EQ(e->err_code, 4);
    ASSERT_EQ(run("DECLARE CONNECTION c WITH DATABASE = 'k.qdb'"), 0);
    ASSERT_EQ(immediate("CREATE TABLE t (x INT, s CHAR(5))"), 0);
    for (const char *insert : {"INSERT INTO t VALUES (3, 'c')", "INSERT INTO t VALUES (1, 'a')",
                               "INSERT INTO t VALUES (2, NULL)"}) {
        EXPECT_EQ(immediate(insert), 0) << insert;
        EXPECT_EQ(e->row_count, 1);
    }
    EXPECT_EQ(dm_callsup(DM_REQ_COMMIT), 0);
    // A text that is no number: stored as 0, the warning in the engine status.
    EXPECT_EQ(immediate("INSERT INTO e2 VALUES (1)"), DM_ABORTED);
    EXPECT_EQ(e->err_code, 24);
    EXPECT_EQ(immediate("UPDATE t SET x = 'abc' WHERE x = 99"), 0);
    ASSERT_EQ(immediate("INSERT INTO t VALUES ('abc', 'w')"), 0);
    EXPECT_EQ(e->warn_code, 16);
    EXPECT_STRNE(e->warn_text, "");
    ASSERT_EQ(immediate("DELETE FROM t WHERE s = 'w'"), 0);
    EXPECT_EQ(e->row_count, 1);
    // A statement the engine cannot read: its code and text in the engine status.
    EXPECT_EQ(dm_declare_cursor("bad", "SELEC x FROM t"), DM_PARSE_ERROR);
    EXPECT_EQ(e->err_code, 10);
    EXPECT_STRNE(e->err_text, "");
    // The engine's own requests, one at a time (EXECUTE would deliver the rows itself).
    ASSERT_EQ(dm_declare_cursor("q", "SELECT x, s FROM t ORDER BY x"), 0);
    ASSERT_EQ(dm_callsup(DM_REQ_EXECUTE), 0);
    ASSERT_EQ(dm_callsup(DM_REQ_COLUMN_COUNT), 0);
    EXPECT_EQ(e->req_index, 2);
    e->req_index = 1;
    ASSERT_EQ(dm_callsup(DM_REQ_DESCRIBE), 0);
    EXPECT_STREQ(e->req_text, "x");
    EXPECT_EQ(e->req_type, 6 | 0x20);
    e->req_index = 2;
    ASSERT_EQ(dm_callsup(DM_REQ_DESCRIBE), 0);
    EXPECT_EQ(e->req_type, 2 | 0x20);
    EXPECT_EQ(e->req_width, 5);
    EXPECT_EQ(e->req_index, 6);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(dm_callsup(DM_REQ_FETCH), 0) << row;
        EXPECT_EQ(e->row_count, 1);
    }
    EXPECT_EQ(dm_callsup(DM_REQ_FETCH), DM_NO_MORE_ROWS);
    EXPECT_EQ(e->err_code, 6);
    EXPECT_STREQ(e->err_text, "");
    EXPECT_EQ(e->row_count, 0);
    EXPECT_EQ(dm_callsup(DM_REQ_CLOSE_CURSOR), 0);
    // A rolled-back insert is gone; the committed rows stay.
    EXPECT_EQ(immediate("INSERT INTO t VALUES (4, 'd')"), 0);
    EXPECT_EQ(dm_callsup(DM_REQ_ROLLBACK), 0);
    ASSERT_EQ(dm_declare_cursor("n", "SELECT COUNT(*) FROM t"), 0);
    ASSERT_EQ(dm_callsup(DM_REQ_EXECUTE), 0);
    ASSERT_EQ(dm_callsup(DM_REQ_COLUMN_COUNT), 0);
    EXPECT_EQ(dm_callsup(DM_REQ_FETCH), 0);
    EXPECT_EQ(dm_callsup(DM_REQ_FETCH), DM_NO_MORE_ROWS);
}

// The default cursor through DBMS statements: made at connect, declared by SQL; once closed it
// stays closed (statements that need it answer 53258) until a statement declares it again, and
// the engine then takes its statement name anew, also after a declaration that failed before the
// engine saw it.
TEST_F(QdbEngineTest, AClosedDefaultCursorStaysClosedUntilDeclaredAgain)
{
    ASSERT_EQ(run("DECLARE CONNECTION sys WITH DATABASE = '@SYSTEM'"), 0);
    ASSERT_EQ(immediate("CREATE DATABASE 'k.qdb'"), 0);
    ASSERT_EQ(run("CLOSE CONNECTION sys"), 0);
    ASSERT_EQ(run("DECLARE CONNECTION c WITH DATABASE = 'k.qdb'"), 0);
    ASSERT_EQ(run("SQL CREATE TABLE t (x INT, s CHAR(5))"), 0);
    ASSERT_EQ(run("SQL INSERT INTO t VALUES (1, 'a')"), 0);
    EXPECT_EQ(run("CONTINUE"), DM_BAD_CMD) << "the default cursor has delivered nothing";
    // The rows go nowhere (no field of that name), so the delivery ends with the rows.
    ASSERT_EQ(run("SQL SELECT x FROM t"), DM_NO_MORE_ROWS);
    ASSERT_EQ(run("CLOSE CURSOR default_cursor"), 0);
    struct Case {
        const char *statement;
        long result;
    } closed[] = {
        {"CONTINUE", DM_NO_CURSOR},
        {"OCCUR 2", DM_NO_CURSOR},
        {"WITH CONNECTION c CLOSE CURSOR", DM_NO_CURSOR},
        {"CLOSE CURSOR default_cursor", DM_NO_CURSOR},
    };
    for (const Case &c : closed)
        EXPECT_EQ(run(c.statement), c.result) << c.statement;
    EXPECT_EQ(dm_is_cursor("default_cursor"), 0);
    ASSERT_EQ(run("SQL SELECT x FROM t"), DM_NO_MORE_ROWS);
    EXPECT_EQ(dm_is_cursor("default_cursor"), 1);
    // Declared again with a text refused before it reaches the engine, then closed: the engine
    // lets go of the statement it still held, so the next declaration can take its name.
    EXPECT_NE(run("SQL SELECT x FROM :{outerjoin t LEFT OUTER JOIN u ON t.x = u.x}"), 0);
    ASSERT_EQ(run("CLOSE CURSOR default_cursor"), 0);
    EXPECT_EQ(run("SQL SELECT x FROM t"), DM_NO_MORE_ROWS) << e->err_code;
    ASSERT_EQ(run("CLOSE CONNECTION c"), 0);
}

// A fetched empty text and a fetched NULL stay apart in a field with a null text (the NULL
// shows the null text, the empty text blanks), and go back to the database as they came.
TEST_F(QdbEngineTest, AnEmptyTextAndANullStayApartInAFieldWithANullText)
{
    FieldScreen screen;
    ASSERT_EQ(run("DECLARE CONNECTION sys WITH DATABASE = '@SYSTEM'"), 0);
    ASSERT_EQ(immediate("CREATE DATABASE 'n.qdb'"), 0);
    ASSERT_EQ(run("CLOSE CONNECTION sys"), 0);
    ASSERT_EQ(run("DECLARE CONNECTION c WITH DATABASE = 'n.qdb'"), 0);
    ASSERT_EQ(run("SQL CREATE TABLE t (amount INT, maybe CHAR(6))"), 0);
    ASSERT_EQ(run("SQL INSERT INTO t VALUES (1, '')"), 0);
    ASSERT_EQ(run("SQL INSERT INTO t VALUES (2, NULL)"), 0);
    for (int k : {1, 2}) {
        std::string select = "SQL SELECT maybe FROM t WHERE amount = " + std::to_string(k);
        ASSERT_EQ(run(select.c_str()), 0) << select;
        char text[16] = {};
        sm_n_getfield(text, "maybe");
        EXPECT_STREQ(text, k == 1 ? "" : "NONE") << k;
        EXPECT_EQ(sm_n_null("maybe"), k == 1 ? 0 : 1) << k;
        std::string copy = "SQL INSERT INTO t VALUES (" + std::to_string(k + 10) + ", :+maybe)";
        dm_dbms(copy.c_str());
        ASSERT_EQ(dm_stvar_lngval(DM_SV_RETCODE, 1), 0) << copy;
    }
    char amount[16] = {};
    ASSERT_EQ(run("SQL SELECT amount FROM t WHERE maybe IS NULL AND amount > 10"), 0);
    sm_n_getfield(amount, "amount");
    EXPECT_STREQ(amount, "12");
    ASSERT_EQ(run("SQL SELECT amount FROM t WHERE maybe = '' AND amount > 10"), 0);
    sm_n_getfield(amount, "amount");
    EXPECT_STREQ(amount, "11");
    ASSERT_EQ(run("CLOSE CONNECTION c"), 0);
}

// A date field that may be empty says so with a null text: left empty it is stored as NULL.
// Without one an empty date is no date and the row is refused, as is a wrong date.
TEST_F(QdbEngineTest, AnEmptyDateFieldWithANullTextGoesAsNull)
{
    FieldScreen screen;
    ASSERT_EQ(run("DECLARE CONNECTION sys WITH DATABASE = '@SYSTEM'"), 0);
    ASSERT_EQ(immediate("CREATE DATABASE 'd.qdb'"), 0);
    ASSERT_EQ(run("CLOSE CONNECTION sys"), 0);
    ASSERT_EQ(run("DECLARE CONNECTION c WITH DATABASE = 'd.qdb'"), 0);
    ASSERT_EQ(run("SQL CREATE TABLE t (amount INT, born CHAR(20))"), 0);
    ASSERT_EQ(run("DECLARE CURSOR k FOR INSERT INTO t VALUES (:a, :b)"), 0);
    const struct {
        const char *field, *text;
        long status;
    } rows[] = {{"since", "", 0}, {"since", "29.02.2024", 0}, {"born", "", SM_INVDATE},
                {"born", "30.02.2024", SM_INVDATE}, {"born", "28.02.2024", 0}};
    int amount = 0;
    for (const auto &row : rows) {
        FieldScreen::put(row.field, row.text);
        std::string insert = "EXECUTE k USING a = " + std::to_string(++amount) + ", b = " + row.field;
        EXPECT_EQ(run(insert.c_str()), row.status) << row.field << " '" << row.text << "'";
    }
    // A bound text that is no number goes into the number column as 0 with the engine's
    // warning, as a literal does.
    EXPECT_EQ(e->warn_code, 0);
    EXPECT_EQ(run("EXECUTE k USING a = 'x6', b = born"), 0);
    EXPECT_EQ(e->warn_code, 16);
    char text[16] = {};
    // Rows 1 (NULL), 2, 5 and 0 are stored.
    const char *queries[][2] = {{"SQL SELECT amount FROM t WHERE born IS NULL", "1"},
                                {"SQL SELECT amount FROM t WHERE born IS NOT NULL AND amount < 5", "2"},
                                {"SQL SELECT amount FROM t WHERE amount > 2", "5"},
                                {"SQL SELECT amount FROM t WHERE amount < 1", "0"}};
    for (auto &query : queries) {
        FieldScreen::put("amount", "");
        ASSERT_EQ(run(query[0]), 0) << query[0];
        sm_n_getfield(text, "amount");
        EXPECT_STREQ(text, query[1]) << query[0];
    }
    ASSERT_EQ(run("CLOSE CONNECTION c"), 0);
}

TEST_F(QdbEngineTest, DatesBetweenTheManagerAndTheEngine)
{
    int date[9] = {30, 20, 10, 29, 1, 124, 4, 59, 0}; // 2024/02/29 10:20:30
    char *literal = nullptr;
    ASSERT_EQ(dm_callsup_str(DM_REQ_DATE_TO_LITERAL, date, &literal), 0);
    EXPECT_STREQ(literal, "'2024/02/29 10:20:30'");
    std::free(literal);
    e->req_arg = date;
    ASSERT_EQ(dm_callsup(DM_REQ_DATE_TO_VALUE), 0);
    EXPECT_EQ(e->req_length, 36);
    EXPECT_EQ(std::memcmp(e->req_text, date, sizeof date), 0);
    int back[9] = {0, 0, 0, 0, 0, 0, 7, 7, 7};
    e->req_arg = back;
    ASSERT_EQ(dm_callsup(DM_REQ_VALUE_TO_DATE), 0);
    EXPECT_EQ(std::memcmp(back, date, 6 * sizeof(int)), 0);
    EXPECT_EQ(back[6], 7); // the last three are left alone
}

// A second program holding the database: the connection is refused in words that say so, not
// as a connection the database refused; once it lets go, the database opens.
int hold_database(test_support::Channel &parent, const std::vector<std::string> &arguments)
{
    setenv("QDBDIR", arguments.at(0).c_str(), 1);
    QdbDatabase *db = nullptr;
    if (qdb_open(&db, arguments.at(1).c_str()) != 0) {
        parent.send('x');
        return 1;
    }
    parent.send('o');
    parent.receive(); // until the parent has tried
    qdb_close(db);
    return 0;
}
[[maybe_unused]] const bool hold_role = test_support::register_child_role("qdb_hold", hold_database);

TEST_F(QdbEngineTest, ADatabaseAnotherProgramHasOpenIsSaidToBeInUse)
{
    ASSERT_EQ(run("DECLARE CONNECTION sys WITH DATABASE = '@SYSTEM'"), 0);
    ASSERT_EQ(immediate("CREATE DATABASE 'clinic'"), 0);
    ASSERT_EQ(run("CLOSE CONNECTION sys"), 0);
    {
        test_support::ChildProcess child("qdb_hold", {dir.path() + "/", "clinic"});
        ASSERT_TRUE(child.started());
        ASSERT_EQ(child.channel().receive(), 'o');
        EXPECT_EQ(run("DECLARE CONNECTION c WITH DATABASE = 'clinic'"), DM_DB_IN_USE);
        EXPECT_STREQ(dm_stvar_fptr(DM_SV_RETMSG, 1), sm_msg_get(DM_DB_IN_USE));
        EXPECT_NE(std::string(sm_msg_get(DM_DB_IN_USE)).find("Another program has the database open"),
                  std::string::npos);
        EXPECT_EQ(dm_find_connection("c"), nullptr);
        child.channel().send('q');
        EXPECT_EQ(child.wait(), 0);
    }
    EXPECT_EQ(run("DECLARE CONNECTION c WITH DATABASE = 'clinic'"), 0);
    EXPECT_EQ(run("CLOSE CONNECTION c"), 0);
}

} // namespace
} // namespace dm_test
