// Writing over a region of the shown screen (sm_do_region): texts become field data and display
// texts, attributes alone are laid over fields until the field is drawn again; and the screen's
// resize function (its edit 8) hears of every size change.
#include "tests/manager/display_support.h"

#include <string>

#include "manager/display/sm_display_texts.h"
#include "vnt/sm_field.h"
#include "vnt/sm_install.h"

using display_test::DisplayFixture;
using display_test::expect_golden;

namespace {

// The three attributes in play differ, so a cell's attribute shows where it came from: 0x0007 from
// a display text, 0x0006 from a field (set in SetUp) and 0x0171 from the region call.
constexpr unsigned kPlain = 0x0007;
constexpr unsigned kMarked = 0x0171; // red on blue, reverse

struct Region : DisplayFixture {
    void SetUp() override
    {
        DisplayFixture::SetUp();
        SmScreen *s = screen_new(nullptr, 8, 40);
        s->default_attr = kPlain;
        ASSERT_EQ(screen_elements_reserve(s, 2), 0);
        widget_new(s, 1, 1, 1, 8, 1, 0, 10, WT_FIELD);
        widget_new(s, 2, 1, 3, 8, 1, 0, 10, WT_FIELD);
        for (int i = 0; i < 2; i++)
            s->elements[i]->attr = s->elements[i]->base_attr = 0x0006;
        label_insert(s, 1, 1, "Name:", kPlain);
        label_insert(s, 3, 1, "City:", kPlain);
        register_screen("region", s);
        ASSERT_EQ(sm_r_form("region"), 0);
        ASSERT_EQ(sm_putfield(1, "Smith"), 0);
        ASSERT_EQ(sm_putfield(2, "Leeds"), 0);
        sm_flush();
    }
    SmElement *element(int field) { return sm_cur_screen->elements[field - 1]; }
    // Looks at the label list itself, so a test can tell that an overlay is gone and not merely
    // hidden on the display.
    int labels_of_kind(int kind)
    {
        int count = 0;
        for (SmLabel *label = sm_cur_screen->labels; label; label = label->next)
            count += label->kind == kind;
        return count;
    }
    std::string text(int line, int from, int count) { return sm_display_shown_text(line).substr(from, count); }
};

std::string value(int field)
{
    char buffer[64] = {};
    sm_getfield(buffer, field);
    return buffer;
}

} // namespace

TEST_F(Region, AnAttributeAloneIsLaidOverTheFieldUntilItIsDrawnAgain)
{
    // Columns 0..29 cross the display text at 1..5, the field at 8..17 and the blanks around them;
    // the null text asks for the attribute alone.
    ASSERT_EQ(sm_do_region(1, 0, 30, static_cast<int>(kMarked), nullptr), 0);
    sm_flush();
    expect_golden("region_overlay");
    // The display text keeps its attribute; the field keeps its data under the overlay.
    EXPECT_EQ(sm_display_shown_cell(1, 1).attr, kPlain);
    EXPECT_EQ(sm_display_shown_cell(1, 8).attr, kMarked);
    EXPECT_EQ(text(1, 8, 5), "Smith");
    EXPECT_EQ(sm_display_shown_cell(1, 20).attr, kMarked);
    // One overlay, the field's. The blanks at column 20 are marked by other means, which is why
    // they keep the attribute below once the overlay count has dropped to 0.
    EXPECT_EQ(labels_of_kind(SM_LABEL_OVERLAY), 1);
    // A new value draws the field again: the overlay goes.
    ASSERT_EQ(sm_putfield(1, "Jones"), 0);
    sm_flush();
    EXPECT_EQ(labels_of_kind(SM_LABEL_OVERLAY), 0);
    EXPECT_EQ(text(1, 8, 5), "Jones");
    EXPECT_EQ(sm_display_shown_cell(1, 8).attr, 0x0006u);
    EXPECT_EQ(sm_display_shown_cell(1, 20).attr, kMarked) << "what lay beside the field stays";
}

TEST_F(Region, ATextBecomesFieldDataAndDisplayTexts)
{
    // Columns 4..7 are blank, 8..17 the field; "City:" at 1..5 on the same row.
    ASSERT_EQ(sm_do_region(3, 3, 12, static_cast<int>(kMarked), "abcdefghijkl"), 0);
    sm_flush();
    // Twelve characters from column 3 fill columns 3..14: "abc" replaces the end of "City:", "de"
    // falls on blanks, and "fghijkl" lands in the field from column 8. Columns 15..20 stay blank.
    EXPECT_EQ(text(3, 1, 20), "Ciabcdefghijkl      ");
    EXPECT_EQ(value(2), "fghijkl");
    EXPECT_EQ(sm_display_shown_cell(3, 6).attr, kMarked) << "a new display text in the attribute";
    EXPECT_EQ(sm_display_shown_cell(3, 3).attr, kPlain) << "an existing one keeps its attribute";
    EXPECT_EQ(labels_of_kind(SM_LABEL_OVERLAY), 0);
}

TEST_F(Region, TheSpanIsCutAtTheScreensEdges)
{
    // A span that is partly or wholly outside the screen is no error: the call still returns 0.
    // Starting at column -2 loses two characters, so "xyzab" shows "zab"; starting at 36 of 40
    // leaves room for "0123".
    struct Case {
        const char *what;
        int row, column, length;
        const char *text;
        int line;
        std::string shown; // columns 0..5 of the line, or the last six
        bool from_right;
    };
    const Case cases[] = {
        {"a span starting left of the screen", 5, -2, 5, "xyzab", 5, "zab   ", false},
        {"a span past the right edge", 6, 36, 10, "0123456789", 6, "  0123", true},
        {"a row below the screen", 8, 0, 5, "never", 7, "      ", false},
        {"no length", 7, 0, 0, "never", 7, "      ", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_do_region(c.row, c.column, c.length, static_cast<int>(kPlain), c.text), 0);
        sm_flush();
        EXPECT_EQ(c.from_right ? text(c.line, 34, 6) : text(c.line, 0, 6), c.shown);
    }
}

namespace {

std::string &resize_calls()
{
    static std::string calls;
    return calls;
}

// Notes the call text together with the screen's size at that moment, which shows whether the
// function runs before or after the rows and columns change.
int resize_function(const char *text)
{
    SmScreen *w = sm_cur_screen;
    resize_calls() += std::string(text) + " at " + std::to_string(w->rows) + "x" + std::to_string(w->cols) + ";";
    return 0;
}

// Installs the function in the control list and opens a 10 by 30 screen. The tests attach the
// function themselves through edit 8, so opening the screen starts with an empty record of calls.
struct ResizeFunction : DisplayFixture {
    void SetUp() override
    {
        DisplayFixture::SetUp();
        FuncEntry entry{"on_resize", SM_FUNC(resize_function), SM_LANG_C, 0, 0, 0};
        int count = 1;
        sm_install(SM_LIST_CONTROL, &entry, &count);
        resize_calls().clear();
        plain("sized", 10, 30);
        ASSERT_EQ(sm_r_form("sized"), 0);
    }
    // The base fixture does not undo the installation, so it is undone here.
    void TearDown() override
    {
        // An entry without a function disables the name again.
        FuncEntry entry{"on_resize", nullptr, SM_LANG_C, 0, 0, 0};
        int count = 1;
        sm_install(SM_LIST_CONTROL, &entry, &count);
        DisplayFixture::TearDown();
    }
};

} // namespace

TEST_F(ResizeFunction, TheFunctionSeesTheOldAndNewSizeAtTheLargerOne)
{
    SmScreen *w = sm_cur_screen;
    ASSERT_EQ(edit_set_str(w, 8, "on_resize"), 0);
    struct Case {
        const char *what;
        int rows, columns;
        std::string calls;
    };
    // The cases build on one another, each starting from the size the last one left. The call text
    // gives old rows and columns, then new ones; the size during the call is the larger of each:
    // 10x30 to 12x20 runs at 12x30.
    const Case cases[] = {
        {"taller and narrower", 12, 20, "on_resize 10 30 12 20 at 12x30;"},
        {"unchanged: not called", 12, 20, ""},
        {"smaller", 8, 20, "on_resize 12 20 8 20 at 12x20;"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        resize_calls().clear();
        EXPECT_EQ(sm_screen_resize(w, c.rows, c.columns), 0);
        EXPECT_EQ(resize_calls(), c.calls);
        EXPECT_EQ(w->rows, c.rows);
        EXPECT_EQ(w->cols, c.columns);
    }
}

TEST_F(ResizeFunction, NoFunctionIsCalledWithoutTheEditOrInTheEditor)
{
    SmScreen *w = sm_cur_screen;
    EXPECT_EQ(sm_screen_resize(w, 12, 30), 0);
    ASSERT_EQ(edit_set_str(w, 8, "on_resize"), 0);
    w->flags |= SCR_EDITING;
    EXPECT_EQ(sm_screen_resize(w, 11, 30), 0);
    w->flags &= ~SCR_EDITING;
    EXPECT_EQ(resize_calls(), "");
    // The edit is set and the editing flag is cleared by now, so it is the refused size alone that
    // keeps the function from being called.
    EXPECT_EQ(sm_screen_resize(w, 255, 30), -1);
    EXPECT_EQ(resize_calls(), "");
}

TEST_F(ResizeFunction, WithAPresentationDriverTheFunctionHearsEvenAnUnchangedSize)
{
    SmScreen *w = sm_cur_screen;
    ASSERT_EQ(edit_set_str(w, 8, "on_resize"), 0);
    // Static, so that the lambda can use it without a capture.
    static std::vector<long> deleted;
    deleted.clear();
    pi_set_control_hook([](int request, long argument, void *) {
        if (request == 782)
            deleted.push_back(argument);
        return 0;
    });
    // The size is the one the screen already has. Without a control hook the same request makes no
    // call, as the "unchanged" case above shows.
    EXPECT_EQ(sm_screen_resize(w, 10, 30), 0);
    pi_set_control_hook(nullptr);
    EXPECT_EQ(resize_calls(), "on_resize 10 30 10 30 at 10x30;");
    // The comparison fixes the order of the 782 requests as well as their arguments.
    EXPECT_EQ(deleted, (std::vector<long>{14, 24, 13, 25}));
}
