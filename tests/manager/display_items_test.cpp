// What the display adds to a field's own text: the attribute it is drawn with (current field,
// current and selected group items, selected occurrences), group indicators, accelerator
// characters, the terminal cursor's place and shape, and kept screens shown again.
#include "tests/manager/display_support.h"

#include <algorithm>

#include "manager/input/edit_modes.h"
#include "manager/display/sm_display_colours.h"
#include "manager/display/sm_display_draw.h"
#include "manager/display/sm_display_texts.h"
#include "manager/windows/window_open.h"
#include "manager/term/video_strings.h"
#include "manager/windows/window_viewport.h"
#include "screen/rules/rules.h"
#include "manager/windows/kept_screens.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"
#include "vnt/sm_install.h"
#include "vnt/sm_kept.h"
#include "vnt/sm_library.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_os.h"
#include "vnt/sm_rules.h"

using display_test::DisplayFixture;
using display_test::expect_golden;
using display_test::Span;
using display_test::spans;

namespace {

// Only the low bits are set, so whatever an expectation adds stays readable: kPlain with
// background 0x0100 is 0x0107, and kPlain ^ 144 is 0x97.
constexpr unsigned kPlain = 0x0007;

// ---- Drawn attributes ----

struct DrawnAttributes : DisplayFixture {
    // Builds a ten by forty screen in which field n sits on row n from column 1, then opens it by
    // name. Tests must reach the fields through sm_cur_screen, which is why the screen is
    // registered and opened last, after the groups and their edits are complete.
    void SetUp() override
    {
        DisplayFixture::SetUp();
        SmScreen *s = screen_new(nullptr, 10, 40);
        s->default_attr = kPlain;
        ASSERT_EQ(screen_elements_reserve(s, 8), 0);
        widget_new(s, 1, 1, 1, 1, 1, 0, 8, WT_FIELD);          // 1 plain text field
        widget_new(s, 2, 1, 2, 1, 1, 0, 8, WT_PUSH_BUTTON);    // 2
        widget_new(s, 3, 1, 3, 1, 1, 0, 8, WT_CHECK_BOX);      // 3
        widget_new(s, 4, 1, 4, 1, 1, 0, 8, WT_TOGGLE_BUTTON);  // 4
        widget_new(s, 5, 1, 5, 1, 1, 0, 8, WT_FIELD);          // 5 group without indicators
        widget_new(s, 6, 1, 6, 1, 1, 0, 8, WT_FIELD);          // 6 group with indicators
        widget_new(s, 7, 1, 7, 1, 1, 0, 8, WT_RADIO_BUTTON);   // 7
        widget_new(s, 8, 1, 8, 1, 1, 0, 8, WT_LIST_BOX);       // 8
        for (int i = 0; i < 8; i++)
            s->elements[i]->attr = kPlain;
        SmGroup *plain = group_new(s, 0);
        ASSERT_NE(plain, nullptr);
        // The elements array counts from 0 while fields count from 1, so index 4 is field 5.
        // Likewise index 5 below is field 6.
        ASSERT_EQ(group_add_member(plain, s->elements[4]->widget), 0);
        SmGroup *boxed = group_new(s, GP_BOX_BIT);
        ASSERT_NE(boxed, nullptr);
        ASSERT_EQ(group_add_member(boxed, s->elements[5]->widget), 0);
        const unsigned char indicator[] = {2, 0, 7};
        // Field 6's group differs from field 5's in two ways, GP_BOX_BIT and this CKBOX edit. The
        // table in the first test relies on that contrast: selecting field 5 changes its
        // attribute, selecting field 6 does not.
        ASSERT_EQ(edit_set(boxed, CKBOX, indicator, 3), 0);
        register_screen("attrs", s);
        ASSERT_EQ(sm_r_form("attrs"), 0);
    }
    // Takes a field number counted from 1 and reads the open screen, so it needs a successful
    // sm_r_form first and a field from 1 to 8. There is no range check.
    SmElement *element(int field) { return sm_cur_screen->elements[field - 1]; }
};

TEST_F(DrawnAttributes, TheCurrentFieldAndSelectedItemsStandOut)
{
    struct Case {
        const char *what;
        int field;
        bool current, selected;
        int option3;
        unsigned expected;
    };
    // The numbers work out as follows. Option 3 gives (0x07 | 0x80) ^ 0x10 = 0x97. The
    // current-item bits 32832 are 0x8040, giving 0x8047. The selected-item bits 144 are 0x90,
    // giving 0x97 again, so the attribute alone does not tell an emphasised text field from a
    // selected item.
    const Case cases[] = {
        {"a plain field is drawn in its colour", 1, false, false, 0, kPlain},
        {"the current text field keeps it by default", 1, true, false, 0, kPlain},
        {"option 3 emphasises the current text field", 1, true, false, 1, (kPlain | 0x80) ^ 0x10},
        {"the current push button takes the current-item bits", 2, true, false, 0, kPlain ^ 32832},
        {"a ticked check box keeps its colour (the box shows the tick)", 3, false, true, 0, kPlain},
        {"a ticked radio button keeps its colour", 7, false, true, 0, kPlain},
        {"a selected toggle button is a selected item", 4, false, true, 0, kPlain ^ 144},
        {"a selected list box item", 8, false, true, 0, kPlain ^ 144},
        {"a selected item of a group without indicators", 5, false, true, 0, kPlain ^ 144},
        {"the current item of a group without indicators", 5, true, false, 0, kPlain ^ 32832},
        {"an indicator column shows the selection instead", 6, false, true, 0, kPlain},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SmElement *e = element(c.field);
        // Option and current element are set on each pass, also to 0 and null, because they
        // outlive it. Otherwise the option 3 row would leak into the push button row after it.
        sm_option(3, c.option3);
        sm_cur_screen->current_element = c.current ? e : nullptr;
        if (c.selected)
            e->bits[2] |= B2_SELECTED;
        else
            e->bits[2] &= static_cast<unsigned char>(~B2_SELECTED);
        sm_elem_mark_redraw(e); // as whatever changes these does: the drawn attribute is computed anew
        EXPECT_EQ(sm_elem_draw(e), c.expected);
        // Leaves the item unselected, since the next row may look at another field and must not
        // find a second selection on the screen.
        e->bits[2] &= static_cast<unsigned char>(~B2_SELECTED);
    }
}

TEST_F(DrawnAttributes, TheSelectionOptionsDecideTheBits)
{
    // With these options a selected state takes kPlain through 0x07 ^ 0x10 = 0x17, keeps the low
    // byte, and sets 0x100, which makes 0x117.
    sm_option(54, 0x00ff); // FE_KEEPATTRS
    sm_option(55, 0x0100); // FE_SETATTRS
    sm_option(56, 0x0010); // FE_SWATTRS
    SmElement *check = element(3);
    check->bits[2] |= PROT_TAB; // disabled: the selected state of a selectable widget
    sm_elem_mark_redraw(check);
    EXPECT_EQ(sm_elem_draw(check), ((kPlain ^ 0x10) & 0xff) | 0x100);
    // With the bit gone the same options are still set, yet the plain colour must come back: they
    // act on the state and not on the widget as such.
    check->bits[2] &= static_cast<unsigned char>(~PROT_TAB);
    sm_elem_mark_redraw(check);
    EXPECT_EQ(sm_elem_draw(check), kPlain);
    // Asks the attribute function directly, so the result does not depend on the field's state. It
    // must hand back the attribute it was given.
    EXPECT_EQ(sm_elem_selected_attr(element(1), kPlain), kPlain); // a text field is not selectable
}

// ---- Group indicators and accelerators on a compiled screen ----

struct GroupItems : DisplayFixture {
    int library = -1;
    // Terminal requests other than spans, in the order sent. Tests note its size before an action
    // and read what was added afterwards.
    std::vector<int> capabilities;
    std::vector<std::pair<int, int>> moves;
    // The I/O hook is a plain function with no argument for the fixture, so it finds the running
    // fixture through this pointer.
    static GroupItems *self;

    // Notes terminal requests and passes each call on to record_spans, whose answer it returns.
    // Without that forwarding spans() would stay empty and the tests that read it would fail.
    static int record(int code, long argument, void *data)
    {
        if (code == PI_IO_TERMINAL && argument != PI_VCAP_SPAN) {
            self->capabilities.push_back(static_cast<int>(argument));
            // A move is noted in capabilities even when it carries no position, but its target is
            // read only when data is there.
            if (argument == PI_VCAP_MOVE && data) {
                auto *to = static_cast<const PiTermMove *>(data);
                self->moves.emplace_back(to->row, to->column);
            }
        }
        return display_test::record_spans(code, argument, data);
    }
    void SetUp() override
    {
        DisplayFixture::SetUp();
        // Must be set before the hook is installed, because record dereferences it on the first
        // terminal request.
        self = this;
        pi_set_io_hook(record);
        kw_lib_install();
        library = sm_l_open(VNT_TEST_BINARY_DIR "/data/screens/vnttest.lib");
        ASSERT_GT(library, 0);
        ASSERT_EQ(sm_l_form(library, "tgroups"), 0);
    }
    void TearDown() override
    {
        DisplayFixture::TearDown();
        sm_l_close_all();
        sm_video_string_set(53, nullptr, 0);
        sm_video_string_set(54, nullptr, 0);
        // The toggle flips the mode, so it may run only when insert mode is on. The cursor shape
        // tests count on starting in overwrite mode.
        if (sm_insert_mode())
            sm_toggle_insert();
    }
    // Returns the capabilities sent from index from onwards, without cursor moves and without
    // codes from PI_TERM_OP_BASE up, so that tests can compare exact lists. If nothing was added
    // since the mark, the result is empty.
    std::vector<int> sent_since(size_t from)
    {
        std::vector<int> out;
        for (size_t i = from; i < capabilities.size(); i++)
            if (capabilities[i] != PI_VCAP_MOVE && capabilities[i] < PI_TERM_OP_BASE)
                out.push_back(capabilities[i]);
        return out;
    }
};
GroupItems *GroupItems::self;

} // namespace

TEST_F(GroupItems, GroupIndicatorsAndAcceleratorsAreDrawn)
{
    sm_flush();
    expect_golden("tgroups");
    // The loaded selection shows at the second item, in the indicator column's attribute.
    EXPECT_EQ(sm_display_shown_cell(4, 4).ch, 'X');
    EXPECT_EQ(sm_display_shown_cell(4, 4).attr, 0x0006u);
    // Occurrences count from 1. Here occurrence 2 is shown on display row 4 and occurrence 3 on
    // row 5.
    EXPECT_EQ(sm_isselected("routes", 2), 1);
}

TEST_F(GroupItems, AnIndicatorCellAloneInTheSpanIsStillDrawn)
{
    // The refresh may rebuild only the indicator cell, left of the item's own columns.
    SmScreen *w = sm_cur_screen;
    SmElement *item = nullptr;
    // Finds the first element shown on display row 4. Element rows are relative to the screen, so
    // the window's offset is added before comparing.
    for (int i = 0; i < w->element_count && !item; i++) {
        SmElement *e = w->elements[i];
        if (e && e->row + w->display_row_offset == 4)
            item = e;
    }
    ASSERT_NE(item, nullptr);
    int distance = 0;
    unsigned attr = 0;
    ASSERT_TRUE(sm_group_indicator(item, &distance, &attr));
    // The indicator lies distance columns left of the item's text. Subtracting that from the
    // item's column and adding the window's offset gives the display column, which must be 4 here.
    const int cell = item->col - distance + w->display_col_offset;
    ASSERT_EQ(cell, 4);
    DisplayLine line;
    // Filling the line with dots lets the checks tell a cell that was left alone from one that was
    // drawn as a blank.
    for (auto &c : line.cells)
        c = DisplayCell{'.', 7};
    // First and last column are both the indicator's cell, so the span is one cell wide and holds
    // none of the item's text.
    sm_draw_widget(w, item->widget, item->row, cell, cell, 0, line);
    EXPECT_EQ(line.cells[cell].ch, 'X');
    EXPECT_EQ(line.cells[cell + 1].ch, '.') << "nothing outside the span";
}

TEST_F(GroupItems, ASelectionChangeRedrawsTheIndicatorCells)
{
    sm_flush();
    // Drops the spans of the first drawing, so that those found below can come only from the
    // selection change.
    spans().clear();
    ASSERT_EQ(sm_select("routes", 3), 0);
    ASSERT_EQ(sm_deselect("routes", 2), 1); // the previous state
    sm_flush();
    EXPECT_EQ(sm_display_shown_cell(4, 4).ch, ' ');
    EXPECT_EQ(sm_display_shown_cell(5, 4).ch, 'X');
    for (int row : {4, 5}) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(std::any_of(spans().begin(), spans().end(), [&](const Span &s) {
            // A span covers the columns from s.column up to, but not including, s.column plus its
            // length. One of two characters starting at column 3 ends before 5 and so covers the
            // indicator in column 4.
            return s.row == row && s.column <= 4 && s.column + static_cast<int>(s.text.size()) > 4;
        }));
    }
}

TEST_F(GroupItems, TheCursorSitsOnTheIndicatorOfAGroupItem)
{
    ASSERT_EQ(sm_gofield(3), 0);
    sm_flush();
    // Guards back(), which is undefined on an empty vector.
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back(), std::make_pair(4, 4));
    ASSERT_EQ(sm_gofield(1), 0);
    sm_flush();
    // The list is not cleared in between, so if the second field change sent no move, back() would
    // still be (4, 4) and the check would fail.
    EXPECT_EQ(moves.back(), std::make_pair(1, 12));
}

TEST_F(GroupItems, AnEmptyItemShowsNoIndicator)
{
    sm_flush();
    SmElement *e = sm_cur_screen->elements[2]; // the selected item
    // Writes blanks straight into the element's data, past the field functions, so the element has
    // to be marked for redraw by hand before the flush.
    std::memset(e->data, ' ', 6);
    sm_elem_mark_redraw(e);
    sm_flush();
    EXPECT_EQ(sm_display_shown_cell(4, 4).ch, ' ');
}

TEST_F(GroupItems, TheCursorShapeFollowsTheInsertMode)
{
    // Two one-byte strings stand for the shapes: 53 is expected when insert mode goes on, 54 when
    // it goes off.
    sm_video_string_set(53, "I", 1);
    sm_video_string_set(54, "O", 1);
    // Sends whatever is still pending, so that the next flush starts from a settled state and can
    // be expected to send nothing.
    sm_flush();
    size_t mark = capabilities.size();
    sm_flush();
    EXPECT_EQ(sent_since(mark), std::vector<int>{}); // nothing changed: nothing sent
    sm_toggle_insert();
    mark = capabilities.size();
    sm_flush();
    EXPECT_EQ(sent_since(mark), std::vector<int>{53});
    sm_toggle_insert();
    mark = capabilities.size();
    sm_flush();
    EXPECT_EQ(sent_since(mark), std::vector<int>{54});
    // Hidden and shown again before the next update: nothing is sent.
    sm_c_off();
    sm_c_on();
    mark = capabilities.size();
    sm_flush();
    EXPECT_EQ(sent_since(mark), std::vector<int>{});
    sm_c_off();
    mark = capabilities.size();
    sm_flush();
    EXPECT_EQ(sent_since(mark), std::vector<int>{PI_VCAP_CURSOR_OFF});
}

TEST_F(GroupItems, WithoutAnOverwriteShapeTheInsertShapeShowsTheCursor)
{
    sm_video_string_set(53, "I", 1);
    sm_flush();
    // The hidden state is flushed first, so that showing the cursor later is a real change. Insert
    // mode and the cursor are then both switched on before one flush, and the single shape 53 has
    // to cover both.
    sm_c_off();
    sm_flush();
    sm_toggle_insert();
    sm_c_on();
    size_t mark = capabilities.size();
    sm_flush();
    EXPECT_EQ(sent_since(mark), std::vector<int>{53});
    sm_c_off();
    mark = capabilities.size();
    sm_flush();
    EXPECT_EQ(sent_since(mark), std::vector<int>{PI_VCAP_CURSOR_OFF});
}

TEST_F(GroupItems, APresentationDriverHearsOfTheCursor)
{
    sm_video_string_set(53, "I", 1);
    sm_video_string_set(54, "O", 1);
    // Static because a lambda without captures is needed as the hook, and cleared because it
    // survives a repeated run of the test.
    static std::vector<std::pair<int, int>> requests;
    requests.clear();
    pi_set_control_hook([](int request, long argument, void *) {
        if (request == 2048 || request == 2049)
            requests.emplace_back(request, static_cast<int>(argument));
        return 0;
    });
    sm_toggle_insert();
    sm_cursor_state_update();
    EXPECT_EQ(requests, (std::vector<std::pair<int, int>>{{2049, 1}, {2048, 1}, {2049, 1}}));
    requests.clear();
    // A second update with nothing changed must stay silent: requests follow a change of state,
    // not each call.
    sm_cursor_state_update();
    EXPECT_TRUE(requests.empty());
}

// ---- Kept screens shown again ----

namespace {

struct KeptDisplay : DisplayFixture {
    void SetUp() override
    {
        DisplayFixture::SetUp();
        // Both screens have one field of ten characters at row 1, column 2, and their own name as
        // a label on row 0, so the shown text tells which one is up.
        for (const char *name : {"entry", "other"}) {
            SmScreen *s = screen_new(nullptr, 6, 30);
            s->default_attr = kPlain;
            screen_elements_reserve(s, 1);
            widget_new(s, 1, 1, 1, 2, 1, 0, 10, WT_FIELD)->first->attr = kPlain;
            label_insert(s, 0, 0, name, kPlain);
            register_screen(name, s);
        }
        const char *names[] = {"entry"};
        // Only "entry" is named for keeping. "other" serves to push it off the display.
        ASSERT_EQ(sm_svscreen(names, 1), 0);
    }
    void TearDown() override
    {
        DisplayFixture::TearDown();
        svscreen_reset();
        sm_screen_supply_hook(nullptr);
    }
};

} // namespace

TEST_F(KeptDisplay, AKeptScreenIsShownWholeWithItsValuesAndNotAskedOfTheSupplier)
{
    static std::vector<std::string> asked;
    static std::vector<long> freed;
    asked.clear();
    freed.clear();
    // The supplier notes each name and returns 0, and the registered screen still opens, so the
    // list shows exactly which openings asked.
    sm_screen_supply_hook([](int, void *, void *request) {
        asked.push_back(static_cast<SmScreenRequest *>(request)->name);
        return 0;
    });
    pi_set_control_hook([](int request, long argument, void *) {
        if (request == 769)
            freed.push_back(argument);
        return 0;
    });
    ASSERT_EQ(sm_r_form("entry"), 0);
    sm_putfield(1, "typed");
    ASSERT_EQ(sm_r_form("other"), 0); // the kept screen's window closes; its record stays
    EXPECT_EQ(freed, std::vector<long>{1});
    // Removed before flushing, so that the checks below read what the character display draws
    // without a driver.
    pi_set_control_hook(nullptr);
    sm_flush();
    // "other" has an empty field at the same place, so blanks here show that the typed text really
    // left the display before it comes back.
    EXPECT_EQ(sm_display_shown_text(1).substr(2, 5), "     ");
    ASSERT_EQ(sm_r_form("entry"), 0);
    // Has to be looked at before the flush that draws the window.
    EXPECT_TRUE(sm_cur_screen->flags & SCR_REDRAW_ALL); // drawn whole, not cleared
    sm_flush();
    EXPECT_EQ(sm_display_shown_text(0).substr(0, 5), "entry");
    EXPECT_EQ(sm_display_shown_text(1).substr(2, 5), "typed");
    // Three openings but two names: the first opening of "entry" still asks, although it is
    // already named for keeping, and the second is served from the kept record.
    EXPECT_EQ(asked, (std::vector<std::string>{"entry", "other"}));
}

// ---- The screen supplier's slot is not the key playback hook ----

TEST_F(KeptDisplay, OpeningAndResizingNeverCallTheKeyPlayback)
{
    static int played = 0;
    played = 0;
    // The unary plus turns the lambda into a function pointer. Each call raises played, so even
    // one unwanted call shows in the final check.
    FuncEntry playback{nullptr, SM_FUNC(+[]() -> int { return ++played; }), SM_LANG_C, 0, 0, 0};
    sm_install(SM_HOOK_PLAYBACK, &playback, nullptr);
    sm_screen_supply_hook([](int, void *, void *) { return 0; });
    ASSERT_EQ(sm_r_form("other"), 0);
    ASSERT_EQ(sm_r_window("entry", 2, 2), 0);
    EXPECT_GE(sm_screen_resize_hooked(5, 20), 0);
    // The hook is taken out while playback, a local variable, still exists.
    sm_install(SM_HOOK_PLAYBACK, nullptr, nullptr);
    EXPECT_EQ(played, 0);
}

// ---- Where a window opened at the cursor goes ----

TEST_F(DrawnAttributes, AWindowAtTheCursorOpensBelowAMenuItem)
{
    SmElement *e = element(1); // row 1, column 1
    sm_cur_screen->current_element = e;
    e->widget->cursor_offset = 3;
    int row = -1, column = -1;
    // Field 1 starts at column 1 and the cursor is 3 further on, so the window goes to row 1 + 1 =
    // 2, column 1 + 3 = 4. Once the menu bit is set the offset is ignored and the column is 1.
    sm_cursor_open_position(&row, &column);
    EXPECT_EQ(std::make_pair(row, column), std::make_pair(2, 4)); // below the cursor
    e->bits[1] |= B1_MENU;
    sm_cursor_open_position(&row, &column);
    EXPECT_EQ(std::make_pair(row, column), std::make_pair(2, 1)); // below the item's start
}

// ---- Background rectangles ----

namespace {

// Collects the column and attribute of each background label on one row of the current screen. The
// result is sorted by column, so expectations do not depend on the order of the label list, and is
// empty when the row has none.
std::vector<std::pair<int, unsigned>> backgrounds_on_row(int row)
{
    std::vector<std::pair<int, unsigned>> out;
    for (SmLabel *label = sm_cur_screen->labels; label; label = label->next)
        if (label->row == row && label->kind == SM_LABEL_BACKGROUND)
            out.emplace_back(label->col, label->attr);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST_F(DrawnAttributes, BackgroundRectanglesColourWhatTheyCover)
{
    EXPECT_EQ(sm_bkrect(0, 0, 100, 100, 0x0100), 1); // cut at the screen's edge
    EXPECT_EQ(element(1)->run_attr, 0x0107u);         // fields in it take the background
    // One row by ten columns covers columns 10 to 19 of row 2. It fits on the screen, so the
    // answer is 0, where the cut rectangle above gave 1.
    EXPECT_EQ(sm_bkrect(2, 10, 1, 10, 0x0200), 0);
    // The earlier rectangle keeps its parts left and right of the new one.
    EXPECT_EQ(backgrounds_on_row(2), (std::vector<std::pair<int, unsigned>>{{0, 0x100}, {10, 0x200}, {20, 0x100}}));
    sm_flush();
    // Columns 15 and 25 lie right of field 2, which ends at column 8, so these cells show the
    // background attribute alone, without the field's foreground 7.
    EXPECT_EQ(sm_display_shown_cell(2, 15).attr, 0x0200u);
    EXPECT_EQ(sm_display_shown_cell(2, 25).attr, 0x0100u);
    // Rows run from 0 to 9, so row 10 is the first one outside. A rectangle starting outside is
    // refused, whereas one that starts inside is cut.
    EXPECT_EQ(sm_bkrect(10, 0, 1, 1, 0x0200), -1); // below the screen
    EXPECT_EQ(sm_bkrect(-1, 0, 1, 1, 0x0200), -1);
}

// A field under a background rectangle shows the new background through its run-time
// attribute, built on the run-time attribute it had or else on its colour; its own colour stays.
TEST_F(DrawnAttributes, ABackgroundRectangleGivesFieldsARunTimeAttribute)
{
    // The new value keeps the foreground and bits 11-13 of the old one and takes the bits 0x8700
    // from the background. For 0x3C03 with 0x0200 that is 0x3803 | 0x0200 = 0x3A03, so the old
    // 0x0400 is replaced. For 0xBFFF it is 0x8700 | 0x07 = 0x8707.
    struct Case {
        const char *what;
        unsigned run_attr; // before
        int background;    // sm_bkrect's attribute
        unsigned expected; // run-time attribute after
    } cases[] = {
        {"no run-time attribute: built on the colour", 0, 0x0100, 0x0107},
        {"a run-time attribute keeps its foreground", 0x0402, 0x0100, 0x0102},
        {"bits 11-13 of the old one are kept", 0x3C03, 0x0200, 0x3A03},
        {"only background bits are taken", 0, 0xBFFF, 0x8707},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SmElement *inside = element(5), *outside = element(8);
        // Set on each pass, because the previous rectangle left its own result here and the next
        // one would build on that.
        inside->run_attr = c.run_attr;
        outside->run_attr = 0;
        ASSERT_EQ(sm_bkrect(5, 0, 1, 20, c.background), 0);
        EXPECT_EQ(inside->run_attr, c.expected);
        EXPECT_EQ(inside->attr, kPlain);
        EXPECT_EQ(outside->run_attr, 0u); // row 8 is outside the rectangle
        sm_flush();
        EXPECT_EQ(sm_display_shown_cell(5, 1).attr, c.expected);
    }
}
