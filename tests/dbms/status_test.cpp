// The outcome of statements: results, shown errors, targets, warnings, handlers and the
// detailed error text.
#include <cstring>
#include <fstream>

#include "tests/dbms/dm_support.h"
#include "tests/support/golden.h"

namespace dm_test {
namespace {

class DmStatus : public DmTest {
protected:
    // The answer sets no limit on its use, so COMMIT goes on failing for the rest of the test.
    // DM_COMMIT is the result code handed back, DM_REQ_COMMIT the request it is tied to.
    recording::Engine &failing(int result = DM_COMMIT)
    {
        recording::Engine &e = connected("rec");
        recording::Answer fail;
        fail.result = result;
        e.script(DM_REQ_COMMIT, fail);
        return e;
    }
};

TEST_F(DmStatus, FailuresShowOrNotByHandler)
{
    failing();
    struct Case {
        const char *setup;
        int handler_type;
        int result;
        bool shown;
    } cases[] = {
        {"", DM_H_ONERROR, -1, true},
        {"CONTINUE", DM_H_ONERROR, 0, true},
        {"rc", DM_H_RETVAR, -1, false},
    };
    for (const Case &c : cases) {
        // Clears the handler of the row before; otherwise CONTINUE from the second row would still
        // be in force for rc and turn its -1 into 0.
        dm_status_forget_all();
        ASSERT_EQ(dm_handler_statement(c.handler_type, c.setup), 0);
        ksl_test::shown().clear();
        EXPECT_EQ(dm_dbms_noexp("COMMIT"), c.result) << c.setup;
        EXPECT_EQ(!ksl_test::shown().empty(), c.shown) << c.setup;
        EXPECT_EQ(at_var("@dmretcode"), std::to_string(DM_COMMIT));
        EXPECT_EQ(at_var("@dmretmsg"), sm_msg_get(DM_COMMIT));
    }
    EXPECT_EQ(dm_handler_statement(DM_H_ONERROR, "LATER"), DM_BAD_ARGS);
}

TEST_F(DmStatus, EndOfRowsIsNeverAnError)
{
    recording::Engine &e = connected("rec");
    recording::Answer end;
    end.result = DM_NO_MORE_ROWS;
    e.script(DM_REQ_COMMIT, end);
    ksl_test::shown().clear();
    // No handler is set in this test, so the 0 and the silence come from the result code itself;
    // only @dmretcode tells that the rows have ended.
    EXPECT_EQ(dm_dbms_noexp("COMMIT"), 0);
    EXPECT_TRUE(ksl_test::shown().empty());
    EXPECT_EQ(at_var("@dmretcode"), std::to_string(DM_NO_MORE_ROWS));
}

TEST_F(DmStatus, WarningsCycleThroughTheWarnVariable)
{
    recording::Engine &e = connected("rec");
    module("warnings", "proc main\nvars w[3] t\n"
                       "dbms warn w t\n"
                       "dbms commit\n"
                       "call emit(w[1] ## \",\" ## w[2] ## \",\" ## w[3])\n");
    recording::Answer warn;
    warn.effect = [](DmEngine *engine) {
        for (int code = 1; code <= 4; code++) {
            engine->warn_code = code;
            // The engine keeps this text on the heap, so the old one is freed before it is
            // replaced. Code and text must both be in place before dm_post_warning, which takes no
            // arguments.
            std::free(engine->warn_text);
            engine->warn_text = static_cast<char *>(std::malloc(8));
            std::snprintf(engine->warn_text, 8, "warn %d", code);
            dm_post_warning();
        }
    };
    e.script(DM_REQ_COMMIT, warn);
    ASSERT_EQ(make_public("warnings"), 0);
    sm_kslcall("main");
    // Four warnings into three occurrences: 1, 2, 3, then 1 again.
    EXPECT_EQ(out(), "4,2,3");
    // The count follows the three occurrences of the target w. The fourth code went round to w[1],
    // while the engine variables below hold the latest warning.
    EXPECT_EQ(dm_current_engine()->errmsg_occurs, 3);
    EXPECT_EQ(at_var("@dmengwarnmsg"), "warn 4");
    EXPECT_EQ(at_var("@dmengwarncode"), "4");
}

TEST_F(DmStatus, DetailedErrorTextsMatchTheirGoldens)
{
    recording::Setup setup;
    setup.errcode_occurs = 2;
    recording::Engine &e = connected("rec", 0, setup);
    dm_handler_statement(DM_H_ONERROR, "CONTINUE");
    std::string long_text =
        "The row cannot be written because the table named in the statement is locked by "
        "another session that has not committed its work yet";
    struct Case {
        const char *golden;
        std::string sqlstate;
        // How many errors the engine reports: 0 leaves only the failing result, 1 takes the error
        // from the answer, and 2 adds the one posted by the effect.
        int posts;
    } cases[] = {
        {"error_engine", "", 1},
        {"error_engine_sqlstate", "42S02", 2},
        {"error_manager", "", 0},
    };
    for (const Case &c : cases) {
        e.clear_script();
        recording::Answer fail;
        fail.result = DM_COMMIT;
        if (c.posts > 0) {
            fail.err_code = -204;
            fail.err_text = long_text;
            fail.sqlstate = c.sqlstate;
        }
        if (c.posts > 1)
            fail.effect = [](DmEngine *engine) {
                engine->err_code = 17;
                std::free(engine->err_text);
                engine->err_text = static_cast<char *>(std::malloc(13));
                std::strcpy(engine->err_text, "second error");
                dm_post_error();
            };
        e.script(DM_REQ_COMMIT, fail);
        dm_dbms_noexp("COMMIT WORK");
        std::string detail = dm_error_detail(DM_COMMIT);
        test_support::expect_golden("dbms", c.golden, detail);
    }
}

TEST_F(DmStatus, WrappingBreaksAtBlanksAndIndents)
{
    EXPECT_EQ(dm_wrap_text("short", 41, 27), "short%N");
    // Seven columns hold aaa bbb; the blank at the break is dropped and the next line starts with
    // two blanks of indent. %N ends every line, the last one too.
    EXPECT_EQ(dm_wrap_text("aaa bbb ccc", 7, 2), "aaa bbb%N  ccc%N");
    // With no blank to break at, the word is cut every four characters. The indent is not counted
    // in the width: the second line is one blank plus four letters.
    EXPECT_EQ(dm_wrap_text("abcdefghij", 4, 1), "abcd%N efgh%N ij%N");
    EXPECT_EQ(dm_wrap_text("", 10, 3), "%N");
}

// The handler gets the statement exactly as it ran, whatever characters it holds.
TEST_F(DmStatus, TheHandlerReceivesExactlyTheStatementsText)
{
    failing();
    module("handlers", "proc on_error(text, engine, context)\n"
                       "call emit(text)\ncall emit(engine)\ncall emit(context)\nreturn 5\n");
    ASSERT_EQ(make_public("handlers"), 0);
    ASSERT_EQ(dm_handler_statement(DM_H_ONERROR, "KSL on_error"), 0);
    // These texts hold characters that matter inside the handler call, which is built as text with
    // the statement in backquotes. A final backslash left unescaped, for instance, would swallow
    // the closing backquote.
    const std::string statements[] = {
        "COMMIT a\\",
        "COMMIT 'quoted' \"double\"",
        "COMMIT :field ::x",
        "COMMIT `back` \\` end",
    };
    for (const std::string &statement : statements) {
        ksl_test::emitted().clear();
        // The handler's return value 5 becomes the statement's result in place of -1, and it stays
        // readable afterwards through dm_get_handler_result.
        EXPECT_EQ(dm_dbms_noexp(statement.c_str()), 5) << statement;
        EXPECT_EQ(out(), statement + "|rec|2") << statement;
        int value = 0;
        EXPECT_EQ(dm_get_handler_result(&value), DM_CONTEXT_ONERROR);
        EXPECT_EQ(value, 5);
    }
}

TEST_F(DmStatus, ALongStatementIsCutBetweenWholeCharacters)
{
    // 254 plain characters and a colon: the escaped colon would pass 255 and is left out
    // whole rather than leaving its backslash behind.
    std::string statement = "COMMIT " + std::string(247, 'x') + ":" + std::string(50, 'y');
    std::string call = dm_handler_call_text("h", statement, "rec", 2);
    EXPECT_EQ(call, "h(`COMMIT " + std::string(247, 'x') + "`, \"rec\", 2)");
    // Each quote takes two characters once escaped, so 127 of the 200 fit in 254; a 128th would
    // need 256, past the limit of 255. Without an engine the name passed is UNDEFINED.
    std::string quotes(200, '\'');
    call = dm_handler_call_text("h", quotes, nullptr, 0);
    EXPECT_EQ(call, "h(`" + [] {
        std::string s;
        for (int i = 0; i < 127; i++)
            s += "\\'";
        return s;
    }() + "`, \"UNDEFINED\", 0)");
}

TEST_F(DmStatus, OnExitAndEventFunctionSeeEveryStatement)
{
    connected("rec");
    module("exit", "proc on_exit(text, engine, context)\ncall emit(context)\nreturn 9\n");
    ASSERT_EQ(make_public("exit"), 0);
    ASSERT_EQ(dm_handler_statement(DM_H_ONEXIT, "KSL on_exit"), 0);
    // The exit handler runs for a successful statement too, and its 9 replaces the 0. It is given
    // context 1 where the error handler gets 2.
    EXPECT_EQ(dm_dbms_noexp("COMMIT"), 9);
    EXPECT_EQ(out(), "1");
    EXPECT_EQ(dm_set_onevent("no_such_function"), -1);
    EXPECT_EQ(dm_set_onevent(""), 0);
}

} // namespace
} // namespace dm_test

namespace dm_test {
namespace {

// Reached by both the callback and the test, since record_event is a plain function that can
// capture nothing. The list lives for the whole run, so a test clears it first.
std::vector<std::string> &events()
{
    static std::vector<std::string> seen;
    return seen;
}

int record_event(const char *keyword, const char *text, const char *sql, long ms)
{
    events().push_back(std::string(keyword) + "|" + text + "|" + (sql ? sql : "-") + "|" +
                       (ms >= 0 ? "ms" : "bad"));
    return 0;
}

class DmEvents : public DmTest {};

TEST_F(DmEvents, TheEventFunctionHearsEachStatementsEnd)
{
    connected("rec");
    // The function has to be installed before dm_set_onevent names it, as an unknown name is
    // refused with -1.
    install({"dm_event(s,s,s,i)", SM_FUNC(record_event), SM_LANG_C, SM_FN_EVAL_ARGS, 0, 0});
    events().clear();
    ASSERT_EQ(dm_set_onevent("dm_event"), 0);
    dm_handler_statement(DM_H_ONERROR, "CONTINUE");
    dm_dbms_noexp("COMMIT");
    dm_dbms_noexp("DECLARE c CURSOR FOR select x from t");
    ASSERT_EQ(events().size(), 2u);
    EXPECT_EQ(events()[0], "COMMIT|COMMIT|-|ms");
    // The keyword is given as DECLARE CURSOR although the name stands between the two words, and
    // the SQL is the part after FOR.
    EXPECT_EQ(events()[1], "DECLARE CURSOR|DECLARE c CURSOR FOR select x from t|select x from t|ms");
    ASSERT_EQ(dm_set_onevent(nullptr), 0);
    dm_dbms_noexp("COMMIT");
    EXPECT_EQ(events().size(), 2u);
}

TEST_F(DmEvents, Dbi4ModeKeepsThePreviousStatementsRowCount)
{
    recording::Engine &e = connected("rec");
    recording::Answer rows;
    rows.row_count = 5;
    e.script(DM_REQ_COMMIT, rows);
    struct Case {
        int dbi4;
        const char *after;
    } cases[] = {{0, "0"}, {1, "5"}};
    for (const Case &c : cases) {
        sm_option(DBI4COMPATIBLE, c.dbi4);
        dm_dbms_noexp("COMMIT");
        EXPECT_EQ(at_var("@dmrowcount"), "5");
        // ONERROR brings no row count of its own: outside DBI4 mode the count falls to 0, and in
        // that mode the 5 of the COMMIT stays.
        dm_dbms_noexp("ONERROR CONTINUE");
        EXPECT_EQ(at_var("@dmrowcount"), c.after) << "DBI4 mode " << c.dbi4;
    }
}

TEST_F(DmEvents, WithoutAnEngineStatementsAnswerNoDatabase)
{
    dm_handler_statement(DM_H_ONERROR, "CONTINUE");
    EXPECT_EQ(dm_dbi_callback(0, 0, const_cast<char *>("COMMIT")), 0);
    EXPECT_EQ(at_var("@dmretcode"), std::to_string(DM_NODATABASE));
    // Operation 4 fails here for want of an engine and answers 0, not the -3 that means the engine
    // stays.
    EXPECT_EQ(dm_dbi_callback(4, 0, const_cast<char *>("COMMIT")), 0);
    // The remembered result answers the statement that follows, which then does not run.
    EXPECT_EQ(dm_dbi_callback(0, 0, const_cast<char *>("COMMIT")), 0);
}

} // namespace
} // namespace dm_test
