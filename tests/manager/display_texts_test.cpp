// Display texts and boxes changed while their screen is shown: every change appears on the
// display at the next refresh, and the lists stay in screen-position order.
#include "tests/manager/display_support.h"

#include "manager/display/colour_map_file.h"
#include "manager/display/sm_display_texts.h"
#include "vnt/sm_edit_keys.h"

using display_test::DisplayFixture;

namespace {

struct DisplayTexts : DisplayFixture {
    void SetUp() override
    {
        DisplayFixture::SetUp();
        plain("base", 10, 30);
        ASSERT_EQ(sm_r_form("base"), 0);
        sm_flush();
    }
    std::string line(int n) { return sm_display_shown_text(n).substr(0, 30); }
};

// The text must not exceed 30 characters: the unsigned subtraction would wrap and the string
// constructor would throw.
std::string pad(const std::string &text) { return text + std::string(30 - text.size(), ' '); }

} // namespace

TEST_F(DisplayTexts, LabelsAppearMoveAndGo)
{
    // Length 8 from column 4 covers columns 4..11, though "Note" fills just four of them; the
    // look-ups below hit at 11 and miss at 12.
    SmLabel *label = sm_label_new(sm_cur_screen, 3, 4, 8, 7, "Note");
    ASSERT_NE(label, nullptr);
    sm_flush();
    EXPECT_EQ(line(3), pad("    Note"));
    EXPECT_EQ(sm_label_at(sm_cur_screen, 3, 11), label) << "the padded length counts";
    EXPECT_EQ(sm_label_at(sm_cur_screen, 3, 12), nullptr);
    sm_label_move(label, 5, 1);
    sm_flush();
    EXPECT_EQ(line(3), pad(""));
    EXPECT_EQ(line(5), pad(" Note"));
    // Shortening the label cuts what is shown, so "Note" becomes "No".
    sm_label_set_length(label, 2);
    sm_flush();
    EXPECT_EQ(line(5), pad(" No"));
    // Edit 1 holds the name that sm_label_by_name looks for.
    ASSERT_EQ(edit_set_str(label, 1, "note"), 0);
    EXPECT_EQ(sm_label_by_name("note", sm_cur_screen), label);
    sm_label_free(label);
    sm_flush();
    EXPECT_EQ(line(5), pad(""));
    EXPECT_EQ(sm_label_by_name("note", sm_cur_screen), nullptr);
}

TEST_F(DisplayTexts, LabelsStayInPositionOrder)
{
    sm_label_new(sm_cur_screen, 4, 9, 1, 7, "c");
    sm_label_new(sm_cur_screen, 2, 9, 1, 7, "b");
    SmLabel *moved = sm_label_new(sm_cur_screen, 8, 0, 1, 7, "d");
    sm_label_move(moved, 4, 2);
    std::string order;
    for (SmLabel *label = sm_cur_screen->labels; label; label = label->next)
        order += label->text;
    EXPECT_EQ(order, "basebdc");
}

TEST_F(DisplayTexts, BoxesAppearMoveResizeAndGo)
{
    // A box given 8 columns is drawn seven wide, here at columns 2..8. After the move it covers
    // 10..16, so the look-up at column 12 finds it and the one at 17 does not.
    SmArea *box = sm_area_new(sm_cur_screen, 2, 2, 4, 8, 7);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->flags & AREA_BOX);
    sm_flush();
    EXPECT_EQ(line(2), pad("  +-----+"));
    EXPECT_EQ(line(3), pad("  |     |"));
    sm_area_move(box, 5, 10);
    sm_flush();
    EXPECT_EQ(line(2), pad(""));
    EXPECT_EQ(line(5), pad("          +-----+"));
    EXPECT_EQ(sm_area_at(sm_cur_screen, 0, 6, 12), box);
    EXPECT_EQ(sm_area_at(sm_cur_screen, 0, 6, 17), nullptr);
    // One row high, the box becomes a plain line without corners and uses its full width of four,
    // columns 10..13.
    EXPECT_EQ(sm_area_resize(box, 1, 4), 0);
    sm_flush();
    EXPECT_EQ(line(5), pad("          ----"));
    EXPECT_EQ(line(6), pad(""));
    sm_area_free(box);
    sm_flush();
    EXPECT_EQ(line(5), pad(""));
}

namespace {
std::vector<int> graph_requests;
int record_graph_requests(int request, long, void *)
{
    // Keeps requests outside this range out of the list, so the exact comparison in the test does
    // not depend on them.
    if (request >= 0xF00 && request <= 0xF0D)
        graph_requests.push_back(request);
    return 0;
}
} // namespace

// A new box is shown and takes its line style (style 1 without a style name), and the
// presentation interface hears of both.
TEST_F(DisplayTexts, ANewBoxIsShownWithItsLineStyle)
{
    graph_requests.clear();
    pi_set_control_hook(record_graph_requests);
    SmArea *box = sm_area_new(sm_cur_screen, 2, 2, 4, 8, 7);
    pi_set_control_hook(nullptr);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->style, 1);
    EXPECT_EQ(graph_requests, (std::vector<int>{0xF00, 0xF05}));
}

// Both boxes share the corner 1,1, so position cannot order them; the larger one goes in front
// even though it is inserted second.
TEST_F(DisplayTexts, AnEnclosingBoxComesFirst)
{
    SmArea *inner = sm_area_new(sm_cur_screen, 1, 1, 3, 3, 7);
    SmArea *outer = sm_area_new(sm_cur_screen, 1, 1, 6, 9, 7);
    EXPECT_EQ(sm_cur_screen->areas, outer);
    EXPECT_EQ(outer->next, inner);
}

namespace {

// Loads a colour map with four named line styles, compiled from text into a memory file and read
// back after a rewind. The map is not part of a screen, so closing the screens does not drop it
// and TearDown clears it separately.
struct BoxStyles : DisplayFixture {
    void SetUp() override
    {
        DisplayFixture::SetUp();
        KFILE *out = kw_mem_new();
        std::string error;
        ASSERT_EQ(sm_colormap_compile("style single = 1\nstyle ascii = 4\nstyle zero = 0\nstyle big = 12\n", out, error), 0) << error;
        std::string bytes(static_cast<size_t>(kw_size(out)), '\0');
        kw_seek(out, 0, SEEK_SET);
        kw_read(out, bytes.data(), static_cast<long>(bytes.size()));
        kw_close(out, 0);
        ASSERT_EQ(sm_colormap_load_image(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size()), 0);
    }
    void TearDown() override
    {
        sm_colormap_clear();
        DisplayFixture::TearDown();
    }
};

} // namespace

TEST_F(BoxStyles, TheStyleEditNamesABoxsStyleWhenTheScreenOpens)
{
    // The stored style differs from the expected one in each case, so a stored code that survived
    // would fail the test. Names match without regard to case, and 0 is a proper style, not a
    // missing one. An unknown name and the mapped but unaccepted 12 both end as style 1.
    struct Case {
        const char *edit; // null: no edit
        int stored;
        int shown;
    };
    const Case cases[] = {
        // The screen opens from its file, which keeps no style code: without an edit, style 1.
        {"ascii", 2, 4}, {"ASCII", 1, 4}, {"wavy", 3, 1}, {"zero", 3, 0}, {"big", 3, 1}, {nullptr, 3, 1},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edit ? c.edit : "no edit");
        // Forms stay registered until TearDown, so each case needs a name of its own.
        const std::string name = "boxed" + std::to_string(n++);
        SmScreen *s = screen_new(nullptr, 6, 20);
        s->default_attr = 7;
        SmArea *area = area_insert(s, 1, 1, 4, 10, 7);
        ASSERT_NE(area, nullptr);
        area->style = static_cast<unsigned char>(c.stored);
        // The edit must be in place before register_screen, which writes the image that sm_r_form
        // opens.
        if (c.edit) {
            ASSERT_EQ(edit_set_str(area, LB_STYLE, c.edit), 0);
        }
        register_screen(name.c_str(), s);
        ASSERT_EQ(sm_r_form(name.c_str()), 0);
        ASSERT_NE(sm_cur_screen->areas, nullptr);
        EXPECT_EQ(sm_cur_screen->areas->style, c.shown);
    }
}

// Calls the refresh directly on a screen that is never registered or opened. Style 3 falls back to
// 1 without a name, then the name "zero" turns it into 0. A null area is accepted.
TEST_F(BoxStyles, RefreshingABoxWithoutAStyleNameGivesStyleOne)
{
    SmScreen *s = screen_new(nullptr, 6, 20);
    s->default_attr = 7;
    SmArea *area = area_insert(s, 1, 1, 4, 10, 7);
    ASSERT_NE(area, nullptr);
    area->style = 3;
    sm_area_style_refresh(area);
    EXPECT_EQ(area->style, 1);
    ASSERT_EQ(edit_set_str(area, LB_STYLE, "zero"), 0);
    sm_area_style_refresh(area);
    EXPECT_EQ(area->style, 0);
    sm_area_style_refresh(nullptr);
    // This screen is not in the fixture's list of built screens, so the test frees it.
    screen_free(s);
}
