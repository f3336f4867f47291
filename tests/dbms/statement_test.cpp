// The DBMS statement language: keywords, prefixes, DECLARE forms, keyword support, the
// transaction statements and the small statements, seen through the requests the recording
// engine receives and the statement's result.
#include "tests/dbms/dm_support.h"

namespace dm_test {
namespace {

class DmStatement : public DmTest {
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        dm_handler_statement(DM_H_ONERROR, "CONTINUE"); // results as codes, without -1
        dm_handler_statement(DM_H_RETVAR, "rc");
    }
    // Runs a statement and answers @dmretcode (the statement's own result code).
    static long run(const char *text)
    {
        // With CONTINUE set, the return value is 0 even for a failed statement, so it is dropped
        // and the code is read back from the status variable.
        dm_dbms_noexp(text);
        return dm_stvar_lngval(DM_SV_RETCODE, 1);
    }
};

TEST_F(DmStatement, KeywordsAreReadUpperCasedAndCut)
{
    // A log entry gives the engine's name and the request number, then the argument if the request
    // has one (- stands for none), the connection and the cursor, which is blank when no named one
    // is used. Entries are joined by |, and connected() leaves the log empty.
    recording::Engine &e = connected("rec");
    // Keep the order of the rows, since they share the engine's state. exec sp_who comes after sql
    // select 1 on the same connection, and its log starts with request 29, the one a redeclared
    // cursor sends to let go of its first statement.
    struct Case {
        const char *statement;
        long result;
        const char *log;
    } cases[] = {
        {"commit", 0, "rec:10 arg=- conn=default_conn cursor="},
        {"Commit work", 0, "rec:10 arg=work conn=default_conn cursor="},
        {"  ROLLBACK  ", 0, "rec:15 arg=- conn=default_conn cursor="},
        {"COMMITCOMMITCOMMITCOMMITCOMMITCO", DM_BAD_CMD, ""},
        {"FROBNICATE", DM_BAD_CMD, ""},
        {"", DM_BAD_CMD, ""},
        {"begin", 0, "rec:17 arg=- conn=default_conn cursor="},
        {"save sp1", 0, "rec:13 arg=sp1 conn=default_conn cursor="},
        {"prepare_commit", 0, "rec:12 arg=- conn=default_conn cursor="},
        {"transaction nothing", DM_NO_TRANSACTION, ""},
        {"autocommit maybe", DM_BAD_ARGS, ""},
        {"autocommit off", 0, ""},
        {"sql select 1", 0, "rec:24 arg=select 1 conn=default_conn cursor=|"
                            "rec:27 conn=default_conn cursor=|"
                            "rec:31 conn=default_conn cursor=|"
                            "rec:32 conn=default_conn cursor="},
        {"set_buffer -2", DM_BAD_ARGS, ""},
        {"set_buffer 5", 0, "rec:59 arg=5 conn=default_conn cursor="},
        {"flush now", DM_NO_CURSOR, ""},
        {"cancel", 0, "rec:47 arg=- conn=default_conn cursor="},
        {"exec sp_who", 0, "rec:29 conn=default_conn cursor=|"
                           "rec:24 arg=sp_who conn=default_conn cursor=|"
                           "rec:27 conn=default_conn cursor="},
        {"next", DM_END_OF_PROC, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(run(c.statement), c.result) << c.statement;
        // take_log also empties the log, so each row is compared with its own requests only.
        EXPECT_EQ(e.take_log(), c.log) << c.statement;
    }
    EXPECT_EQ(dm_current_engine()->autocommit, 0);
}

TEST_F(DmStatement, DeclareReadsTheKindBeforeOrAfterTheName)
{
    recording::Engine &e = connected("rec");
    EXPECT_EQ(run("DECLARE c CURSOR FOR select a from t"), 0);
    EXPECT_EQ(e.take_log(), "rec:24 arg=select a from t conn=default_conn cursor=c");
    // The pointer is kept to show below that a second DECLARE of the same name reuses the cursor
    // object, so code holding it still points at the live cursor.
    DmCursor *first = dm_cursor_find("c");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(run("DECLARE CURSOR c FOR select b from t"), 0);
    EXPECT_EQ(e.take_log(), "rec:29 conn=default_conn cursor=c|rec:24 arg=select b from t conn=default_conn cursor=c")
        << "the engine lets go of the first statement";
    EXPECT_EQ(dm_cursor_find("c"), first) << "the same cursor declared again";
    // Three refusals with three codes: no CURSOR on either side of the name, a kind with nothing
    // after it, and WITH where FOR has to follow the name.
    EXPECT_EQ(run("DECLARE c FOR select 1"), DM_BAD_CMD);
    EXPECT_EQ(run("DECLARE CURSOR"), DM_NO_NAME);
    EXPECT_EQ(run("DECLARE CURSOR d WITH x"), DM_KEYWORD);
    EXPECT_EQ(e.take_log(), "");
    // A statement on the cursor through its prefix.
    EXPECT_EQ(run("WITH CURSOR c COMMIT"), 0);
    EXPECT_EQ(e.take_log(), "rec:10 arg=- conn=default_conn cursor=c");
    EXPECT_EQ(run("WITH CURSOR nothing COMMIT"), DM_NO_CURSOR);
    EXPECT_EQ(run("WITH SOMETHING x COMMIT"), DM_KEYWORD);
}

TEST_F(DmStatement, AClearedSupportBitRefusesEvenBadSyntax)
{
    recording::Setup setup;
    // These are support numbers, not the request numbers of the log: support number 12 covers
    // COMMIT, whose request is 10, while request 12 belongs to prepare_commit.
    setup.unsupported = {12, 49}; // COMMIT, DECLARE CURSOR
    recording::Engine &e = connected("rec", 0, setup);
    // The arguments are bad on purpose. ROLLBACK below is supported, gets as far as looking up its
    // unknown cursor and answers DM_NO_CURSOR. COMMIT has to answer DM_NOTSUPPORTED instead, so
    // the support check must come before the arguments are judged.
    EXPECT_EQ(run("COMMIT a b-unknown-cursor"), DM_NOTSUPPORTED);
    EXPECT_EQ(run("DECLARE x CURSOR FOR select 1"), DM_NOTSUPPORTED);
    EXPECT_EQ(run("ROLLBACK a unknown_cursor"), DM_NO_CURSOR);
    EXPECT_EQ(e.take_log(), "");
}

TEST_F(DmStatement, AStandAlonePrefixChangesTheCurrentEngine)
{
    // The second argument picks a separate recording engine, so both can be registered at once
    // with logs of their own. The first one connected stays current.
    recording::Engine &a = connected("a", 0);
    recording::Engine &b = connected("b", 1);
    EXPECT_STREQ(dm_current_engine()->name, "a");
    EXPECT_EQ(run("WITH ENGINE b COMMIT"), 0);
    EXPECT_EQ(b.take_log(), "b:10 arg=- conn=default_conn cursor=");
    EXPECT_STREQ(dm_current_engine()->name, "a") << "a prefix applies to its statement only";
    // With no statement after it, the prefix is itself the statement and its engine stays current,
    // so the bare COMMIT below goes to b.
    EXPECT_EQ(run("WITH ENGINE b"), 0);
    EXPECT_STREQ(dm_current_engine()->name, "b");
    EXPECT_EQ(run("COMMIT"), 0);
    EXPECT_EQ(b.take_log(), "b:10 arg=- conn=default_conn cursor=");
    EXPECT_EQ(a.take_log(), "");
    EXPECT_EQ(run("WITH ENGINE nobody COMMIT"), DM_NODATABASE);
    EXPECT_STREQ(dm_current_engine()->name, "b");
}

TEST_F(DmStatement, ANamedTransactionRunsOnItsEngine)
{
    recording::Engine &a = connected("a", 0);
    recording::Engine &b = connected("b", 1);
    EXPECT_EQ(run("WITH ENGINE b DECLARE TRANSACTION t1"), 0);
    EXPECT_EQ(b.take_log(), "b:19 text=- conn=default_conn cursor= trans=t1");
    // The current engine is a and t1 belongs to b, yet the name is refused: COMMIT t1 finds its
    // engine by the transaction's name alone, so a name may exist only once across the engines.
    EXPECT_EQ(run("DECLARE TRANSACTION t1"), DM_BAD_ARGS) << "a name declared on any engine";
    EXPECT_EQ(run("DECLARE TRANSACTION t2 WITH x"), DM_KEYWORD);
    EXPECT_STREQ(dm_current_engine()->name, "a");
    EXPECT_EQ(run("COMMIT t1"), 0);
    // A named transaction uses request 11 in place of the plain COMMIT's 10, and ROLLBACK below
    // uses 16 in place of 15. The request goes to b although a is current before and after.
    EXPECT_EQ(b.take_log(), "b:11 conn=default_conn cursor= trans=t1");
    EXPECT_EQ(a.take_log(), "");
    EXPECT_STREQ(dm_current_engine()->name, "a");
    EXPECT_EQ(run("TRANSACTION t1"), 0);
    EXPECT_EQ(dm_find_engine("b")->default_trans->name, std::string("t1"));
    EXPECT_EQ(run("ROLLBACK t1"), 0);
    EXPECT_EQ(b.take_log(), "b:16 conn=default_conn cursor= trans=t1");
}

TEST_F(DmStatement, ARefusedTransactionDeclarationIsForgotten)
{
    recording::Engine &e = connected("rec");
    recording::Answer refuse;
    refuse.result = DM_BAD_ARGS;
    refuse.times = 1;
    e.script(DM_REQ_DECLARE_TRANS, refuse);
    EXPECT_EQ(run("DECLARE TRANSACTION t"), DM_BAD_ARGS);
    // The name has to be unlinked after the refusal. Were it left in the list, the second DECLARE
    // would be refused as a duplicate, and with DM_BAD_ARGS again, the same code the engine gave
    // here.
    EXPECT_EQ(dm_current_engine()->transactions, nullptr);
    EXPECT_EQ(run("DECLARE TRANSACTION t"), 0);
}

TEST_F(DmStatement, StatementsNeedAConnectedConnection)
{
    recording::Engine &e = engine(0);
    // Registered but not connected: the engine has no connection at all, which is a different
    // state from the connection without its connected flag further down. The expected codes go
    // from DM_NOCONNECTION to DM_NOTLOGGEDON to DM_NODATABASE as the test moves on.
    ASSERT_EQ(e.register_as("rec"), 0);
    EXPECT_EQ(run("COMMIT"), DM_NOCONNECTION);
    EXPECT_EQ(run("AUTOCOMMIT"), DM_NOCONNECTION);
    EXPECT_EQ(run("UNIQUE 1"), DM_NOCONNECTION);
    EXPECT_EQ(run("ONERROR CONTINUE"), 0) << "handler statements need an engine only";
    DmConnection *conn = e.connect();
    conn->flags &= ~DM_CONN_CONNECTED;
    EXPECT_EQ(run("COMMIT"), DM_NOTLOGGEDON);
    dm_reset(nullptr);
    EXPECT_EQ(run("COMMIT"), DM_NODATABASE);
}

TEST_F(DmStatement, ClosingAllConnectionsDisconnectsThem)
{
    recording::Engine &e = connected("rec");
    // The second connection is already down, so only default_conn gets a disconnect request,
    // number 3.
    e.connect("second")->flags &= ~DM_CONN_CONNECTED;
    EXPECT_EQ(run("CLOSE_ALL_CONNECTIONS"), 0);
    EXPECT_EQ(e.take_log(), "rec:3 conn=default_conn cursor=");
    // DM_NOCONNECTION, not DM_NOTLOGGEDON: the connections are gone rather than only marked as
    // disconnected.
    EXPECT_EQ(run("COMMIT"), DM_NOCONNECTION);
    EXPECT_EQ(run("LOGOFF"), DM_BAD_CMD) << "outside DBI4-compatible mode";
}

#ifndef _WIN32 // the print command of the test is the POSIX cp
TEST_F(DmStatement, PrintRunsWithoutAConnectionOrAShell)
{
    ASSERT_EQ(engine(0).register_as("rec"), 0);
    // A file name holding a command separator reaches the print command as one argument.
    std::string name = dir_.file("rep;touch dm-pwned");
    test_support::write_file(name, "page");
    settings_.set(SM_OS_LPRINT, "cp %s '" + dir_.file("out") + "'");
    EXPECT_EQ(run(("PRINT " + name).c_str()), 0);
    EXPECT_EQ(test_support::read_file(dir_.file("out")), "page");
    // A shell would have ended cp at the semicolon and run touch, leaving dm-pwned in the working
    // directory. A file of that name already lying there also fails this check.
    EXPECT_FALSE(std::filesystem::exists("dm-pwned"));
}
#endif

TEST_F(DmStatement, TheHookRunsScriptStatements)
{
    recording::Engine &a = connected("a", 0);
    recording::Engine &b = connected("b", 1);
    // Operation 4 reads the prefix: -3 when the engine stays, 0 when it changed.
    EXPECT_EQ(dm_dbi_callback(4, 0, const_cast<char *>("COMMIT")), -3);
    EXPECT_EQ(dm_dbi_callback(0, 0, const_cast<char *>("COMMIT")), 0);
    EXPECT_EQ(a.take_log(), "a:10 arg=- conn=default_conn cursor=");
    // The answer is 0 because the prefix moves to b. Operation 0 then runs the statement there and
    // a is current again afterwards. Both calls of a pair get the same whole text, prefix
    // included.
    EXPECT_EQ(dm_dbi_callback(4, 0, const_cast<char *>("WITH ENGINE b COMMIT")), 0);
    EXPECT_EQ(dm_dbi_callback(0, 0, const_cast<char *>("WITH ENGINE b COMMIT")), 0);
    EXPECT_EQ(b.take_log(), "b:10 arg=- conn=default_conn cursor=");
    EXPECT_STREQ(dm_current_engine()->name, "a");
    // A refused prefix: the statement does not run and the engine stays.
    EXPECT_EQ(dm_dbi_callback(4, 0, const_cast<char *>("WITH ENGINE zz COMMIT")), 0);
    EXPECT_EQ(dm_dbi_callback(0, 0, const_cast<char *>("WITH ENGINE zz COMMIT")), 0);
    EXPECT_EQ(a.take_log() + b.take_log(), "");
    EXPECT_STREQ(dm_current_engine()->name, "a");
    EXPECT_EQ(dm_dbi_callback(99, 0, nullptr), -2);
    EXPECT_EQ(dm_dbi_callback(7, 0, nullptr), 0);
    EXPECT_EQ(dm_dbi_callback(25, 0, nullptr), -1);
}

// On a connection declared with CURSORS 2, BROWSE and UPDATE hand their text to the engine and
// run the SQL it answers with; UPDATE needs a BROWSE before it.
TEST_F(DmStatement, BrowseAndUpdateRunTheEnginesSql)
{
    recording::Engine &e = connected("rec");
    dm_current_engine()->cur_conn->flags |= DM_CONN_CURSORS_2;
    EXPECT_EQ(run("UPDATE t"), DM_BAD_ARGS) << "nothing browsed yet";
    recording::Answer browse;
    browse.text_out = "select a from t";
    browse.effect = [](DmEngine *engine) { engine->req_length = 1; };
    e.script(DM_REQ_BROWSE, browse);
    recording::Answer update;
    update.text_out = "update t set a = 2 where current of c";
    update.effect = [](DmEngine *engine) { engine->req_length = 1; }; // ours to free
    e.script(DM_REQ_UPDATE, update);
    e.take_log();
    EXPECT_EQ(run("BROWSE t"), 0);
    EXPECT_EQ(e.take_log(), "rec:40 arg=t conn=default_conn cursor=|"
                            "rec:24 arg=select a from t conn=default_conn cursor=|"
                            "rec:27 conn=default_conn cursor=|"
                            "rec:31 conn=default_conn cursor=|"
                            "rec:32 conn=default_conn cursor=");
    DmCursor *c = dm_current_engine()->cur_conn->default_cursor;
    ASSERT_NE(c, nullptr);
    // Set by hand so that the last check can tell whether UPDATE, which runs its SQL on this same
    // default cursor, leaves the flag as it was.
    c->flags |= DM_CURSOR_RESULT_SET;
    EXPECT_EQ(run("UPDATE set a = 2"), 0);
    EXPECT_EQ(e.take_log(), "rec:41 arg=set a = 2 conn=default_conn cursor=|"
                            "rec:29 conn=default_conn cursor=|"
                            "rec:24 arg=update t set a = 2 where current of c conn=default_conn cursor=|"
                            "rec:27 conn=default_conn cursor=");
    EXPECT_TRUE(c->flags & DM_CURSOR_RESULT_SET) << "the browsing cursor keeps its rows";
}

// A debugger hears of every statement native code runs: its start and end, and between them the
// message of a failure.
TEST_F(DmStatement, TheDebuggerHearsEachStatement)
{
    connected("rec");
    // Static because the hook is a plain function pointer, so its lambda can capture nothing. The
    // string outlives the test, hence the clear before use.
    static std::string heard;
    heard.clear();
    SmKslDebugHook previous = sm_set_ksl_debug_hook([](int cls, int event, const char *text, int) {
        heard += std::to_string(cls) + ":" + std::to_string(event) + ":" + (text ? text : "") + "|";
        return 0;
    });
    dm_dbms_noexp("commit");
    dm_dbms("FROBNICATE");
    sm_set_ksl_debug_hook(previous);
    // Each event reads class:event:text, with 1 for the start, 2 for the failure's message and 3
    // for the end. The text comes as written: commit stays in lower case although keywords are
    // matched in any case.
    EXPECT_EQ(heard, "10:1:commit|10:3:commit|10:1:FROBNICATE|10:2:" + std::string(sm_msg_get(DM_BAD_CMD)) +
                         "|10:3:FROBNICATE|");
}

} // namespace
} // namespace dm_test
