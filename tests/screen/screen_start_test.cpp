// The field start-up of a screen opened from its file: empty occurrences of fields with a null
// text get it, filled ones keep their data, and fields with an update period get a timer.
#include "tests/manager/display_support.h"

#include "manager/widgets/field_timers.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_build.h"
#include "vnt/sm_edit_keys.h"

#include <string>

using display_test::DisplayFixture;

namespace {

struct ScreenStart : DisplayFixture {
    void TearDown() override
    {
        field_timers_forget();
        DisplayFixture::TearDown();
    }
    static std::string text(SmScreen *screen, int field_no)
    {
        SmElement *element = screen->elements[field_no - 1];
        return std::string(element->data, element->widget->length);
    }
};

TEST_F(ScreenStart, EmptyFieldsGetTheirNullTextAndPeriodsStartTimers)
{
    SmScreen *s = screen_new(nullptr, 12, 40);
    ASSERT_EQ(screen_elements_reserve(s, 5), 0);
    SmWidget *dashes = widget_new(s, 1, 2, 1, 1, 1, 0, 4, 0); // an array of two
    ASSERT_EQ(edit_set_str(dashes, NULLFLD, "y-"), 0);
    dashes->first[1].data[0] = 'a'; // kept by the file as initial data
    SmWidget *plain = widget_new(s, 3, 1, 3, 1, 1, 0, 4, 0);
    SmWidget *ticking = widget_new(s, 4, 1, 4, 1, 1, 0, 4, 0);
    ASSERT_EQ(edit_set_str(ticking, CONT_UPDATE, "3"), 0);
    SmWidget *idle = widget_new(s, 5, 1, 5, 1, 1, 0, 4, 0);
    ASSERT_EQ(edit_set_str(idle, CONT_UPDATE, "0"), 0);
    ASSERT_TRUE(dashes && plain && ticking && idle);
    register_screen("start", s);

    field_timers_forget();
    ASSERT_EQ(sm_r_form("start"), 0);
    EXPECT_EQ(text(sm_cur_screen, 1), "----");
    EXPECT_EQ(text(sm_cur_screen, 2), "a   ");
    EXPECT_EQ(text(sm_cur_screen, 3), "    ");
    // Start-up values are no change by the user.
    EXPECT_FALSE(sm_cur_screen->elements[0]->bits[0] & 0x40);
    EXPECT_EQ(field_timers_next(), 30); // one timer, of field 4
    field_timers_arm();
    EXPECT_EQ(field_timers_next(), 30);
}

} // namespace
