// DBMS statements written in KSL procedures and in control strings, through the
// database-interface hook that the start-up installs.
#include "manager/control/qel_mode.h"
#include "tests/manager/display_support.h"
#include "screen/screenfile/screen_file.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_library.h"
#include "tests/dbms/dm_support.h"

namespace dm_test {
namespace {

class DmScript : public DmTest {};

TEST_F(DmScript, AProcedureCommits)
{
    recording::Engine &e = connected("rec");
    module("commit", "proc main\ndbms commit\ncall emit(@dmretcode)\n");
    ASSERT_EQ(make_public("commit"), 0);
    EXPECT_EQ(sm_kslcall("main"), 0);
    EXPECT_EQ(e.take_log(), "rec:10 arg=- conn=default_conn cursor=default_cursor1");
    EXPECT_EQ(out(), "0");
}

TEST_F(DmScript, AFailureFillsTheStatusVariables)
{
    recording::Engine &e = connected("rec");
    recording::Answer fail;
    fail.result = -1;
    e.script(DM_REQ_COMMIT, fail);
    // A failed statement ends the procedure; the status variables keep its outcome.
    module("failing", "proc main\ndbms commit\ncall emit(\"never\")\n"
                      "proc quiet\nvars rc\ndbms retvar rc\ndbms commit\n");
    ASSERT_EQ(make_public("failing"), 0);
    sm_kslcall("main");
    EXPECT_EQ(out(), "");
    EXPECT_EQ(at_var("@dmretcode"), std::to_string(DM_COMMIT));
    EXPECT_EQ(at_var("@dmretmsg"), sm_msg_get(DM_COMMIT));
    EXPECT_NE(messages().find("Error executing statement"), std::string::npos) << messages();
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
    EXPECT_EQ(e.take_log(), "rec:13 arg=sp2 conn=default_conn cursor=default_cursor1");
}

// The screen tevery binds key 259 to "^save_patient"; the procedure commits.
TEST_F(DmScript, AScreensControlStringRunsTheStatement)
{
    recording::Engine &e = connected("rec");
    module("patients", "proc save_patient\ndbms commit\ncall emit(@dmretcode)\n");
    ASSERT_EQ(make_public("patients"), 0);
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
    qm_exec_ctrl(control);
    EXPECT_EQ(e.take_log(), "rec:10 arg=- conn=default_conn cursor=default_cursor1");
    EXPECT_EQ(out(), "0");
    while (sm_top_window)
        sm_close_screen();
    window_stack_reset();
    sm_rmformlist();
    sm_l_close_all();
    pi_set_io_hook(nullptr);
    sm_display_image_reset();
    screen_read_hook_set(previous_reader, SCREEN_HOOK_CTRLSTR);
}

} // namespace
} // namespace dm_test
