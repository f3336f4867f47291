// DBMS statements written in KSL procedures and in control strings, through the
// database-interface hook that the start-up installs.
#include "manager/control/qel_mode.h"
#include "tests/manager/display_support.h"
#include "screen/screenfile/screen_file.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_library.h"
#include "tests/dbms/dm_support.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_tm.h"

namespace dm_test {
namespace {

// Adds nothing to DmTest but a suite name of its own, under which GoogleTest groups and filters
// these tests.
class DmScript : public DmTest {};

TEST_F(DmScript, AProcedureCommits)
{
    recording::Engine &e = connected("rec");
    module("commit", "proc main\ndbms commit\ncall emit(@dmretcode)\n");
    ASSERT_EQ(make_public("commit"), 0);
    EXPECT_EQ(sm_kslcall("main"), 0);
    // The log is compared whole, so an extra request to the engine would fail the test as surely
    // as a missing one.
    EXPECT_EQ(e.take_log(), "rec:10 arg=- conn=default_conn cursor=");
    // The procedure reads @dmretcode in the statement after the commit, so the variable must
    // already be set by then.
    EXPECT_EQ(out(), "0");
}

TEST_F(DmScript, AFailureFillsTheStatusVariables)
{
    recording::Engine &e = connected("rec");
    recording::Answer fail;
    fail.result = -1;
    // The engine's own -1 is not what a script gets to read: the checks below expect DM_COMMIT in
    // @dmretcode and that code's message text in @dmretmsg.
    e.script(DM_REQ_COMMIT, fail);
    // A failed statement ends the procedure; the status variables keep its outcome.
    module("failing", "proc main\ndbms commit\ncall emit(\"never\")\n"
                      "proc quiet\nvars rc\ndbms retvar rc\ndbms commit\n");
    ASSERT_EQ(make_public("failing"), 0);
    sm_kslcall("main");
    // Empty output shows that main stopped at the failed commit, before its call of emit.
    EXPECT_EQ(out(), "");
    EXPECT_EQ(at_var("@dmretcode"), std::to_string(DM_COMMIT));
    EXPECT_EQ(at_var("@dmretmsg"), sm_msg_get(DM_COMMIT));
    EXPECT_NE(messages().find("Error executing statement"), std::string::npos) << messages();
    // The error main put on the screen has to go first, or the check for no messages after quiet
    // would still find it.
    ksl_test::shown().clear();
    sm_kslcall("quiet");
    EXPECT_EQ(messages(), "") << "RETVAR keeps the error off the screen";
    EXPECT_EQ(at_var("@dmretcode"), std::to_string(DM_COMMIT));
}

TEST_F(DmScript, ColonVariablesExpandInTheStatement)
{
    recording::Engine &e = connected("rec");
    module("colons", "proc main\nvars name = \"sp2\"\ndbms save :name\n");
    ASSERT_EQ(make_public("colons"), 0);
    sm_kslcall("main");
    // The engine received sp2 and not :name, so the variable was replaced before the request was
    // made.
    EXPECT_EQ(e.take_log(), "rec:13 arg=sp2 conn=default_conn cursor=");
}

// The screen tevery binds key 259 to "^save_patient"; the procedure commits.
TEST_F(DmScript, AScreensControlStringRunsTheStatement)
{
    recording::Engine &e = connected("rec");
    module("patients", "proc save_patient\ndbms commit\ncall emit(@dmretcode)\n");
    ASSERT_EQ(make_public("patients"), 0);
    // Windows, display size and screen image are set to a known state, so the result does not
    // depend on tests that ran earlier.
    window_stack_reset();
    sm_display_set_size(24, 80);
    sm_display_image_reset();
    pi_set_io_hook(display_test::record_spans);
    kw_lib_install();
    // The control loop's start-up installs the reader of control strings.
    auto previous_reader = screen_read_hook_set(screen_ctrl_strings_hook, SCREEN_HOOK_CTRLSTR);
    int library = sm_l_open(VNT_TEST_BINARY_DIR "/data/screens/vnttest.lib");
    ASSERT_GT(library, 0);
    ASSERT_EQ(sm_l_form(library, "tevery"), 0);
    const char *control = qm_find_ctrl(259);
    ASSERT_NE(control, nullptr);
    EXPECT_STREQ(control, "^save_patient");
    // The caret string names a procedure, and save_patient is found because its module was made
    // public above. The name is the one link between the screen and the module.
    qm_exec_ctrl(control);
    EXPECT_EQ(e.take_log(), "rec:10 arg=- conn=default_conn cursor=");
    EXPECT_EQ(out(), "0");
    // Clean-up closes the screens before the form list and the libraries, and puts the hooks back
    // afterwards, so that later tests do not inherit them.
    while (sm_top_window)
        sm_close_screen();
    window_stack_reset();
    sm_rmformlist();
    sm_l_close_all();
    pi_set_io_hook(nullptr);
    sm_display_image_reset();
    screen_read_hook_set(previous_reader, SCREEN_HOOK_CTRLSTR);
}

// The database manager's script functions of options, and the transaction manager's of
// statements and cursors, do from a script what the C functions do.
TEST_F(DmScript, TheOptionAndCursorFunctionsAnswerFromScripts)
{
    recording::Engine &e = connected("rec");
    recording::Answer value;
    // An option's value comes back in req_length. The effect plants 42 there for both get
    // requests, which gives the two 42s in the expected output.
    value.effect = [](DmEngine *rec) { rec->req_length = 42; };
    e.script(DM_REQ_GET_DRIVER_OPTION, value);
    e.script(DM_REQ_GET_CONN_OPTION, value);
    ASSERT_EQ(dm_dbi6_init(), 0);
    module("options", "proc main\n"
                      "call emit(dm_set_driver_option(\"rec\", \"QUERY_TIMEOUT\", 9))\n"
                      "call emit(dm_get_driver_option(\"\", \"QUERY_TIMEOUT\"))\n"
                      "call emit(dm_set_connection_option(\"default_conn\", \"AUTOCOMMIT\", 1))\n"
                      "call emit(dm_get_connection_option(\"default_conn\", \"AUTOCOMMIT\"))\n"
                      "call emit(dm_get_connection_option(\"nowhere\", \"AUTOCOMMIT\"))\n"
                      "call emit(dm_dbms(\"declare cursor k1 for select a from t\"))\n"
                      "call emit(dm_is_cursor(\"k1\") ## dm_is_cursor(\"k9\"))\n"
                      "call emit(dm_cursor_consistent(\"k1\"))\n"
                      "call emit(dm_cursor_connection(\"k1\") ## \"/\" ## dm_cursor_engine(\"k1\"))\n"
                      "call emit(dm_cursor_engine(\"k9\") ## \"/\")\n");
    ASSERT_EQ(make_public("options"), 0);
    EXPECT_EQ(sm_kslcall("main"), 0) << messages();
    // The pieces follow the calls in order: 0 and 42 for the driver option, 0 and 42 for the
    // connection option, -1 for the unknown connection, 0 for the declaration, then 1 for k1 and 0
    // for k9 joined as 10. The consistency value is asked of the C function, so the script must
    // agree with it. The last piece is a bare slash because k9 has no engine name.
    EXPECT_EQ(out(), std::string("0|42|0|42|-1|0|10|") + std::to_string(dm_cursor_consistent("k1")) +
                         "|default_conn/rec|/");
    std::string log = e.take_log();
    // Each request is looked for separately, so their order and other requests in the log do not
    // matter.
    for (const char *request : {"rec:85 arg=QUERY_TIMEOUT", "rec:86 arg=QUERY_TIMEOUT", "rec:99 arg=AUTOCOMMIT",
                                "rec:100 arg=AUTOCOMMIT", "rec:24 arg=select a from t"})
        EXPECT_NE(log.find(request), std::string::npos) << request << " in " << log;
}

// A debugger installed in the script engine's hook follows each statement: its text at the
// start and at the end, and between them the message of a failure or of the end of rows.
TEST_F(DmScript, TheDebuggerHookFollowsEachStatement)
{
    recording::Engine &e = connected("rec");
    // Static storage lets the lambda use the list without a capture. It also outlives the test
    // body, so it is emptied in case the test is run again in the same process.
    static std::vector<std::string> told;
    told.clear();
    SmKslDebugHook previous = sm_set_ksl_debug_hook([](int cls, int event, const char *text, int) {
        told.push_back(std::to_string(cls) + ":" + std::to_string(event) + " " + text);
        return 0;
    });
    recording::Answer fail;
    fail.result = -1;
    e.script(DM_REQ_ROLLBACK, fail);
    recording::Answer end;
    // Answering a commit with the end-of-rows code brings about that event without a query.
    end.result = DM_NO_MORE_ROWS;
    e.script(DM_REQ_COMMIT, end);
    // ONERROR CONTINUE lets the procedure go on past its failed rollback to the statement that
    // sets STOP again.
    module("traced", "proc main\ndbms save sp1\n"
                     "proc failing\ndbms onerror continue\ndbms rollback\ndbms onerror stop\n"
                     "proc ended\ndbms commit\n");
    ASSERT_EQ(make_public("traced"), 0);
    sm_kslcall("main");
    sm_kslcall("failing");
    sm_kslcall("ended");
    sm_set_ksl_debug_hook(previous);
    std::string seen;
    // The onerror statements only prepare the case, so the lines that mention them are left out of
    // the comparison.
    for (const std::string &line : told)
        if (line.find("onerror") == std::string::npos)
            seen += line + "|";
    // Event 1 is the start and 3 the end; 2 carries a failure's message and 4 that of the end of
    // rows. The failed rollback thus gives 1, 2, 3 and the commit 1, 4, 3: the end is told
    // whatever the outcome.
    EXPECT_EQ(seen, "10:1 save sp1|10:3 save sp1|10:1 rollback|10:2 " + std::string(sm_msg_get(DM_ROLLBACK)) +
                        "|10:3 rollback|10:1 commit|10:4 " + sm_msg_get(DM_NO_MORE_ROWS) + "|10:3 commit|");
}

} // namespace
} // namespace dm_test
