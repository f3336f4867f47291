// The SQL path: where SQL, QUERY and RUN send their text, values of ":+" and ":=" written as
// literals (quoted, strictly numeric, NULL, dated), dm_expand, and EXECUTE's results and
// return values.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/dbms/dm_field_screen.h"
#include "tests/dbms/dm_support.h"
#include "vnt/sm_date.h"

namespace dm_test {
namespace {

// Statements are run for their result code, which many of these tests expect to be an error, and
// the recording engine's log then tells what was sent.
class DmSqlTest : public DmTest {
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        // Refused statements are expected results here, so errors must not end the run.
        dm_handler_statement(DM_H_ONERROR, "CONTINUE");
        dm_handler_statement(DM_H_RETVAR, "rc");
    }
    // Takes the result from the status variable and not from the call. The expand flag matters for
    // texts with ":+" or ":=": dm_dbms replaces them with literals before the statement runs,
    // while dm_dbms_noexp takes the text as it stands.
    static long run(const char *text, bool expand = false)
    {
        if (expand)
            dm_dbms(text);
        else
            dm_dbms_noexp(text);
        return dm_stvar_lngval(DM_SV_RETCODE, 1);
    }
};

// With DM_CAP_EXEC_IMMEDIATE a SQL statement that is no SELECT goes out whole in request 9.
// Without it, or under QUERY, the text goes in request 24 and 27 follows. RUN uses 9 even for a
// select. The word must be whole: "selected_rows_proc" begins with "select" and is still sent by
// request 9.
TEST_F(DmSqlTest, RoutingByKeywordAndCapability)
{
    struct Case {
        int caps;
        const char *statement;
        const char *log;
    } cases[] = {
        // A SELECT has its result columns described after it runs.
        {DM_CAP_EXEC_IMMEDIATE, "SQL select a from t",
         "rec:24 arg=select a from t conn=default_conn cursor=|rec:27 conn=default_conn cursor=|"
         "rec:31 conn=default_conn cursor=|rec:32 conn=default_conn cursor="},
        {DM_CAP_EXEC_IMMEDIATE, "SQL update t set a = 1", "rec:9 arg=update t set a = 1 conn=default_conn cursor="},
        {0, "SQL update t set a = 1",
         "rec:24 arg=update t set a = 1 conn=default_conn cursor=|rec:27 conn=default_conn cursor="},
        {DM_CAP_EXEC_IMMEDIATE, "QUERY update t set a = 1",
         "rec:24 arg=update t set a = 1 conn=default_conn cursor=|rec:27 conn=default_conn cursor="},
        {DM_CAP_EXEC_IMMEDIATE, "RUN select 1", "rec:9 arg=select 1 conn=default_conn cursor="},
        {DM_CAP_EXEC_IMMEDIATE, "SQL selected_rows_proc", "rec:9 arg=selected_rows_proc conn=default_conn cursor="},
    };
    recording::Engine &e = connected("rec");
    for (const Case &c : cases) {
        // The capability is changed on the live record, so one connected engine serves all the
        // cases.
        e.record->caps = c.caps;
        EXPECT_EQ(run(c.statement), 0) << c.statement;
        std::string log = e.take_log();
        // A cursor declared again first lets go of its statement.
        if (log.compare(0, 7, "rec:29 ") == 0)
            log.erase(0, log.find('|') + 1);
        EXPECT_EQ(log, c.log) << c.statement;
    }
    // SQL takes no cursor of its own: a prefix naming one is refused.
    ASSERT_EQ(run("DECLARE CURSOR k9 FOR SELECT a FROM t"), 0);
    EXPECT_EQ(run("WITH CURSOR k9 SQL update t"), DM_KEYWORD);
    ASSERT_EQ(run("CLOSE CURSOR k9"), 0);
    // Autocommit: request 14 after each statement that succeeded.
    e.record->caps = DM_CAP_EXEC_IMMEDIATE;
    ASSERT_EQ(run("AUTOCOMMIT ON"), 0);
    // Drops whatever switching autocommit on has logged, leaving the statement and its request 14.
    e.take_log();
    EXPECT_EQ(dm_sql("delete from t"), 0);
    EXPECT_EQ(e.take_log(), "rec:9 arg=delete from t conn=default_conn cursor=|"
                            "rec:14 conn=default_conn cursor=");
}

TEST_F(DmSqlTest, StatementsNeedAConnectedConnection)
{
    // Registered but not connected, unlike the engines that connected() hands to the other tests.
    recording::Engine &e = engine();
    ASSERT_EQ(e.register_as("rec"), 0);
    e.take_log();
    EXPECT_EQ(run("SQL update t set a = 1"), DM_NOCONNECTION);
    // Creates the connection record without logging on, which tells the two refusals apart: no
    // connection at all gives DM_NOCONNECTION, one that is not logged on gives DM_NOTLOGGEDON.
    DmConnection *conn = dm_conn_create(e.record, nullptr);
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(run("SQL update t set a = 1"), DM_NOTLOGGEDON);
    EXPECT_EQ(e.take_log(), "") << "nothing reaches the engine";
    // The record must go before the next part, which expects a default connection to be made by
    // the engine itself.
    dm_conn_free(conn);
    // In DBI4-compatible mode an engine that connects by itself gets its default connection.
    sm_option(DBI4COMPATIBLE, 1);
    e.record->auto_connect = 1;
    EXPECT_EQ(run("COMMIT"), 0);
    std::string log = e.take_log();
    // Compares the first 26 characters, the length of the expected text, so the logon has to be
    // the first request of the log and come before the commit, request 10.
    EXPECT_EQ(log.compare(0, 26, "rec:2 conn=default_conn cu"), 0) << log;
    EXPECT_NE(log.find("rec:10 arg=- conn=default_conn"), std::string::npos) << log;
    EXPECT_EQ(run("SQL update t set a = 1"), 0);
    // The blank after the 2 is needed: "rec:2" alone would also match requests such as 24 and 27.
    EXPECT_EQ(e.take_log().find("rec:2 "), std::string::npos) << "connected once";
}

// The field decides how its value is written. Text is quoted with inner quotes doubled. A number
// goes bare, without its thousands commas, and must be a number from end to end: "1 or 1=1",
// "1;x", "1e" and "--1" are refused, so no SQL can enter through a numeric field. A field showing
// its null text becomes NULL, and ":=" then writes "is NULL" where it otherwise writes "=".
TEST_F(DmSqlTest, ColonValuesBecomeLiterals)
{
    FieldScreen screen;
    recording::Engine &e = connected("rec");
    e.record->caps = DM_CAP_EXEC_IMMEDIATE;
    struct Case {
        const char *field;
        const char *value;
        const char *statement;
        long result;
        const char *sent;
    } cases[] = {
        {"name", "O'Neil", "SQL update t set a = :+name", 0, "update t set a = 'O''Neil'"},
        {"name", "", "SQL update t set a = :+name", 0, "update t set a = ''"},
        {"name", "x", "SQL delete from t where a:=name", 0, "delete from t where a = 'x'"},
        {"maybe", "NONE", "SQL update t set a = :+maybe", 0, "update t set a = NULL"},
        {"maybe", "NONE", "SQL delete from t where a:=maybe", 0, "delete from t where a is NULL "},
        {"amount", "1,234.50", "SQL update t set a = :+amount", 0, "update t set a = 1234.50"},
        {"amount", "-2e3", "SQL update t set a = :+amount", 0, "update t set a = -2e3"},
        {"amount", "", "SQL update t set a = :+amount", 0, "update t set a = NULL"},
        {"amount", "1 or 1=1", "SQL delete from t where a = :+amount", DM_BAD_ARGS, nullptr},
        {"amount", "1;x", "SQL delete from t where a = :+amount", DM_BAD_ARGS, nullptr},
        {"amount", "1e", "SQL delete from t where a = :+amount", DM_BAD_ARGS, nullptr},
        {"amount", "--1", "SQL delete from t where a = :+amount", DM_BAD_ARGS, nullptr},
        {"born", "03.04.2001", "SQL update t set d = :+born", 0, "update t set d = {3/4/101 0:0:0}"},
    };
    recording::Answer literal;
    // The engine finds the date in req_arg and writes its literal into req_text. Months count from
    // 0 and years from 1900, so 03.04.2001 arrives as mday 3, mon 3, year 101 and is printed as
    // {3/4/101 0:0:0}.
    literal.effect = [](DmEngine *rec) {
        auto *d = static_cast<const SmDateTime *>(rec->req_arg);
        std::snprintf(rec->req_text, 64, "{%d/%d/%d %d:%d:%d}", d->mday, d->mon + 1, d->year, d->hour, d->min, d->sec);
    };
    e.script(DM_REQ_DATE_TO_LITERAL, literal);
    e.quiet.insert(DM_REQ_DATE_TO_LITERAL); // asked again when the statement is expanded again
    for (const Case &c : cases) {
        FieldScreen::put(c.field, c.value);
        EXPECT_EQ(run(c.statement, true), c.result) << c.statement << " " << c.value;
        std::string log = e.take_log();
        // A case without a sent text expects an empty log: the refusal happens while the statement
        // is being expanded.
        if (c.sent)
            EXPECT_EQ(log, std::string("rec:9 arg=") + c.sent + " conn=default_conn cursor=") << c.value;
        else
            EXPECT_EQ(log, "") << c.value;
    }
    // The connection's or the engine's own literal of the empty text.
    FieldScreen::put("name", "");
    e.record->empty_text = "''''";
    run("SQL update t set a = :+name", true);
    EXPECT_EQ(e.take_log(), "rec:9 arg=update t set a = '''' conn=default_conn cursor=");
    // The engine's empty_text is still set, so this also shows that the connection's flag goes
    // before it.
    dm_current_engine()->cur_conn->flags |= DM_CONN_EMPTY_AS_BLANK;
    run("SQL update t set a = :+name", true);
    EXPECT_EQ(e.take_log(), "rec:9 arg=update t set a = ' ' conn=default_conn cursor=");
    // A backslash escape character is escaped too; no escape character refuses the quote.
    e.record->escape_char = '\\';
    FieldScreen::put("name", "it's a\\");
    run("SQL update t set a = :+name", true);
    EXPECT_EQ(e.take_log(), "rec:9 arg=update t set a = 'it\\'s a\\\\' conn=default_conn cursor=");
    e.record->escape_char = 0;
    // The field still holds the text with the quote. The plain text after it goes through, so a
    // missing escape character matters only for values that need one.
    EXPECT_EQ(run("SQL update t set a = :+name", true), DM_BAD_ARGS);
    FieldScreen::put("name", "plain");
    EXPECT_EQ(run("SQL update t set a = :+name", true), 0);
    EXPECT_EQ(e.take_log(), "rec:9 arg=update t set a = 'plain' conn=default_conn cursor=");
    // An impossible date is refused before anything reaches the engine.
    FieldScreen::put("born", "31.02.2001");
    EXPECT_EQ(run("SQL update t set d = :+born", true), SM_INVDATE);
}

// The same quoting for a script variable in place of a screen field, by both ways a procedure can
// send SQL: the sql statement with ":+" and dbms sql with ":=".
TEST_F(DmSqlTest, AProceduresSqlStatementQuotesItsVariables)
{
    recording::Engine &e = connected("rec");
    e.record->caps = DM_CAP_EXEC_IMMEDIATE;
    module("writer", "proc main\nvars who\nwho = \"O'Neil\"\n"
                     "sql update t set a = :+who\ncall emit(@dmretcode)\n"
                     "dbms sql delete from t where a:=who\ncall emit(@dmretcode)\n");
    ASSERT_EQ(make_public("writer"), 0);
    sm_kslcall("main");
    EXPECT_EQ(out(), "0|0");
    EXPECT_EQ(e.take_log(), "rec:9 arg=update t set a = 'O''Neil' conn=default_conn cursor=|"
                            "rec:9 arg=delete from t where a = 'O''Neil' conn=default_conn cursor=");
}

TEST_F(DmSqlTest, DatesBindInTheEnginesFormWithItsYear)
{
    FieldScreen screen;
    recording::Engine &e = connected("rec");
    // Filled by the bind answer below, which holds it by reference, so it has to live as long as
    // the script is in use.
    std::vector<std::string> bound;
    recording::Answer year;
    // Supplies the year for dates typed without one: 99 is given in req_length and turns up in the
    // bound value of 05.06 as 5-6-99.
    year.effect = [](DmEngine *rec) {
        rec->req_index = 1;
        rec->req_length = 99;
    };
    e.script(DM_REQ_DEFAULT_YEAR, year);
    recording::Answer value;
    // The engine's own form of the date is written into req_text and its length into req_length;
    // this text is what the bind request then receives.
    value.effect = [](DmEngine *rec) {
        auto *d = static_cast<const SmDateTime *>(rec->req_arg);
        rec->req_length = std::snprintf(rec->req_text, 64, "%d-%d-%d %d:%d", d->mday, d->mon + 1, d->year, d->hour, d->min);
    };
    e.script(DM_REQ_DATE_TO_VALUE, value);
    recording::Answer bind;
    // Records the low five bits of the type and the text, so an entry reads "18:5-6-99 0:0".
    bind.effect = [&bound](DmEngine *rec) {
        auto *b = static_cast<DmBindVar *>(rec->req_arg);
        bound.push_back(std::to_string(b->type & 0x1f) + ":" + static_cast<const char *>(b->value));
    };
    e.script(DM_REQ_BIND, bind);
    ASSERT_EQ(run("DECLARE CURSOR k FOR insert into t values (:a, :b)"), 0);
    FieldScreen::put("day", "05.06");
    FieldScreen::put("born", "");
    // The list compared below holds just the two values of the next EXECUTE, so this refusal came
    // before anything was bound, the valid first date included.
    EXPECT_EQ(run("EXECUTE k USING day, born"), SM_INVDATE) << "an empty date is no date";
    e.record->option_flags |= DM_OPT_DATE_LITERAL_4;
    EXPECT_EQ(run("EXECUTE k USING day, born"), 0);
    // The unset date carries -2 in its day, month, hour and minute and -2000 in its year; the
    // month prints as -1 because the answer above adds 1.
    EXPECT_EQ(bound, (std::vector<std::string>{"18:5-6-99 0:0", "18:-2--1--2000 -2:-2"}))
        << "the missing year from the engine; with option 4 an empty date is an unset one";
    FieldScreen::put("day", "31.13");
    EXPECT_EQ(run("EXECUTE k USING day, 1"), SM_INVDATE);
}

// The size goes in as the room in the buffer, terminator included, and comes out as the length of
// the whole literal. With room for 5, four characters are written, while 'abc''def' needs 10. A
// caller can therefore see that the text was cut, and must set the size again before reusing it.
TEST_F(DmSqlTest, ExpandWritesWhatFitsAndTellsTheFullLength)
{
    recording::Engine &e = connected("rec");
    char buffer[16];
    int size = 5;
    EXPECT_EQ(dm_expand("rec", "abc'def", 2, buffer, &size, nullptr), 0);
    EXPECT_STREQ(buffer, "'abc");
    EXPECT_EQ(size, 10);
    size = sizeof buffer;
    EXPECT_EQ(dm_expand("", "12.5", 8, buffer, &size, nullptr), 0);
    EXPECT_STREQ(buffer, "12.5");
    size = sizeof buffer;
    // The codes tell the failures apart: -3 for a value that is no number under type 3, -1 for an
    // unknown engine, -2 for a type that is not accepted or a buffer without room.
    EXPECT_EQ(dm_expand("", "1 or 1=1", 3, buffer, &size, nullptr), -3);
    EXPECT_EQ(dm_expand("", "x", 2 | DM_BIND_NULL, buffer, &size, nullptr), 0);
    EXPECT_STREQ(buffer, "NULL");
    EXPECT_EQ(dm_expand("nosuch", "x", 2, buffer, &size, nullptr), -1);
    EXPECT_EQ(dm_expand("", "x", 9, buffer, &size, nullptr), -2);
    EXPECT_EQ(dm_expand("", "x", 18, buffer, &size, nullptr), -2);
    size = 0;
    EXPECT_EQ(dm_expand("", "x", 2, buffer, &size, nullptr), -2);
    EXPECT_EQ(e.take_log(), "");
}

TEST_F(DmSqlTest, ExecuteResultsAndReturnValues)
{
    FieldScreen screen;
    recording::Engine &e = connected("rec");
    ASSERT_EQ(run("DECLARE CURSOR k FOR exec proc"), 0);
    // 53270 at once with no more rows marked: 53256.
    recording::Answer end;
    end.result = DM_END_OF_PROC;
    // The answer is given once; the cursor flag set by its effect is what turns DM_END_OF_PROC
    // into DM_NO_MORE_ROWS.
    end.times = 1;
    end.effect = [](DmEngine *rec) { rec->cur_cursor->flags |= DM_CURSOR_NO_MORE_ROWS; };
    DmCursor *k = dm_cursor_find("k");
    dm_cursor_make_current(k);
    e.script(DM_REQ_EXECUTE, end);
    EXPECT_EQ(dm_execute_cursor(nullptr), DM_NO_MORE_ROWS);
    // More results: executed again until the engine has none; SINGLE_STEP stops at the first.
    int steps = 0;
    recording::Answer more;
    // The engine reports more results after the first and second execution and clears the flag on
    // the third, so the loop runs exactly three times.
    more.effect = [&steps](DmEngine *rec) {
        if (++steps < 3)
            rec->cur_cursor->flags |= DM_CURSOR_MORE_RESULTS;
        else
            rec->cur_cursor->flags &= ~DM_CURSOR_MORE_RESULTS;
    };
    e.clear_script();
    e.script(DM_REQ_EXECUTE, more);
    EXPECT_EQ(dm_execute_cursor(nullptr), 0);
    EXPECT_EQ(steps, 3);
    steps = 0;
    // The flag again says that more results wait after the first execution, but in this mode the
    // call returns and leaves them for a later one.
    k->exec_mode = DM_EXEC_SINGLE_STEP;
    EXPECT_EQ(dm_execute_cursor(nullptr), 0);
    EXPECT_EQ(steps, 1);
    k->exec_mode = DM_EXEC_STOP_AT_FETCH;
    // Return values go to the fields of their names from occurrence 1; NULL marks empty.
    e.clear_script();
    recording::Answer count;
    count.effect = [](DmEngine *rec) { rec->req_index = 2; };
    e.script(DM_REQ_RETURN_COUNT, count);
    // Static because the answer below captures nothing and hands out a pointer to this text.
    static char value[] = "Smith";
    recording::Answer describe;
    // req_index is used both ways: it comes in as the number of the return value and goes out as 1
    // for a value or 0 for NULL. It has to be assigned last, since the lines before it still read
    // the number.
    describe.effect = [](DmEngine *rec) {
        const char *name = rec->req_index == 1 ? "name" : "maybe";
        std::strcpy(rec->req_text, name);
        rec->req_length = static_cast<int>(std::strlen(name));
        rec->req_arg = rec->req_index == 1 ? value : nullptr;
        rec->req_width = 5;
        rec->req_index = rec->req_index == 1 ? 1 : 0;
    };
    e.script(DM_REQ_DESCRIBE_RETURN, describe);
    // An old value is put in first, so that the check proves the NULL was written and the field
    // not just skipped.
    FieldScreen::put("maybe", "old");
    EXPECT_EQ(run("EXECUTE k"), 0);
    char text[32];
    sm_n_getfield(text, "name");
    EXPECT_STREQ(text, "Smith");
    sm_n_getfield(text, "maybe");
    EXPECT_STREQ(text, "NONE") << "a NULL value is the field's null text";
    // "default_cursor" by name is the default cursor.
    e.clear_script();
    e.take_log();
    ASSERT_EQ(run("DECLARE CURSOR default_cursor FOR update t set a = 1"), 0);
    EXPECT_EQ(dm_current_engine()->cur_conn->default_cursor->sql_text, std::string("update t set a = 1"));
    // Both names lead to the same record: the declaration reused the connection's default cursor
    // and made no second one called "default_cursor".
    EXPECT_EQ(dm_find_cursor("default_cursor"), dm_current_engine()->cur_conn->default_cursor);
}

// An engine's statement-kind word adds its flags to the cursor and reaches the engine without
// the word; the word after it classes the statement. Only a whole word counts.
TEST_F(DmSqlTest, EngineStatementKindWordsMarkTheCursorAndLeaveTheText)
{
    recording::Engine &e = connected("rec");
    // The engine record keeps a pointer to this table, so the table must outlive the declarations
    // that look words up in it.
    static const DmStatementWord words[] = {{"LOCKED", 0x40000}, {"CALLED", DM_CURSOR_RPC}};
    e.record->stmt_words = words;
    e.record->stmt_word_count = 2;
    struct Case {
        const char *declared;
        const char *engine_text;
        int flags_set, flags_clear;
    } cases[] = {
        {"  locked select a from t", "select a from t", 0x40000 | DM_CURSOR_RESULT_SET, 0},
        {"LOCKED update t set a = :x", "update t set a = :x", 0x40000, DM_CURSOR_RESULT_SET},
        {"lockedness select a from t", "lockedness select a from t", 0, 0x40000 | DM_CURSOR_RESULT_SET},
        {"select locked from t", "select locked from t", DM_CURSOR_RESULT_SET, 0x40000},
        {"called RPC p1 :x", "RPC p1 :x", DM_CURSOR_RPC, DM_CURSOR_RESULT_SET},
    };
    // The same cursor is declared each time, so flags_clear also catches marks left from the case
    // before: the locked select sets DM_CURSOR_RESULT_SET and the locked update after it must not
    // have it. The word is matched in any case and after leading blanks, but only at the start of
    // the text.
    for (const Case &c : cases) {
        e.take_log();
        ASSERT_EQ(run((std::string("DECLARE CURSOR k FOR ") + c.declared).c_str()), 0) << c.declared;
        std::string log = e.take_log();
        // Bounded by "arg=" and " conn=", so a blank or word left over on either side of the text
        // would fail. The text is searched for because other requests may stand before it in the
        // log.
        EXPECT_NE(log.find(std::string("24 arg=") + c.engine_text + " conn="), std::string::npos)
            << c.declared << ": " << log;
        DmCursor *k = dm_cursor_find("k");
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->flags & c.flags_set, c.flags_set) << c.declared;
        EXPECT_EQ(k->flags & c.flags_clear, 0) << c.declared;
    }
    // Pointer and count are cleared together, as a count without its table would send a lookup
    // through a null pointer.
    e.record->stmt_words = nullptr;
    e.record->stmt_word_count = 0;
}

} // namespace
} // namespace dm_test
