// Option menus, combo boxes and list boxes: the drop-down height, the smallest edit-text
// replacement, list selection styles and nested redraw suspensions.
#include <gtest/gtest.h>

#include <string>

#include "mswin/core/forms/wc_choice_rules.h"

namespace {

TEST(ChoiceRules, DropDownHeightFollowsTheRowsUpToHalfTheScreen)
{
    EXPECT_EQ(wc_dropdown_height(3, 16, 1, 6, 768), 3 * 16 + 2 + 16 + 6);
    EXPECT_EQ(wc_dropdown_height(0, 16, 1, 6, 768), 24);
    EXPECT_EQ(wc_dropdown_height(100, 16, 1, 6, 768), 768 / 2 - 16);
}

std::string applied(const std::string &old_text, const std::string &new_text, size_t *start, size_t *old_count,
                    size_t *new_count, int32_t *changed)
{
    *changed = wc_edit_replacement(old_text.c_str(), new_text.c_str(), start, old_count, new_count);
    std::string out = old_text;
    out.replace(*start, *old_count, new_text.substr(*start, *new_count));
    return out;
}

TEST(ChoiceRules, EditReplacementTouchesOnlyWhatDiffers)
{
    struct Case {
        std::string old_text, new_text;
        size_t start, old_count, new_count;
    } cases[] = {
        {"Follow-up", "Follow-Up", 7, 1, 1},    // one character: only it, the suffix skipped
        {"abcXYZdef", "abcQQQdef", 3, 3, 3},    // equal length: common suffix skipped
        {"abc", "abcdef", 3, 0, 3},             // appended
        {"abcdef", "abc", 3, 3, 0},             // cut
        {"abc", "abcd   ", 3, 0, 1},            // trailing blanks of a longer text cut
        {"", "x", 0, 0, 1},
    };
    for (const Case &c : cases) {
        size_t start = 99, old_count = 99, new_count = 99;
        int32_t changed = -1;
        const std::string out = applied(c.old_text, c.new_text, &start, &old_count, &new_count, &changed);
        EXPECT_EQ(changed, 1) << c.old_text;
        EXPECT_EQ(start, c.start) << c.old_text << " -> " << c.new_text;
        EXPECT_EQ(old_count, c.old_count) << c.old_text << " -> " << c.new_text;
        EXPECT_EQ(new_count, c.new_count) << c.old_text << " -> " << c.new_text;
        EXPECT_EQ(out.substr(0, c.new_text.find_last_not_of(' ') + 1),
                  c.new_text.substr(0, c.new_text.find_last_not_of(' ') + 1));
    }
    size_t s, o, n;
    EXPECT_EQ(wc_edit_replacement("same", "same", &s, &o, &n), 0);
}

TEST(ChoiceRules, EditReplacementComparesLongTextsWhole)
{
    // A difference beyond the first 255 bytes is found and replaced there.
    std::string old_text(300, 'a'), new_text(300, 'a');
    new_text[290] = 'b';
    size_t start, old_count, new_count;
    ASSERT_EQ(wc_edit_replacement(old_text.c_str(), new_text.c_str(), &start, &old_count, &new_count), 1);
    EXPECT_EQ(start, 290u);
    EXPECT_EQ(old_count, 1u);
    EXPECT_EQ(new_count, 1u);
}

TEST(ChoiceRules, ListStyleByGroup)
{
    EXPECT_EQ(wc_list_selection_style(WC_LIST_GROUP_MULTIPLE), WC_LBS_EXTENDEDSEL);
    EXPECT_EQ(wc_list_selection_style(WC_LIST_GROUP_NONE), WC_LBS_MULTIPLESEL);
    EXPECT_EQ(wc_list_selection_style(WC_LIST_GROUP_SINGLE), 0u);
}

TEST(ChoiceRules, RedrawSuspensionsPairUpWhateverTheCaptureDid)
{
    struct Step {
        bool suspend;
        int32_t skip;
        int32_t want;
    };
    const std::vector<std::vector<Step>> cases = {
        // suspended under capture (skipped), resumed after the release: the resume is skipped too
        {{true, 1, WC_REDRAW_NOTHING}, {false, 0, WC_REDRAW_NOTHING}},
        // suspended without capture, resumed while the list holds it: drawing comes back
        {{true, 0, WC_REDRAW_FREEZE}, {false, 0, WC_REDRAW_THAW}},
        // nested pairs, the inner one under capture
        {{true, 0, WC_REDRAW_FREEZE}, {true, 1, WC_REDRAW_NOTHING}, {true, 0, WC_REDRAW_NOTHING},
         {false, 0, WC_REDRAW_NOTHING}, {false, 0, WC_REDRAW_NOTHING}, {false, 0, WC_REDRAW_THAW}},
        // a resume without a suspension changes nothing
        {{false, 0, WC_REDRAW_UNPAIRED}, {true, 0, WC_REDRAW_FREEZE}, {false, 0, WC_REDRAW_THAW},
         {false, 0, WC_REDRAW_UNPAIRED}},
    };
    for (size_t i = 0; i < cases.size(); i++) {
        WcRedrawNest nest{};
        for (size_t s = 0; s < cases[i].size(); s++) {
            const Step &step = cases[i][s];
            const int32_t got = step.suspend ? wc_redraw_suspend(&nest, step.skip) : wc_redraw_resume(&nest);
            EXPECT_EQ(got, step.want) << "case " << i << " step " << s;
        }
        EXPECT_EQ(nest.count, 0) << "case " << i;
        EXPECT_EQ(nest.depth, 0) << "case " << i;
    }
}

} // namespace
