// Included report screens merged below the report that includes them, and the two clean-ups of
// positions: an empty first line and column taken out, pixel rows snapped onto whole lines.
#include <string>
#include <vector>

#include "foundation/hooks/pi_hooks.h"
#include "report/merge/rw_merge.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/pi_flags.h"
#include "tests/report/report_sources.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_rw.h"

namespace rw_test {
namespace {

// Flags come back as text, so the tests compare strings such as "2.00" with EXPECT_STREQ instead
// of numbers.
const char *flag(void *object, int attribute) { return pi_flag_get(obj_head(object)->ext, attribute, nullptr); }

class MergeTest : public TreeTest {
protected:
    // Builds a screen from its source and gives it the name under which an inclusion knows it. The
    // old name is released with sm_ffree and the new one made with sm_strdup, so the screen goes
    // on owning a block of the same heap. A failed build is handed back as null.
    SmScreen *named(const std::string &source, const char *name)
    {
        SmScreen *screen = build(source);
        if (screen) {
            sm_ffree(screen->name);
            screen->name = sm_strdup(name);
        }
        return screen;
    }
    // Gives one name per widget, in element order. An element is counted just when it is the first
    // of its widget, so a widget spread over several elements is listed once; a widget without a
    // name is listed as "" and keeps its place.
    static std::vector<std::string> widget_names(SmScreen *screen)
    {
        std::vector<std::string> out;
        for (int i = 0; i < screen->element_count; i++)
            if (screen->elements[i] && screen->elements[i]->widget->first == screen->elements[i]) {
                const char *name = obj_name(screen->elements[i]->widget);
                out.push_back(name ? name : "");
            }
        return out;
    }
};

const char *const kReport = "screen height=20 width=40\n"
                            "  report \"sales\"\n"
                            "field 1 start_row=1 start_column=1 length=8\n"
                            "  edit name \"amount\"\n"
                            "field 2 start_row=2 start_column=1 length=8\n"
                            "  edit name \"amount.1\"\n"
                            "field 3 start_row=3 start_column=1 length=8\n"
                            "  edit name \"amount.2\"\n"
                            "box start_row=10 start_column=0 end_row=10 end_column=39 flags=0x0020\n"
                            "  edit name \"totals\"\n";

TEST_F(MergeTest, IncludedScreenGoesBelowAfterASeparator)
{
    SmScreen *target = named(kReport, "sales");
    SmScreen *included = named("screen height=10 width=30\n"
                               "  report \"inv\"\n"
                               "field 1 start_row=0 start_column=2 length=8\n"
                               "  edit name \"amount\"\n"
                               "label start_row=2 start_column=1 text=\"Invoice\"\n"
                               "box start_row=4 start_column=0 end_row=6 end_column=20\n",
                               "inv");
    ASSERT_EQ(rw_merge_include(target, included, 0), RW_MERGE_OK);
    // 20 lines of the target, 1 separator and 10 included lines make 31. The width is that of the
    // wider screen, 40 against 30.
    EXPECT_EQ(target->rows, 31);
    EXPECT_EQ(target->cols, 40);
    // The separator: a copy of the first layout area on line 20, without its name.
    std::vector<SmArea *> areas;
    for (SmArea *area = target->areas; area; area = area->next)
        areas.push_back(area);
    // The target's own box, the separator and the included box, in list order; the checks below
    // index into that order.
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_EQ(areas[1]->first_row, 20);
    EXPECT_TRUE(areas[1]->flags & AREA_LAYOUT);
    EXPECT_EQ(obj_name(areas[1]), nullptr);
    EXPECT_EQ(areas[2]->first_row, 25) << "the box from line 21 on";
    EXPECT_EQ(areas[2]->last_row, 27);
    // The included objects from line 21; the widget named amount arrives as amount.3.
    EXPECT_EQ(widget_names(target), (std::vector<std::string>{"amount", "amount.1", "amount.2", "amount.3"}));
    EXPECT_EQ(target->elements[3]->row, 21);
    EXPECT_EQ(target->elements[3]->col, 2);
    ASSERT_NE(target->labels, nullptr);
    EXPECT_EQ(target->labels->row, 23);
    // The included report's structure follows the target's in its records.
    RwItemStream stream;
    stream.bytes = rw_tree_payloads(target);
    RwNode *inclusions = nullptr, *trees = nullptr;
    // Both reads share one stream, so their order matters: the inclusions are taken first and the
    // report trees follow. The lists they give belong to the test, which frees them at the end.
    ASSERT_EQ(rw_tree_read_inclusions(&inclusions, &stream), 1);
    ASSERT_EQ(rw_tree_io(0, &trees, &stream), 1);
    ASSERT_NE(trees, nullptr);
    EXPECT_STREQ(trees->name, "sales");
    ASSERT_NE(trees->next, nullptr);
    EXPECT_STREQ(trees->next->name, "inv");
    rw_tree_free(inclusions);
    rw_tree_free(trees);
}

// An included counter must not count a second time in the report that includes it, so its
// placement is turned into a copy that refers back to the counter in the included screen.
TEST_F(MergeTest, CountersOfAScreenRunAboveBecomeCopies)
{
    std::string source = "screen height=8 width=30\n  report\n";
    for (int field = 1; field <= 6; field++)
        source += "field " + std::to_string(field) + " start_row=" + std::to_string(field) + " start_column=1 length=4\n";
    // Field 7 has no name. The reference therefore has to use its number, which gives
    // "inv!@field_num(7)": the included screen's name, an exclamation mark and the field.
    source += "field 7 start_row=7 start_column=1 length=4 widget_type=1\n"
              "  placement align=0 role=counter source=\"\" reset=\"\" second=\"\" group=9999\n";
    SmScreen *included = named(source, "inv");
    SmScreen *target = named("screen height=5 width=30\n  report\n", "main");
    ASSERT_EQ(rw_merge_include(target, included, 1), RW_MERGE_OK);
    // The target has no fields of its own, so its last element after the merge is the last
    // included one, the former counter.
    SmWidget *copy = target->elements[target->element_count - 1]->widget;
    RwPlacement placement;
    rw_placement_read(copy, &placement);
    EXPECT_EQ(placement.role, PV_RW_COPY);
    EXPECT_STREQ(placement.source, "inv!@field_num(7)");
}

TEST_F(MergeTest, AReportTooLongIsRefusedAndBothScreensStayAsTheyWere)
{
    SmScreen *target = named("screen height=200 width=40\n  report\nlabel start_row=1 start_column=1 text=\"a\"\n", "big");
    SmScreen *included = named("screen height=100 width=40\n  report\nlabel start_row=1 start_column=1 text=\"b\"\n", "more");
    // Both screens are pictured before the merge, because a refusal halfway through could already
    // have moved objects or changed the size of either of them.
    const std::string before_target = display_test::screen_image(target);
    const std::string before_included = display_test::screen_image(included);
    // 200 lines and 100 lines already pass the limit of 255, even before a separator is added.
    EXPECT_EQ(rw_merge_include(target, included, 0), RW_MERGE_TOO_LONG);
    // Checked with an assertion first, since back() on an empty list of messages is undefined.
    ASSERT_FALSE(shown().empty());
    EXPECT_NE(shown().back().text.find("Report with inclusions is more than 255 lines long."), std::string::npos);
    EXPECT_EQ(display_test::screen_image(target), before_target);
    EXPECT_EQ(display_test::screen_image(included), before_included);
}

TEST_F(MergeTest, EmptyFirstLineAndColumnAreTakenOut)
{
    struct Case {
        const char *objects;
        int field_row, field_col, label_row, label_col;
    };
    const Case cases[] = {
        // Everything from line 1 and column 1: both go.
        {"field 1 start_row=1 start_column=1 length=4\nlabel start_row=2 start_column=3 text=\"x\"\n", 0, 0, 1, 2},
        // One object on line 0: only the column goes.
        {"field 1 start_row=1 start_column=1 length=4\nlabel start_row=0 start_column=3 text=\"x\"\n", 1, 0, 0, 2},
    };
    for (const Case &c : cases) {
        SmScreen *screen = build(std::string("screen height=6 width=20 report_trim=1\n  report\n") + c.objects);
        rw_screen_normalize(screen);
        EXPECT_EQ(screen->elements[0]->row, c.field_row) << c.objects;
        EXPECT_EQ(screen->elements[0]->col, c.field_col) << c.objects;
        EXPECT_EQ(screen->labels->row, c.label_row) << c.objects;
        EXPECT_EQ(screen->labels->col, c.label_col) << c.objects;
        // The request is cleared once it is carried out; otherwise a second pass could take out
        // another line and column.
        EXPECT_EQ(screen->report_trim, 0) << "done once";
    }
    // Without the request nothing moves; the screen file keeps the request.
    SmScreen *kept = build("screen height=6 width=20\nlabel start_row=2 start_column=3 text=\"x\"\n");
    rw_screen_normalize(kept);
    EXPECT_EQ(kept->labels->row, 2);
    SmScreen *asking = read(compiled("screen height=6 width=20 report_trim=1\n  report\nlabel start_row=2 start_column=3 text=\"x\"\n"));
    EXPECT_EQ(asking->labels->row, 1) << "reading the tree takes the empty line out";
    EXPECT_EQ(asking->labels->col, 2);
}

TEST_F(MergeTest, PixelRowsSnapOntoLines)
{
    // The hook goes in before any screen is built, so that building and snapping both see the
    // pixel layout.
    pi_set_control_hook(pixel_layout);
    struct Case {
        std::vector<const char *> rows;
        std::vector<const char *> snapped;
        std::vector<const char *> tops;
        const char *height;
    };
    // Lines here are 20 pixels high, so a snapped row of 1.00 has its top at 20 and 2.00 at 40. A
    // row of 2.50 goes down to 2.00, not up to 3.00. The height grows to 10.40 where the lower
    // label moved down by 0.40, and stays at 10.00 where the label moved up.
    const Case cases[] = {
        {{"0.40", "0.60"}, {"0.00", "1.00"}, {"0", "20"}, "10.40"},
        {{"2.50"}, {"2.00"}, {"40"}, "10.00"},
    };
    for (const Case &c : cases) {
        std::string source = "screen height=12 width=20\n  edit pi_flags:13 \"10.00\"\n  edit pi_flags:45 \"20\"\n";
        for (std::size_t i = 0; i < c.rows.size(); i++)
            source += "label start_row=" + std::to_string(i) + " start_column=1 text=\"x\"\n  edit pi_flags:16 \"" +
                      c.rows[i] + "\"\n";
        SmScreen *screen = build(source);
        rw_snap_positions(screen);
        // Labels are matched to the expected values by their place in the screen's list, which has
        // to follow the order of the source.
        int i = 0;
        for (SmLabel *label = screen->labels; label; label = label->next, i++) {
            EXPECT_STREQ(flag(label, RW_GEOM_START_ROW), c.snapped[static_cast<std::size_t>(i)]) << c.rows[0];
            EXPECT_STREQ(flag(label, RW_GEOM_TOP), c.tops[static_cast<std::size_t>(i)]) << c.rows[0];
        }
        EXPECT_STREQ(flag(screen, RW_GEOM_GUI_HEIGHT), c.height) << c.rows[0];
    }
}

} // namespace
} // namespace rw_test
