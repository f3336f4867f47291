// Opening a screen copies the local data block into its named fields once its entry
// processing has run.
#include "tests/manager/display_support.h"

#include "screen/objects/edit_list.h"
#include "screen/objects/obj_build.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"
#include "vnt/sm_ldb.h"
#include "vnt/sm_install.h"
#include "manager/display/screen_mode.h"

#include <algorithm>

using display_test::DisplayFixture;

namespace {

struct LdbOpen : DisplayFixture {
    void with_city(const char *name)
    {
        SmScreen *s = screen_new(nullptr, 6, 20);
        screen_elements_reserve(s, 2);
        SmWidget *w = widget_new(s, 1, 1, 1, 1, 1, 0, 10, 0);
        edit_set_str(w, NAMED, "city");
        register_screen(name, s);
    }
    void TearDown() override
    {
        while (sm_ldb_pop() == 0) {
        }
        DisplayFixture::TearDown();
    }
};

TEST_F(LdbOpen, OpeningAScreenCopiesTheBlockIntoItsNamedFields)
{
    with_city("block");
    with_city("form");
    int handle = sm_ldb_load("block");
    ASSERT_GT(handle, 0);
    ASSERT_EQ(sm_ldb_h_state_set(handle, LDB_ACTIVE, 1), 0);
    ASSERT_EQ(sm_n_ldb_putfield("city", "block", "Cork"), 0);

    ASSERT_EQ(sm_r_form("form"), 0);
    char buffer[16];
    EXPECT_EQ(sm_n_getfield(buffer, "city"), 4);
    EXPECT_STREQ(buffer, "Cork");
    EXPECT_FALSE(sm_cur_screen->flags & SCR_IN_ENTRY_EXIT); // the binding has ended
    ASSERT_EQ(sm_n_putfield("city", "Cobh"), 0);
    EXPECT_EQ(sm_n_ldb_getfield(buffer, "city", "block"), 4);
    EXPECT_STREQ(buffer, "Cork"); // written to the screen, not the block
}

// The block follows the window on top: a window going under stores its fields, the window
// that comes back (closing, selection) takes the block's values.
struct LdbStack : LdbOpen {
    char buffer[16] = "";
    void SetUp() override
    {
        LdbOpen::SetUp();
        with_city("block");
        with_city("form");
        with_city("win");
        int handle = sm_ldb_load("block");
        ASSERT_GT(handle, 0);
        ASSERT_EQ(sm_ldb_h_state_set(handle, LDB_ACTIVE, 1), 0);
        ASSERT_EQ(sm_n_ldb_putfield("city", "block", "Cork"), 0);
    }
    std::string block_city()
    {
        sm_n_ldb_getfield(buffer, "city", "block");
        return buffer;
    }
    std::string screen_city()
    {
        sm_n_getfield(buffer, "city");
        return buffer;
    }
};

TEST_F(LdbStack, AWindowOpenedOverTheFormStoresTheFormsFieldsFirst)
{
    ASSERT_EQ(sm_r_form("form"), 0);
    ASSERT_EQ(sm_n_putfield("city", "Cobh"), 0);
    ASSERT_EQ(sm_r_window("win", 2, 2), 0);
    EXPECT_EQ(block_city(), "Cobh");
    EXPECT_EQ(screen_city(), "Cobh"); // the new window took the block's value
}

TEST_F(LdbStack, ClosingStoresTheTopWindowAndRefillsTheOneBelow)
{
    ASSERT_EQ(sm_r_form("form"), 0);
    ASSERT_EQ(sm_r_window("win", 2, 2), 0);
    ASSERT_EQ(sm_n_putfield("city", "Mallow"), 0);
    ASSERT_EQ(sm_close_window(), 0);
    EXPECT_EQ(block_city(), "Mallow");
    EXPECT_EQ(std::string(sm_cur_screen->name), "form");
    EXPECT_EQ(screen_city(), "Mallow");
    EXPECT_FALSE(sm_cur_screen->flags & SCR_IN_ENTRY_EXIT);
}

TEST_F(LdbStack, SelectingAWindowStoresTheCurrentOneAndRefillsTheSelected)
{
    ASSERT_EQ(sm_r_form("form"), 0);
    ASSERT_EQ(sm_r_window("win", 2, 2), 0);
    ASSERT_EQ(sm_n_putfield("city", "Youghal"), 0);
    ASSERT_EQ(sm_wselect(0), 0);
    EXPECT_EQ(std::string(sm_cur_screen->name), "form");
    EXPECT_EQ(block_city(), "Youghal");
    EXPECT_EQ(screen_city(), "Youghal");
    ASSERT_EQ(sm_n_putfield("city", "Bantry"), 0);
    ASSERT_EQ(sm_wdeselect(), 0);
    EXPECT_EQ(std::string(sm_cur_screen->name), "win");
    EXPECT_EQ(screen_city(), "Bantry");
}

} // namespace

namespace {

std::vector<long> terminal_operations;
int record_terminal(int code, long argument, void *)
{
    if (code == PI_IO_TERMINAL)
        terminal_operations.push_back(argument);
    return 0;
}

int leave_and_return(const char *, int)
{
    sm_leave();
    sm_return();
    return 0;
}

} // namespace

// A screen of the local data block opens hidden: a function it runs that hands the terminal
// over and takes it back only switches the screen mode, the terminal is left alone.
TEST_F(LdbOpen, WhileTheBlockLoadsTheTerminalIsNeitherLeftNorTakenAgain)
{
    SmScreen *s = screen_new(nullptr, 6, 20);
    screen_elements_reserve(s, 1);
    SmWidget *w = widget_new(s, 1, 1, 1, 1, 1, 0, 10, 0);
    edit_set_str(w, NAMED, "city");
    edit_set_str(s, FE_CPROG, "leave_and_return");
    register_screen("block", s);
    FuncEntry entry{"leave_and_return", SM_FUNC(leave_and_return), SM_LANG_C, 0, 0, 0};
    int count = 1;
    sm_install(SM_LIST_SCREEN, &entry, &count);
    pi_set_io_hook(record_terminal);
    sm_screen_mode_set(1);
    terminal_operations.clear();
    ASSERT_GT(sm_ldb_load("block"), 0);
    EXPECT_TRUE(terminal_operations.empty());
    EXPECT_EQ(sm_screen_mode(), 1);
    // Outside the loading the same calls hand the terminal over.
    leave_and_return(nullptr, 0);
    EXPECT_NE(std::find(terminal_operations.begin(), terminal_operations.end(), PI_TERM_LEAVE), terminal_operations.end());
    sm_screen_mode_set(0);
    count = 0;
    sm_install(SM_LIST_SCREEN, nullptr, &count);
}
