// Start-up of the presentation layer: nothing without a driver, nothing after a failed start,
// the hooks before the index tables, and the state it builds.
#include "tests/present/present_support.h"

#include "present/core/pi_alias.h"
#include "present/objects/pi_colors.h"
#include "present/core/pi_control.h"
#include "present/core/pi_globals.h"
#include "present/core/pi_indtbl.h"
#include "present/menus/pi_msgdlg.h"
#include "present/layout/pi_splitter.h"
#include "present/menus/pi_status.h"
#include "present/sync/pi_sync.h"
#include "vnt/sm_splitter.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_options.h"

namespace {

// The tests tell hooks apart by address alone, so these two only have to differ from the layer's
// own hooks; the 7 is not checked.
int other_control(int, long, void *) { return 7; }
int other_io(int, long, void *) { return 7; }

using PiSetup = PresentTest;

TEST_F(PiSetup, WithoutADriverAnswersMinusOneAndInstallsNothing)
{
    // Foreign hooks go in first, so a start that cleared them or put its own in their place would
    // show in the comparisons below.
    pi_set_control_hook(other_control);
    pi_set_io_hook(other_io);
    int argc = 2;
    char first[] = "vntrun32", second[] = "--keys";
    char *vector[] = {first, second, nullptr};
    char **argv = vector;
    // No recording driver was installed in this test, which is what makes the start answer -1.
    // Count and vector are passed by address, so the checks below also prove that neither was
    // written to.
    EXPECT_EQ(sm_pi_setup(&argc, &argv), -1);
    EXPECT_EQ(pi_get_control_hook(), other_control);
    EXPECT_EQ(pi_get_io_hook(), other_io);
    EXPECT_EQ(argc, 2);
    EXPECT_EQ(argv, vector);
    EXPECT_EQ(pi_globals()->menus->menus, nullptr);

    // The terminal's character display: no hooks at all stays no hooks at all.
    pi_set_control_hook(nullptr);
    pi_set_io_hook(nullptr);
    // Null is accepted for both the count and the vector.
    EXPECT_EQ(sm_pi_setup(nullptr, nullptr), -1);
    EXPECT_EQ(pi_get_control_hook(), nullptr);
    EXPECT_EQ(pi_get_io_hook(), nullptr);
}

TEST_F(PiSetup, AFailedStartIsAnsweredWithItsCodeAndNothingElseHappens)
{
    // The driver is installed but not yet started, so the override set next is what the start
    // request inside sm_pi_setup meets.
    ASSERT_TRUE(pi_record_install());
    pi_record_override(PI_OP_START, -5);
    EXPECT_EQ(sm_pi_setup(nullptr, nullptr), -5);
    EXPECT_EQ(pi_get_control_hook(), nullptr);
    EXPECT_EQ(pi_get_io_hook(), nullptr);
    // Comparing the whole log proves that no request followed the refused start. The null count
    // pointer is logged as argc=0.
    EXPECT_EQ(pi_record_log(), std::vector<std::string>{"PI_OP_START 0 argc=0"});
    EXPECT_EQ(pi_globals()->menus->menus, nullptr);
}

TEST_F(PiSetup, AFailedIndexTableAnswersMinusOneWithTheHooksInstalled)
{
    // The value is how many tables succeed before one fails: with 0 the first fails, with 2 two
    // are made and the third fails.
    for (int successes = 0; successes < 3; successes++) {
        SCOPED_TRACE(successes);
        // The previous pass ended with the layer's hooks installed, so each pass needs a reset
        // before its own start.
        clean();
        ASSERT_TRUE(pi_record_install());
        pi_setup_fail_index_table_after(successes);
        EXPECT_EQ(sm_pi_setup(nullptr, nullptr), -1);
        // Unlike a refused driver start, this failure comes after the hooks went in, and they stay
        // installed.
        EXPECT_EQ(pi_get_control_hook(), pi_control_hook);
        EXPECT_EQ(pi_get_io_hook(), pi_io_hook);
        EXPECT_EQ(pi_globals()->menus->links, nullptr);
    }
}

TEST_F(PiSetup, StartsTheDriverThenBuildsTheSharedState)
{
    ASSERT_TRUE(pi_record_install());
    pi_record_set_aliases(PI_ALIAS_FONTS, {{"Title", "Arial-14"}, {"Body", "Times-10"}});
    // The option has to be set before the start, because the menu flags checked at the end are
    // derived from it.
    sm_option(TOOLBAR_DISPLAY, 1);
    // The driver takes its own option out of the argument vector.
    static char program[] = "vntrun32";
    // These are static so that the lambda, which captures nothing, can reach them, and so that
    // they outlive the start call.
    static char *own_vector[] = {program, nullptr};
    static int own_count = 1;
    pi_record_on(PI_OP_START, [](intptr_t, void *data) {
        auto *start = static_cast<PiStartRecord *>(data);
        // The driver hands its count back by replacing the pointer but writes the vector through
        // the caller's. The caller's argc therefore changes from 3 to 1 only because the count is
        // copied back from own_count.
        start->argc = &own_count;
        *start->argv = own_vector;
        return 0;
    });
    int argc = 3;
    char first[] = "vntrun32", second[] = "-driver-option", third[] = "app";
    char *vector[] = {first, second, third, nullptr};
    char **argv = vector;
    ASSERT_EQ(sm_pi_setup(&argc, &argv), 0);

    EXPECT_EQ(argc, 1);
    EXPECT_EQ(argv, own_vector);
    EXPECT_EQ(pi_get_control_hook(), pi_control_hook);
    EXPECT_EQ(pi_get_io_hook(), pi_io_hook);
    // The mouse driver list is installed first (the mouse support starts the layer's driver at
    // once), and the busy cursor the screen manager has goes to the driver.
    const std::vector<std::string> expected = {
        "PI_OP_START 0 argc=3",  "PI_OP_MOUSE_START 0",   "PI_OP_WAIT_CURSOR 1", "PI_OP_ALIAS_OPEN 1",
        "PI_OP_ALIAS_NEXT 1",    "PI_OP_ALIAS_NEXT 1",    "PI_OP_ALIAS_NEXT 1",  "PI_OP_ALIAS_CLOSE 1",
        "PI_OP_BASIC_COLORS 16", "PI_OP_DEFAULT_FONT 0", "PI_OP_OPTIONS 0",
    };
    // Order and number both matter here. Two aliases take three PI_OP_ALIAS_NEXT requests, the
    // third being the one that finds the end.
    EXPECT_EQ(pi_record_log(), expected);
    EXPECT_STREQ(pi_basic_color(7), "white") << "the basic colours come from the driver";
    EXPECT_STREQ(pi_basic_color(9), "light blue");

    EXPECT_STREQ(pi_alias_lookup("Title", pi_alias_table()), "Arial-14");
    EXPECT_STREQ(pi_alias_lookup("Body", pi_alias_table()), "Times-10");
    EXPECT_STREQ(pi_alias_lookup("Other", pi_alias_table()), "Other");
    EXPECT_EQ(pi_globals()->options->move_threshold, 10);

    PiMenuState *menus = pi_globals()->menus;
    ASSERT_NE(menus->links, nullptr);
    EXPECT_EQ(menus->menus->per_block, PI_MENU_TABLE_BLOCK);
    EXPECT_EQ(menus->items->record_size, PI_MENU_ITEM_RECORD_SIZE);
    EXPECT_EQ(menus->last_popup_install_id, -1);
    // Both bits are masked and compared together, so a start that set only one of them would fail.
    EXPECT_EQ(menus->flags & (PI_MENU_TOOLBAR_DISPLAY | PI_MENU_TOOLBAR_SHOWN),
              PI_MENU_TOOLBAR_DISPLAY | PI_MENU_TOOLBAR_SHOWN);
    sm_option_reset_defaults();
}

TEST_F(PiSetup, AnEmptyAliasSectionGivesNoTableAndNamesStayAsTheyAre)
{
    // No aliases are scripted, so the table stays null, and the lookup has to take a null table as
    // well as a null name.
    start_recording();
    EXPECT_EQ(pi_alias_table(), nullptr);
    EXPECT_STREQ(pi_alias_lookup("Title", pi_alias_table()), "Title");
    EXPECT_EQ(pi_alias_lookup(nullptr, pi_alias_table()), nullptr);
}

TEST_F(PiSetup, TheLayersSplitterHookAndSyncStepsComeWithTheStart)
{
    // Removing the hook makes the start begin with none installed; the old one is kept to be put
    // back at the end.
    SmSplitterHook before = sm_splitter_set_hook(nullptr);
    ASSERT_TRUE(pi_record_install());
    ASSERT_EQ(sm_pi_setup(nullptr, nullptr), 0);
    EXPECT_EQ(sm_splitter_get_hook(), pi_splitter_hook);
    EXPECT_EQ(pi_sync_steps().show_message_box, pi_msgdlg_show);
    EXPECT_EQ(pi_sync_steps().form_status, pi_form_status);
    // The screen manager's own hook stays behind the layer's and comes back at the end.
    pi_setup_reset();
    // The two checks together say that a hook remains after the reset and that it is not the
    // layer's.
    EXPECT_NE(sm_splitter_get_hook(), nullptr);
    EXPECT_NE(sm_splitter_get_hook(), pi_splitter_hook);
    // The reset also clears the step pointers, so a later synchronisation cannot call into the
    // layer through them.
    EXPECT_EQ(pi_sync_steps().show_message_box, nullptr);
    EXPECT_EQ(pi_sync_steps().form_status, nullptr);
    // The hook is global to the process, so the tests that follow need the earlier one back.
    sm_splitter_set_hook(before);
}

} // namespace
