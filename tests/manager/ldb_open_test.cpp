// Opening a screen copies the local data block into its named fields once its entry
// processing has run.
#include "tests/manager/display_support.h"

#include "screen/objects/edit_list.h"
#include "screen/objects/obj_build.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"
#include "vnt/sm_ldb.h"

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

} // namespace
