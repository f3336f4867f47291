// Memory-resident screens: a registered name keeps its record when its window closes, the next
// opening reuses it with the values of the last one, names are found by their canonical form,
// and unregistering frees what no window holds.
#include "tests/manager/display_support.h"

#include "manager/windows/window_close.h"
#include "screen/objects/obj_lifecycle.h"
#include "manager/windows/kept_screens.h"
#include "vnt/sm_field.h"
#include "vnt/sm_kept.h"
#include "vnt/sm_options.h"
#include "vnt/sm_os.h"

using display_test::DisplayFixture;

namespace {

struct KeptScreens : DisplayFixture {
    void SetUp() override
    {
        DisplayFixture::SetUp();
        for (const char *name : {"entry", "other"}) {
            SmScreen *s = screen_new(nullptr, 6, 30);
            s->default_attr = 7;
            screen_elements_reserve(s, 1);
            widget_new(s, 1, 1, 1, 2, 1, 0, 10, WT_FIELD);
            register_screen(name, s);
        }
    }
    void TearDown() override
    {
        DisplayFixture::TearDown();
        svscreen_reset();
    }
    static std::string field1()
    {
        char buffer[257] = {};
        sm_getfield(buffer, 1);
        return buffer;
    }
};

TEST_F(KeptScreens, TheSecondOpeningReusesTheRecordWithItsValues)
{
    const char *names[] = {"entry"};
    EXPECT_EQ(sm_issv("entry"), 0);
    EXPECT_EQ(sm_svscreen(names, 1), 0);
    EXPECT_EQ(sm_issv("entry"), 1); // registered, nothing kept yet
    ASSERT_EQ(sm_r_form("entry"), 0);
    SmScreen *first = sm_cur_screen;
    sm_putfield(1, "typed");
    ASSERT_EQ(sm_close_screen(), 0);
    EXPECT_EQ(sm_top_window, nullptr);
    EXPECT_TRUE(svscreen_in_use("entry", -1));
    ASSERT_EQ(sm_r_form("entry"), 0);
    EXPECT_EQ(sm_cur_screen, first);
    EXPECT_EQ(field1(), "typed");
    EXPECT_TRUE(sm_cur_screen->flags & SCR_NEWLY_OPENED);
    EXPECT_FALSE(sm_cur_screen->elements[0]->bits[0] & 0x40); // not modified any more

    // A screen that is not registered is read again each time.
    ASSERT_EQ(sm_r_window("other", 1, 1), 0);
    sm_putfield(1, "gone");
    ASSERT_EQ(sm_close_window(), 0);
    ASSERT_EQ(sm_r_window("other", 1, 1), 0);
    EXPECT_EQ(field1(), "");
}

const char *with_extension(int which)
{
    return which == SM_OS_FEXTENSION ? "scr" : sm_os_setting_default(which);
}

TEST_F(KeptScreens, NamesAreFoundByTheirCanonicalForm)
{
    SmOsSettingHook previous = sm_os_setting_hook(with_extension);
    sm_option(FCASE, 0); // names compared without case
    const char *names[] = {"entry", "ENTRY.scr", "other"};
    EXPECT_EQ(sm_svscreen(names, 3), 0);
    EXPECT_EQ(sm_issv("entry.scr"), 1);
    EXPECT_STREQ(svscreen_name("entry"), "entry.scr");
    EXPECT_EQ(sm_issv("Entry"), 1);
    EXPECT_STREQ(svscreen_name("eNtRy"), svscreen_name("entry"));
    const char *drop[] = {"ENTRY"};
    EXPECT_EQ(sm_unsvscreen(drop, 1), 0);
    EXPECT_EQ(sm_issv("entry"), 0);
    EXPECT_EQ(sm_issv("other"), 1);
    EXPECT_EQ(sm_unload_screen("other"), 0);
    EXPECT_EQ(sm_issv("other"), 0);
    sm_os_setting_hook(previous);
}

TEST_F(KeptScreens, UnregisteringAnOpenScreenLeavesItWithItsWindow)
{
    EXPECT_EQ(sm_load_screen("entry"), 0); // no presentation interface: registered only
    ASSERT_EQ(sm_r_form("entry"), 0);
    EXPECT_EQ(sm_unload_screen("entry"), 0);
    ASSERT_NE(sm_top_window, nullptr);
    sm_putfield(1, "still here");
    EXPECT_EQ(field1(), "still here");
    // Closing frees it normally now.
    ASSERT_EQ(sm_close_screen(), 0);
    EXPECT_EQ(svscreen_in_use("entry", -1), 0);
}

} // namespace

namespace {

std::vector<long> prepare_requests;
int recording_control(int request, long argument, void *)
{
    if (request == 788)
        prepare_requests.push_back(argument);
    return 0;
}

TEST_F(KeptScreens, LoadingAScreenPreparesItsPresentationAndKeepsIt)
{
    prepare_requests.clear();
    pi_set_control_hook(recording_control);
    EXPECT_EQ(sm_load_screen("entry"), 0);
    EXPECT_EQ(prepare_requests, (std::vector<long>{1, 0}));
    EXPECT_EQ(sm_top_window, nullptr); // opened and closed again
    EXPECT_EQ(svscreen_in_use("entry", -1), 1);
    EXPECT_EQ(sm_load_screen("entry"), 0); // already registered: nothing more
    EXPECT_EQ(prepare_requests.size(), 2u);
    pi_set_control_hook(nullptr);
}

} // namespace
