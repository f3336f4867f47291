// A group read as a field, on screens compiled by the screen compiler: its data length is the
// number of digits of its total occurrences, its maximum 1 for a single selection, its values
// the group positions of its selections, and a name qualified for every window reaches the
// group on each window that has one.
#include "tests/manager/display_support.h"

#include <string>
#include <vector>

#include "vnt/sm_array.h"
#include "vnt/sm_field.h"
#include "vnt/sm_library.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_rules.h"

using display_test::DisplayFixture;

namespace {

struct GroupFields : DisplayFixture {
    int library = -1;
    void SetUp() override
    {
        DisplayFixture::SetUp();
        sm_display_set_size(24, 80);
        sm_display_image_reset();
        kw_lib_install();
        library = sm_l_open(VNT_TEST_BINARY_DIR "/data/screens/vnttest.lib");
        ASSERT_GT(library, 0);
    }
    void TearDown() override
    {
        DisplayFixture::TearDown();
        sm_l_close_all();
    }
    static std::string value(const char *group, int occurrence)
    {
        char buffer[64];
        int n = sm_i_getfield(buffer, group, occurrence);
        return n < 0 ? "<none>" : std::string(buffer);
    }
};

} // namespace

TEST_F(GroupFields, LengthMaximumValuesInUseAndTheEndOfAGroup)
{
    struct Case {
        const char *screen, *group;
        std::vector<int> picks; // positions selected after the opening
        int length, maximum, in_use;
        std::vector<const char *> values; // occurrences 1, 2, ...
    };
    const Case cases[] = {
        // A radio group (single selection, never empty): one value at most, always one in use.
        {"tform", "sex", {2}, 1, 1, 1, {"2"}},
        // Several may be chosen; the file chose the second route.
        {"tgroups", "routes", {3}, 1, 3, 2, {"2", "3", ""}},
        // Twelve occurrences of a scrolling array: two digits.
        {"tpicks", "picked", {3, 1}, 2, 12, 2, {"1", "3", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.group);
        ASSERT_EQ(sm_l_form(library, c.screen), 0);
        for (int position : c.picks)
            ASSERT_GE(sm_select(c.group, position), 0);
        EXPECT_EQ(sm_n_length(c.group), c.length);
        EXPECT_EQ(sm_n_max_occur(c.group), c.maximum);
        EXPECT_EQ(sm_n_size_of_array(c.group), c.maximum);
        EXPECT_EQ(sm_n_num_occurs(c.group), c.in_use);
        for (size_t k = 0; k < c.values.size(); k++)
            EXPECT_EQ(value(c.group, static_cast<int>(k) + 1), c.values[k]) << "occurrence " << k + 1;
        EXPECT_EQ(value(c.group, c.maximum + 1), "<none>") << "beyond the maximum";
        EXPECT_EQ(sm_i_putfield(c.group, c.maximum + 1, "1"), -1);
    }
}

TEST_F(GroupFields, ANameForEveryWindowReachesTheGroupOnEachWindowThatHasIt)
{
    ASSERT_EQ(sm_l_form(library, "tpicks"), 0);
    ASSERT_EQ(sm_l_window(library, "tgroups", 12, 20), 0);
    ASSERT_EQ(sm_l_window(library, "tpicks", 14, 40), 0);
    EXPECT_EQ(sm_i_putfield("picked@*", 1, "2"), 0);
    EXPECT_EQ(value("picked@#0", 1), "2");
    EXPECT_EQ(value("picked@#2", 1), "2");
    EXPECT_EQ(value("routes@#1", 1), "2") << "another group is left alone";
    // A window is found by its name and by its screen-file form.
    EXPECT_EQ(value("routes@tgroups", 1), "2");
    EXPECT_EQ(value("routes@tgroups.scr", 1), "2");
    EXPECT_EQ(value("routes@tgroups.txt", 1), "<none>");
    EXPECT_EQ(sm_i_putfield("picked@*", 13, "4"), -1) << "beyond the group's end";
}
