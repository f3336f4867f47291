// The toolbars' site mappings, settings store, order within a set, picture slots and tooltips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mswin/core/frame/mw_toolbar_rules.h"

namespace {

// Covers the toolbar rules that work on plain values, and the settings store. The store is one
// list of ToolbarState records shared by the whole process and looked up by name, so tests that
// use it run in a fixture that empties it before and after. Reading or writing a name not yet in
// the list creates its record, which later calls with that name find again. The site mapping, sort
// order, picture index and tooltip tests need no such state.
class ToolbarSettings : public ::testing::Test {
protected:
    void SetUp() override { mw_toolbar_state_reset(); }
    void TearDown() override { mw_toolbar_state_reset(); }
    static int records()
    {
        int n = 0;
        for (ToolbarState *s = mw_toolbar_state_list(); s; s = s->next)
            ++n;
        return n;
    }
};

TEST(ToolbarSites, MappingsBothWaysAndWhatIsNoDockBar)
{
    EXPECT_EQ(mw_toolbar_dock_style(PV_TOOLBAR_ALL_SITES), 0xF000u);
    // Floating adds no docking edge to the style.
    EXPECT_EQ(mw_toolbar_dock_style(PV_TOOLBAR_FLOAT), 0u);
    EXPECT_EQ(mw_toolbar_dock_style(PV_TOOLBAR_TOP | PV_TOOLBAR_LEFT), 0x3000u);
    struct Case {
        int32_t site;
        uint32_t id;
    } const ids[] = {
        {0, 0},
        {PV_TOOLBAR_TOP, 0xE81B},
        {PV_TOOLBAR_BOTTOM, 0xE81E},
        {PV_TOOLBAR_LEFT, 0xE81C},
        {PV_TOOLBAR_RIGHT, 0xE81D},
        {PV_TOOLBAR_FLOAT, 0xE81F},
        {PV_TOOLBAR_FLOAT | PV_TOOLBAR_BOTTOM, 0xE81E}, // docking bits first
        {PV_TOOLBAR_LEFT | PV_TOOLBAR_BOTTOM, 0xE81E},
    };
    for (const Case &c : ids)
        EXPECT_EQ(mw_toolbar_dockbar_id(c.site), c.id) << c.site;
    // Indexed by the distance from 0xE81B. In id order right comes before bottom, so 128 stands
    // before 64.
    const int32_t back[] = {16, 32, 128, 64, 8};
    for (uint32_t id = 0xE81B; id <= 0xE81F; ++id)
        EXPECT_EQ(mw_toolbar_site_of_dockbar(id), back[id - 0xE81B]);
    EXPECT_EQ(mw_toolbar_site_of_dockbar(0xE800), -1);
    EXPECT_EQ(mw_toolbar_site_of_parent(1, 0xE800), -1);
    // A first argument of 0 gives the top site even for 0xE81E, which would otherwise map to the
    // bottom.
    EXPECT_EQ(mw_toolbar_site_of_parent(0, 0xE81E), 16);
    EXPECT_EQ(mw_toolbar_site_of_parent(1, 0), 16);
}

TEST(ToolbarSites, NewStyleCondition)
{
    EXPECT_TRUE(mw_toolbar_new_style(0, "", 0));
    EXPECT_TRUE(mw_toolbar_new_style(1, "named", 1));
    // With a last argument of 1, both a nonzero first argument and a name are needed; this case
    // and the next each lack one.
    EXPECT_FALSE(mw_toolbar_new_style(1, "", 1));
    EXPECT_FALSE(mw_toolbar_new_style(0, "named", 1));
}

TEST_F(ToolbarSettings, DefaultsOfANewRecordFollowTheNewStyleCondition)
{
    int32_t value = -1;
    // The read creates the record, and its last argument picks the defaults: 248 is 8 + 16 + 32 +
    // 64 + 128, each site allowed, against 0 for the other style.
    EXPECT_EQ(mw_toolbar_state_read("", MW_TB_ALLOWED_SITES, &value, 1), MW_TB_DONE);
    EXPECT_EQ(value, 248);
    EXPECT_EQ(mw_toolbar_state_read("old", MW_TB_ALLOWED_SITES, &value, 0), MW_TB_DONE);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(mw_toolbar_state_read("old", MW_TB_CURRENT_SITE, &value, 0), MW_TB_DONE);
    EXPECT_EQ(value, 16);
    EXPECT_EQ(mw_toolbar_state_read("old", MW_TB_HIDDEN, &value, 0), MW_TB_DONE);
    EXPECT_EQ(value, 0);
}

TEST_F(ToolbarSettings, ValuesReadBackAndUnknownCodesAreRefused)
{
    int32_t value = 0;
    struct Case {
        int code;
        // Hidden and show-labels are kept as yes or no, so 5 and -3 read back as 1. Sites and
        // positions come back as written, negative ones included.
        int32_t set, read;
    } const cases[] = {
        {MW_TB_HIDDEN, 5, 1},          {MW_TB_HIDDEN, 0, 0},         {MW_TB_SHOW_LABELS, -3, 1},
        {MW_TB_CURRENT_SITE, 128, 128}, {MW_TB_ALLOWED_SITES, 24, 24}, {MW_TB_X_POSITION, -40, -40},
        {MW_TB_Y_POSITION, 300, 300},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(mw_toolbar_state_write("", c.code, c.set, 1), MW_TB_DONE);
        EXPECT_EQ(mw_toolbar_state_read("", c.code, &value, 1), MW_TB_DONE);
        EXPECT_EQ(value, c.read) << c.code;
    }
    EXPECT_EQ(mw_toolbar_state_write("", 3238, 1, 1), MW_TB_UNKNOWN_CODE);
    EXPECT_EQ(mw_toolbar_state_read("", 3231, &value, 1), MW_TB_UNKNOWN_CODE);
    EXPECT_EQ(mw_toolbar_state_find("")->changed, 1);
}

TEST_F(ToolbarSettings, LongNamesFindTheirOneRecordAgain)
{
    // Names are kept to 29 characters, so a lookup has to cut in the same way, or the read after
    // the write would create a second record. The lengths give the letters d, e and o, which keeps
    // the cut names apart.
    for (size_t length : {29u, 30u, 40u}) {
        const std::string name(length, static_cast<char>('a' + length % 26));
        ASSERT_EQ(mw_toolbar_state_write(name.c_str(), MW_TB_CURRENT_SITE, 64, 1), MW_TB_DONE);
        int32_t value = 0;
        ASSERT_EQ(mw_toolbar_state_read(name.c_str(), MW_TB_CURRENT_SITE, &value, 1), MW_TB_DONE);
        EXPECT_EQ(value, 64) << length;
    }
    // Three names, each written and read once, leave three records.
    EXPECT_EQ(records(), 3);
    EXPECT_EQ(std::string(mw_toolbar_state_find(std::string(40, 'o').c_str())->name), std::string(29, 'o'));
}

TEST_F(ToolbarSettings, VisibilityAndFloatingMarkTheRecordChanged)
{
    ToolbarState *s = mw_toolbar_state_visible("", 1, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->changed, 0); // shown already: no change
    // Works on the same record, so the pointer taken above shows the change.
    mw_toolbar_state_visible("", 0, 1);
    EXPECT_EQ(s->flags & MW_TB_FLAG_HIDDEN, MW_TB_FLAG_HIDDEN);
    EXPECT_EQ(s->changed, 1);
    s->right = 70000;
    s->left = 0;
    // The width is kept to 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(mw_toolbar_state_width(s), 70000 % 65536);
    mw_toolbar_state_floating("", 12, 34, 1);
    // Floating is added to the top site that the record had by default, 16 + 8, and the old right
    // edge is cleared.
    EXPECT_EQ(s->current_site, PV_TOOLBAR_TOP | PV_TOOLBAR_FLOAT);
    EXPECT_EQ(s->left, 12);
    EXPECT_EQ(s->top, 34);
    EXPECT_EQ(s->right, 0);
}

ToolbarState at(int32_t site, int32_t left, int32_t top, int32_t right)
{
    ToolbarState s{};
    s.current_site = site;
    s.left = left;
    s.top = top;
    s.right = right;
    return s;
}

TEST(ToolbarOrder, SitesThenEdgesAsEachSideWants)
{
    // A negative sign puts a before b. On the left side the right edge decides first: 40 comes
    // before 60, although the tops, 5 and 0, would order them the other way.
    struct Case {
        ToolbarState a, b;
        int sign;
    } const cases[] = {
        {at(0x100 | 16, 0, 0, 0), at(128, 0, 0, 0), 1},  // 0x100 last
        {at(8, 0, 0, 0), at(16, 0, 0, 0), -1},           // floating first
        {at(0, 0, 0, 0), at(16, 0, 0, 0), -1},           // siteless with the floating
        {at(16, 0, 0, 0), at(64, 0, 0, 0), -1},          // top before bottom
        {at(64, 0, 0, 0), at(32, 0, 0, 0), -1},          // bottom before left
        {at(32, 0, 0, 0), at(128, 0, 0, 0), -1},         // left before right
        {at(16, 50, 10, 0), at(16, 0, 20, 0), -1},       // top: by top
        {at(16, 50, 10, 0), at(16, 0, 10, 0), 1},        // then left
        {at(64, 0, 30, 0), at(64, 0, 20, 0), -1},        // bottom: top descending
        {at(32, 0, 5, 40), at(32, 0, 0, 60), -1},        // left: by right
        {at(128, 0, 5, 60), at(128, 0, 0, 40), -1},      // right: right descending
        {at(128, 0, 5, 40), at(128, 0, 9, 40), -1},      // then top
    };
    for (const Case &c : cases) {
        const int got = mw_toolbar_order(&c.a, &c.b);
        // Only the sign of the result counts, so it is reduced to -1, 0 or 1 before comparing.
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a.current_site << " " << c.b.current_site;
    }
    ToolbarState one = at(16, 0, 0, 0);
    // A missing record compares as equal.
    EXPECT_EQ(mw_toolbar_order(&one, nullptr), 0);
}

TEST(ToolbarPictures, EveryButtonHasItsOwnSlotAndSeparatorsAreEightWide)
{
    // Three buttons (the middle one without a picture of its own) and separators between.
    const int separator[] = {0, 1, 0, 1, 0};
    int indexes[5];
    // Buttons are numbered 0, 1, 2 across the separators, so the middle one uses up a slot even
    // without a picture. A separator's entry holds its width of 8 instead of a slot.
    mw_toolbar_image_indexes(separator, 5, indexes);
    EXPECT_EQ(std::vector<int>(indexes, indexes + 5), (std::vector<int>{0, 8, 1, 8, 2}));
}

TEST(ToolbarTooltips, LongTextsAreCutAtEightyCharacters)
{
    char buffer[MW_TOOLBAR_TIP_MAX + 1];
    // The temporary string ends with this statement, so the text has to be copied during the call.
    mw_toolbar_tooltip_copy(buffer, std::string(200, 'x').c_str());
    EXPECT_EQ(std::string(buffer), std::string(80, 'x'));
    // Null must empty the buffer, which still holds the 80 characters from before.
    mw_toolbar_tooltip_copy(buffer, nullptr);
    EXPECT_EQ(std::string(buffer), "");
}

} // namespace
