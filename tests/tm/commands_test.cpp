// Commands on the fixture tree: the mode gate, the messages of lines that cannot run, the mode
// each command leaves, the events in the order the walks give, and a command started from
// within a handler of another.
#include "tests/ksl/ksl_support.h"
#include "tests/tm/tm_support.h"
#include "vnt/dm_dll.h"
#include "vnt/sm_startup.h"
#include "tm/commands/tm_commands.h"
#include "vnt/sm_qel.h"

namespace tm_test {
namespace {

std::vector<std::string> &events()
{
    static std::vector<std::string> list;
    return list;
}

int fail_on = -1;   // the event on which the model fails
int count_rows = 2; // TM_OCC_COUNT the model leaves for SELECT and VIEW
const char *nested; // a command the model runs from within the SELECT event
int nested_result = 0;

int command_model(int event)
{
    events().push_back(std::string(sm_tm_event_name(event)) + " " + sm_tm_pinquire(TM_TV_NAME));
    if (event == TM_SELECT || event == TM_VIEW)
        sm_tm_iset(TM_OCC_COUNT, count_rows);
    if (event == TM_SELECT && nested)
        nested_result = sm_tm_command(nested);
    if (event == fail_on) {
        sm_tm_iset(TM_PROPOSE_STATUS, -1);
        return TM_FAILURE;
    }
    return TM_OK;
}

class TmCommands : public TmTest {
protected:
    void SetUp() override
    {
        TmTest::SetUp();
        events().clear();
        fail_on = -1;
        count_rows = 2;
        nested = nullptr;
        nested_result = 0;
        install({"command_model(i)", SM_FUNC(command_model), SM_LANG_C, 0, 0, 0});
        install({"drug_hook(i)", SM_FUNC(command_model), SM_LANG_C, 0, 0, 0});
        open("tmtree");
        ASSERT_EQ(tm_tag_set(sm_cur_screen, DM_TRAN_MODEL, "command_model", 0), 0);
        // The visit's own key from its field: SELECT and NEW build the lists of every view.
        ASSERT_EQ(tm_tag_set(tm_find_view_object("visit"), DM_PKEY, "visit_date", 0), 0);
        previous_ = sm_set_msg_hook(ksl_test::record_message);
        ksl_test::shown().clear();
    }

    void TearDown() override
    {
        sm_set_msg_hook(previous_);
        tm_commands_reset();
        TmTest::TearDown();
    }

    // START on the tree with the recording model.
    void begin(int mode = TM_INITIAL_MODE)
    {
        ASSERT_EQ(sm_tm_command("START main patient"), 0);
        tm_current_transaction()->model = "command_model";
        if (mode != TM_INITIAL_MODE) {
            ASSERT_EQ(sm_tm_set_mode(mode), 0);
        }
        events().clear();
        ksl_test::shown().clear();
    }

    static std::string text(int number) { return sm_msg_get(number); }
    static std::string seen() { return ksl_test::joined(events()); }
    static std::string messages() { return ksl_test::joined(ksl_test::shown()); }

    SmMsgErrorHook previous_ = nullptr;
};

TEST_F(TmCommands, TheModeGateRefusesCommandsTheModeDoesNotAllow)
{
    struct Case {
        const char *line;
        int mode;
        bool allowed;
    } cases[] = {
        {"SELECT", 3, false},       {"SELECT", 1, true},          {"VIEW visit", 2, true},
        {"SAVE", 0, false},         {"SAVE", 2, false},           {"SAVE", 4, true},
        {"SAVE visit", 1, true},    {"CLOSE", 3, false},          {"CLEAR visit", 2, true},
        {"NEW", 4, true},           {"NEW visit", 4, false},      {"NEW visit", 1, true},
        {"FETCH visit", 0, false},  {"FETCH visit", 2, true},     {"FETCH visit", 4, true},
        {"CONTINUE", 1, false},     {"CONTINUE visit", 1, true},  {"CONTINUE_UP", 0, false},
        {"CONTINUE_TOP", 2, true},  {"COPY_FOR_VIEW visit", 2, false}, {"COPY_FOR_UPDATE", 4, true},
        {"WALK_DELETE", 3, true},   {"REFRESH", 3, true},
    };
    const char *names[] = {"INITIAL_MODE", "NEW_MODE", "VIEW_MODE", "UPDATE_OLD_OCC_MODE", "UPDATE_MODE"};
    for (const Case &c : cases) {
        begin(c.mode);
        int result = sm_tm_command(c.line);
        if (c.allowed) {
            EXPECT_EQ(result, 0) << c.line << " in " << c.mode << ": " << messages();
        } else {
            EXPECT_EQ(result, -1) << c.line << " in " << c.mode;
            // A copy with a table view named is no command of its own.
            bool copy = std::string(c.line).rfind("COPY", 0) == 0;
            std::string expected = copy ? " " + text(DM_TM_NO_SUCH_CMD) + " " + c.line
                                        : std::string(names[c.mode]) + " " + text(DM_TM_CMD_MODE) + " " + c.line;
            EXPECT_EQ(messages(), expected) << c.line;
            EXPECT_EQ(seen(), "") << c.line << ": nothing is raised";
        }
        ASSERT_EQ(sm_tm_command("FINISH"), 0);
    }
}

TEST_F(TmCommands, LinesThatCannotRunSayWhy)
{
    // Without a transaction: the line of spaces, and a command that needs a transaction.
    EXPECT_EQ(sm_tm_command("   "), -1);
    EXPECT_EQ(messages(), " " + text(DM_TM_NO_SUCH_CMD) + "    ");
    ksl_test::shown().clear();
    EXPECT_EQ(sm_tm_command("SAVE"), -1);
    EXPECT_EQ(messages(), std::string(tm_error_text(DM_TM_ERR_NO_TRANSACTION)));
    ksl_test::shown().clear();
    // START without a transaction to fall back on returns its own code.
    EXPECT_EQ(sm_tm_command("START"), DM_TM_ERR_ARGS);
    begin(TM_UPDATE_MODE);
    struct Case {
        const char *line;
        std::string shown;
    } cases[] = {
        {"SELECT visit NOSUCH", " " + text(DM_TM_NO_SUCH_SCOPE) + " SELECT visit NOSUCH"},
        {"SELECT visit ", " " + text(DM_TM_NO_SUCH_SCOPE) + " SELECT visit "},
        {"SELECT nosuch", " " + text(DM_TM_NO_SUCH_TV) + " SELECT nosuch"},
        {"FETCH", std::string(tm_error_text(DM_TM_ERR_ARGS))},
        {"CHANGE other", std::string(tm_error_text(DM_TM_ERR_NO_TRANSACTION))},
        {"JUMP", " " + text(DM_TM_NO_SUCH_CMD) + " JUMP"},
    };
    for (const Case &c : cases) {
        ksl_test::shown().clear();
        EXPECT_EQ(sm_tm_command(c.line), -1) << c.line;
        EXPECT_EQ(messages(), c.shown) << c.line;
    }
    // Command words are read in any case; a scope in any case too.
    ksl_test::shown().clear();
    EXPECT_EQ(sm_tm_command("select"), 0) << messages();
    EXPECT_EQ(sm_tm_command("select visit tv_only"), 0) << messages();
    // A long line is cut so that the message stays within 250 characters.
    ksl_test::shown().clear();
    std::string line = "JUMP " + std::string(400, 'x');
    EXPECT_EQ(sm_tm_command(line.c_str()), -1);
    EXPECT_EQ(messages().size(), 250u);
}

TEST_F(TmCommands, CommandsLeaveTheirModes)
{
    begin(TM_VIEW_MODE);
    // The visit is selected for a patient's row: an empty row would only clear it.
    ASSERT_EQ(sm_n_putfield("pat_id", "7"), 0);
    // A named table view in VIEW mode is viewed, and the mode stays.
    EXPECT_EQ(sm_tm_command("SELECT visit"), 0);
    EXPECT_EQ(tm_current_mode(), TM_VIEW_MODE);
    EXPECT_EQ(seen(), "TM_PRE_VIEW visit|TM_PRE_VIEW doctor|TM_PRE_VIEW ward|TM_VIEW visit|TM_VIEW doctor|"
                      "TM_VIEW ward|TM_POST_VIEW visit|TM_POST_VIEW doctor|TM_POST_VIEW ward");
    // The whole transaction is selected for update.
    events().clear();
    EXPECT_EQ(sm_tm_command("SELECT"), 0);
    EXPECT_EQ(tm_current_mode(), TM_UPDATE_MODE);
    EXPECT_EQ(sm_tm_inquire(TM_OCC_COUNT), 2);
    EXPECT_STREQ(sm_tm_pinquire(TM_TV_NAME), "patient");
    // CLOSE of the whole transaction goes back to INITIAL, with the close events on the tree.
    events().clear();
    EXPECT_EQ(sm_tm_command("CLOSE"), 0);
    EXPECT_EQ(tm_current_mode(), TM_INITIAL_MODE);
    EXPECT_EQ(seen().rfind("TM_PRE_CLOSE patient|", 0), 0u) << seen();
    EXPECT_NE(seen().find("TM_DISCARD drug|TM_POST_CLOSE patient"), std::string::npos) << seen();
    // NEW and SAVE.
    EXPECT_EQ(sm_tm_command("NEW"), 0);
    EXPECT_EQ(tm_current_mode(), TM_NEW_MODE);
    events().clear();
    EXPECT_EQ(sm_tm_command("SAVE"), 0);
    EXPECT_EQ(seen().rfind("TM_PRE_SAVE patient|", 0), 0u) << seen();
    EXPECT_NE(seen().find("TM_SAVE_ENDING drug|TM_POST_SAVE patient"), std::string::npos) << seen();
}

TEST_F(TmCommands, AFailedSelectFromInitialModeReturnsToInitial)
{
    begin();
    fail_on = TM_SELECT;
    EXPECT_EQ(sm_tm_command("SELECT"), -1);
    EXPECT_EQ(tm_current_mode(), TM_INITIAL_MODE);
    EXPECT_EQ(seen().find("TM_POST_SELECT patient"), seen().rfind("TM_POST_SELECT patient")) << seen();
    EXPECT_NE(seen().find("TM_POST_SELECT drug"), std::string::npos) << "the POST_ events run all the same";
    // The status is the next command's to reset.
    fail_on = -1;
    EXPECT_EQ(sm_tm_command("SELECT"), 0);
    EXPECT_EQ(tm_current_mode(), TM_UPDATE_MODE);
}

TEST_F(TmCommands, ACommandFromWithinACommandIsRefused)
{
    begin();
    nested = "CLEAR";
    EXPECT_EQ(sm_tm_command("SELECT"), -1);
    EXPECT_EQ(nested_result, -1);
    EXPECT_EQ(seen().find("TM_PRE_CLEAR"), std::string::npos) << seen();
    // The refusal leaves nothing behind: the next command runs.
    nested = nullptr;
    EXPECT_EQ(sm_tm_command("SELECT"), 0);
}

TEST_F(TmCommands, WalkCommandsAndFinish)
{
    begin();
    ASSERT_EQ(tm_tag_set(tm_find_link("pat_visit"), DM_DELPFIRST, "n", 0), 0);
    EXPECT_EQ(sm_tm_command("WALK_DELETE"), 0);
    EXPECT_EQ(seen(), "TM_WALK_DELETE visit|TM_WALK_DELETE doctor|TM_WALK_DELETE ward|TM_WALK_DELETE patient|"
                      "TM_WALK_DELETE drug");
    events().clear();
    EXPECT_EQ(sm_tm_command("FETCH visit"), -1) << "INITIAL mode has nothing to fetch from";
    EXPECT_EQ(sm_tm_command("FINISH"), 0);
    EXPECT_EQ(tm_current_transaction(), nullptr);
    EXPECT_EQ(sm_tm_command("SELECT"), -1);
}

TEST_F(TmCommands, ScriptsAndControlStringsDriveCommands)
{
    ASSERT_EQ(dm_dbi6_init(), 0);
    module("drive", "proc main\n"
                    "call emit(sm_tm_command(\"START main patient\"))\n"
                    "pat_id = 7\n"
                    "call emit(sm_tm_command(\"VIEW\"))\n"
                    "call emit(sm_tm_inquire(25) ## \" \" ## sm_tm_pinquire(12))\n");
    ASSERT_EQ(make_public("drive"), 0);
    EXPECT_EQ(sm_kslcall("main"), 0);
    EXPECT_EQ(out(), "0|0|2 patient");
    EXPECT_NE(seen().find("TM_VIEW ward"), std::string::npos) << seen();
    events().clear();
    sm_ctrl_hook_run("^sm_tm_command(\"SELECT visit\")");
    EXPECT_NE(seen().find("TM_VIEW doctor"), std::string::npos) << seen();
}

// The start-up hands the transaction manager's services to the model libraries: the block they
// were given when loaded now holds them.
TEST_F(TmCommands, StartUpFillsTheModelLibrariesBlock)
{
    test_support::TempDir dir;
    const std::string ini = dir.file("vnt.ini");
    test_support::write_file(ini, "");
    sm_set_ini_file_name(ini.c_str());
    dm_load_ini_engines();
    sm_set_ini_file_name(nullptr);
    const DmDllWord *block = dm_dll_model_globals();
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(dm_dbi6_init(), 0);
    EXPECT_EQ(block[0], DM_DLL_MODEL_SIZE);
    EXPECT_EQ(block[DM_DLLM_TM_INQUIRE], reinterpret_cast<DmDllWord>(&sm_tm_inquire));
    EXPECT_EQ(block[DM_DLLM_FAILURE_MESSAGE], reinterpret_cast<DmDllWord>(&sm_tm_failure_message));
}

} // namespace
} // namespace tm_test
