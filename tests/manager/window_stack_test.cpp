// The window stack through its public operations: opening screens by name as forms and windows,
// closing them, selecting, restoring and rotating windows, sibling groups, and viewports.
#include "tests/manager/display_support.h"
#include "tests/manager/menu_support.h"

#include <fstream>
#include <functional>
#include <sstream>

#include "manager/widgets/field_timers.h"
#include "manager/term/video_strings.h"
#include "manager/windows/window_close.h"
#include "manager/windows/window_setup.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_install.h"
#include "vnt/sm_splitter.h"
#include "vnt/pr_compat.h"
#include "screen/screenfile/screen_file.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_screen_event.h"
#include "vnt/sm_setup.h"

using display_test::DisplayFixture;
using Names = std::vector<std::string>;

namespace {

struct WindowStack : DisplayFixture {
    void SetUp() override
    {
        DisplayFixture::SetUp();
        for (const char *name : {"base", "one", "two", "three"})
            plain(name, 6, 20);
    }
    void open_all()
    {
        ASSERT_EQ(sm_r_form("base"), 0);
        ASSERT_EQ(sm_r_window("one", 1, 1), 0);
        ASSERT_EQ(sm_r_window("two", 2, 2), 0);
        ASSERT_EQ(sm_r_window("three", 3, 3), 0);
    }
};

std::vector<std::string> events;
int record_event(int operation, int a, int, int, void *data)
{
    events.push_back(std::to_string(operation) + " " + std::to_string(a) + " " +
                     (data ? static_cast<const char *>(data) : ""));
    return 0;
}

} // namespace

TEST_F(WindowStack, FormsReplaceEveryWindowAndWindowsStackOverThem)
{
    open_all();
    EXPECT_EQ(stack_names(), (Names{"base", "one", "two", "three"}));
    EXPECT_EQ(sm_wcount(), 3);
    EXPECT_TRUE(sm_base_form->flags & SCR_BASE_FORM);
    EXPECT_EQ(sm_cur_screen, sm_top_window);
    int numbers[4], i = 0;
    for (SmScreen *w = sm_base_form; w; w = w->above)
        numbers[i++] = w->window_id;
    EXPECT_LT(numbers[0], numbers[1]);
    EXPECT_LT(numbers[2], numbers[3]);

    ASSERT_EQ(sm_r_form("two"), 0);
    EXPECT_EQ(stack_names(), (Names{"two"}));
    EXPECT_EQ(sm_wcount(), 0);
    EXPECT_TRUE(sm_base_form->flags & SCR_BASE_FORM);
}

TEST_F(WindowStack, AMissingScreenChangesNothing)
{
    open_all();
    EXPECT_EQ(sm_r_form("nosuch"), -2);
    EXPECT_EQ(sm_r_window("nosuch", 1, 1), -2);
    EXPECT_EQ(stack_names(), (Names{"base", "one", "two", "three"}));
}

TEST_F(WindowStack, AWindowAskedForWithNothingOpenBecomesThePlacedBaseForm)
{
    ASSERT_EQ(sm_r_window("one", 5, 10), 0);
    EXPECT_EQ(stack_names(), (Names{"one"}));
    EXPECT_EQ(sm_cur_screen->display_row_offset, 5);
    EXPECT_EQ(sm_cur_screen->display_col_offset, 10);
}

TEST_F(WindowStack, ClosingTheLastWindowNeedsTheSettingOrCloseScreen)
{
    ASSERT_EQ(sm_r_form("base"), 0);
    ASSERT_EQ(sm_r_window("one", 1, 1), 0);
    EXPECT_EQ(sm_close_window(), 0);
    EXPECT_EQ(stack_names(), (Names{"base"}));
    if (!sm_close_last_ok()) {
        EXPECT_EQ(sm_close_window(), -1);
        EXPECT_EQ(stack_names(), (Names{"base"}));
    }
    EXPECT_EQ(sm_close_screen(), 0);
    EXPECT_EQ(sm_wcount(), -1);
    EXPECT_EQ(sm_cur_screen, nullptr);
    EXPECT_EQ(sm_close_screen(), -1);
}

TEST_F(WindowStack, WindowEventsGoToTheScreenEventHook)
{
    sm_screen_event_hook = record_event;
    events.clear();
    ASSERT_EQ(sm_r_form("base"), 0);
    ASSERT_EQ(sm_r_window("one", 1, 1), 0);
    EXPECT_EQ(sm_close_window(), 0);
    sm_screen_event_hook = nullptr;
    // Each opening screen is announced by its entry processing (5, 0x80); the screen below
    // loses the top (0x110), the closing one goes (0x10), and the one below is active again
    // (0x180): once as the window closes and once more from its entry processing. A screen
    // without script text asks nothing before its entry (12).
    EXPECT_EQ(events, (Names{"5 128 base", "5 272 base", "5 128 one", "5 16 one", "5 384 base", "5 384 base"}));
}

namespace {

int entry_opening = 0;     // SCR_OPENING as the entry function found it
bool open_from_entry = false;
int entry_function(const char *, int flags)
{
    if (!(flags & K_ENTRY))
        return 0;
    entry_opening = sm_cur_screen ? static_cast<int>(sm_cur_screen->flags & SCR_OPENING) : -1;
    if (open_from_entry) {
        open_from_entry = false;
        sm_r_window("two", 2, 2);
    }
    return 0;
}

std::vector<int> control_string_operations;
int note_control_strings(int operation, SmScreen *, KFILE *, BinRecordHeader *)
{
    control_string_operations.push_back(operation);
    return 0;
}

} // namespace

// Entry processing: the transaction manager is asked before a script text is loaded (12) and a
// non-zero answer keeps only the text from loading; the screen's entry is announced (5) and its
// entry function runs. While the QEL-5 word asks for it, entry counts as opening, so that the
// fields it writes are not marked modified.
TEST_F(WindowStack, EntryAsksBeforeTheScriptTextAndAnnouncesItself)
{
    FuncEntry entries[] = {{"entered", SM_FUNC(entry_function), SM_LANG_C, 0, 0, 0}};
    int count = 1;
    sm_install(SM_LIST_SCREEN, entries, &count);
    SmScreen *s = screen_new(nullptr, 6, 20);
    s->default_attr = 7;
    edit_set_str(s, 37, "entered");
    edit_set_str(s, 40, "proc none\nreturn 0\n");
    register_screen("scripted", s);
    static int answer_12 = 0;
    sm_screen_event_hook = [](int operation, int a, int, int, void *data) {
        events.push_back(std::to_string(operation) + " " + std::to_string(a) + " " +
                         (data ? static_cast<const char *>(data) : ""));
        return operation == 12 ? answer_12 : 0;
    };
    for (int answer : {0, 1}) {
        SCOPED_TRACE(answer);
        answer_12 = answer;
        events.clear();
        entry_opening = -1;
        ASSERT_EQ(sm_r_form("scripted"), 0);
        EXPECT_EQ(events, (Names{"12 0 ", "5 128 scripted"}));
        EXPECT_NE(entry_opening, -1) << "the entry function runs either way";
        EXPECT_EQ(sm_cur_screen->flags & (SCR_OPENING | SCR_IN_ENTRY_EXIT), 0u);
        ASSERT_EQ(sm_close_screen(), 0);
    }
    // Entering again (the screen leaves the top and comes back).
    ASSERT_EQ(sm_r_form("scripted"), 0);
    for (unsigned qel5 : {0u, 1u}) {
        pr_qel5_set(PR_QEL5_NO_MDT_EXPHIDE_BIT, static_cast<int>(qel5));
        screen_entry_exit(K_EXIT);
        screen_entry_exit(K_ENTRY | 0x100);
        EXPECT_EQ(entry_opening != 0, qel5 != 0);
        EXPECT_EQ(sm_cur_screen->flags & SCR_OPENING, 0u) << "as it was before the entry";
    }
    pr_qel5_set(PR_QEL5_NO_MDT_EXPHIDE_BIT, 0);
    sm_screen_event_hook = nullptr;
    count = 0;
    sm_install(SM_LIST_SCREEN, nullptr, &count);
}

// An entry function that opens another window leaves its own window to be finished: it is no
// longer opening once the other is open over it. The control-string hook hears every opening,
// a memory-resident screen reopened included.
TEST_F(WindowStack, AnOpeningFinishesUnderAWindowItsEntryOpened)
{
    FuncEntry entries[] = {{"entered", SM_FUNC(entry_function), SM_LANG_C, 0, 0, 0}};
    int count = 1;
    sm_install(SM_LIST_SCREEN, entries, &count);
    SmScreen *s = screen_new(nullptr, 6, 20);
    s->default_attr = 7;
    edit_set_str(s, 37, "entered");
    register_screen("opener", s);
    ScreenRecordHook kept = screen_read_hook_set(note_control_strings, SCREEN_HOOK_CTRLSTR);
    control_string_operations.clear();
    open_from_entry = true;
    ASSERT_EQ(sm_r_form("opener"), 0);
    EXPECT_EQ(stack_names(), (Names{"opener", "two"}));
    EXPECT_EQ(sm_base_form->flags & (SCR_OPENING | SCR_IN_ENTRY_EXIT), 0u);
    EXPECT_EQ(control_string_operations, (std::vector<int>{1, 1}));
    screen_read_hook_set(kept, SCREEN_HOOK_CTRLSTR);
    count = 0;
    sm_install(SM_LIST_SCREEN, nullptr, &count);
}

TEST_F(WindowStack, SelectionRaisesAndDeselectionRestores)
{
    struct Case {
        int select;
        int answer;
        Names raised;
    };
    const Case cases[] = {
        {0, 0, {"one", "two", "three", "base"}},
        {1, 1, {"base", "two", "three", "one"}},
        {2, 2, {"base", "one", "three", "two"}},
        {3, 3, {"base", "one", "two", "three"}}, // the top: nothing moves
        {9, 3, {"base", "one", "two", "three"}}, // beyond the top: the top's position
        {-1, -1, {"base", "one", "two", "three"}},
    };
    open_all();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.select);
        EXPECT_EQ(sm_wselect(c.select), c.answer);
        EXPECT_EQ(stack_names(), c.raised);
        EXPECT_EQ(sm_cur_screen, sm_top_window);
        EXPECT_TRUE(sm_base_form->flags & SCR_BASE_FORM);
        int restored = sm_wdeselect();
        const Names original{"base", "one", "two", "three"};
        EXPECT_EQ(restored, c.raised == original ? -1 : 0);
        EXPECT_EQ(stack_names(), (Names{"base", "one", "two", "three"}));
        EXPECT_TRUE(sm_base_form->flags & SCR_BASE_FORM);
        for (SmScreen *w = sm_base_form->above; w; w = w->above)
            EXPECT_FALSE(w->flags & SCR_BASE_FORM);
    }
    EXPECT_EQ(sm_n_wselect("one"), 1);
    EXPECT_EQ(stack_names(), (Names{"base", "two", "three", "one"}));
    EXPECT_EQ(sm_n_wselect("nosuch"), -1);
}

TEST_F(WindowStack, SiblingGroupsMoveTogetherAndStayJoined)
{
    ASSERT_EQ(sm_r_form("base"), 0);
    ASSERT_EQ(sm_r_window("one", 1, 1), 0);
    sm_setsibling();
    ASSERT_EQ(sm_r_window("two", 2, 2), 0);
    sm_setsibling();
    ASSERT_EQ(sm_r_window("three", 3, 3), 0);
    ASSERT_EQ(stack_names(), (Names{"base", "one", "two+", "three+"}));
    // Selecting the group's bottom from under a window over the group.
    plain("four", 4, 20);
    ASSERT_EQ(sm_r_window("four", 4, 4), 0);
    EXPECT_EQ(stack_names(), (Names{"base", "one", "two+", "three+", "four"}));
    EXPECT_EQ(sm_wselect(1), 1);
    EXPECT_EQ(stack_names(), (Names{"base", "four", "two", "three+", "one+"}));
    EXPECT_EQ(sm_wdeselect(), 0);
    EXPECT_EQ(stack_names(), (Names{"base", "one", "two+", "three+", "four"}));
}

TEST_F(WindowStack, RotationTurnsTheTopGroup)
{
    struct Case {
        int by;
        int answer;
        Names after;
    };
    const Case cases[] = {
        {1, 2, {"base", "three", "one+", "two+"}},
        {-2, 2, {"base", "three", "one+", "two+"}},
        {3, 2, {"base", "one", "two+", "three+"}},
        {0, 2, {"base", "one", "two+", "three+"}},
        {2, 2, {"base", "two", "three+", "one+"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.by);
        while (sm_top_window)
            sm_close_screen();
        ASSERT_EQ(sm_r_form("base"), 0);
        ASSERT_EQ(sm_r_window("one", 1, 1), 0);
        sm_setsibling();
        ASSERT_EQ(sm_r_window("two", 2, 2), 0);
        sm_setsibling();
        ASSERT_EQ(sm_r_window("three", 3, 3), 0);
        EXPECT_EQ(sm_wrotate(c.by), c.answer);
        EXPECT_EQ(stack_names(), c.after);
        EXPECT_EQ(sm_wselect_level_step(0), 0) << "a rotation leaves no level behind";
    }
    while (sm_top_window)
        sm_close_screen();
    EXPECT_EQ(sm_wrotate(1), -1);
    ASSERT_EQ(sm_r_form("base"), 0);
    EXPECT_EQ(sm_wrotate(1), 0);
}

TEST_F(WindowStack, SelectionLevelsWrapAfterTwentyOne)
{
    int start = sm_wselect_level_step(0);
    for (int i = 0; i < 21; i++)
        sm_wselect_level_step(1);
    EXPECT_EQ(sm_wselect_level_step(0), start);
    EXPECT_EQ(sm_wselect_level_step(-1), start == 0 ? 20 : start - 1);
    sm_wselect_level_step(1);
}

TEST_F(WindowStack, SiblingMarksSkipTheBaseFormAndDialogs)
{
    ASSERT_EQ(sm_r_form("base"), 0);
    sm_sibling(1);
    EXPECT_FALSE(sm_cur_screen->flags & SCR_SIBLING);
    ASSERT_EQ(sm_r_window("one", 1, 1), 0);
    sm_sibling(1);
    EXPECT_TRUE(sm_cur_screen->flags & SCR_SIBLING);
    sm_sibling(0);
    EXPECT_FALSE(sm_cur_screen->flags & SCR_SIBLING);
    sm_setsibling();
    ASSERT_EQ(sm_r_window("two", 2, 2), 0);
    ASSERT_EQ(sm_r_window("three", 3, 3), 0);
    EXPECT_EQ(stack_names(), (Names{"base", "one", "two+", "three"}));
}

TEST_F(WindowStack, WindowAtFindsTheTopmostWindowCoveringAPosition)
{
    open_all();
    struct Case {
        int row, column;
        const char *name;
    };
    const Case cases[] = {{0, 0, "base"}, {1, 1, "one"}, {3, 3, "three"}, {8, 22, "three"}, {9, 22, nullptr}, {11, 39, nullptr}};
    for (const Case &c : cases) {
        SmScreen *found = sm_window_at(c.row, c.column);
        if (!c.name)
            EXPECT_EQ(found, nullptr) << c.row << "," << c.column;
        else
            EXPECT_STREQ(found ? found->name : "", c.name) << c.row << "," << c.column;
    }
}

TEST_F(WindowStack, ViewportsAreClampedNeverRefused)
{
    plain("big", 10, 40);
    ASSERT_EQ(sm_r_form("big"), 0);
    SmScreen *w = sm_cur_screen;
    struct Case {
        int row, column, rows, columns, row_offset, column_offset;
        int first_row, last_row, first_col, last_col, display_row, display_col;
    };
    // The display holds 12 window lines of 40 columns.
    const Case cases[] = {
        {0, 0, 2, 4, 0, 0, 0, 2, 0, 5, 0, 0},        // at least 3 rows and 6 columns
        {30, 0, 0, 0, 0, 0, 0, 9, 0, 39, 2, 0},      // pushed up to fit: 12 - 10
        {0, 0, 5, 10, 99, 99, 5, 9, 30, 39, -5, -30}, // offsets cut to screen size - viewport
        {-4, -9, 0, 0, 0, 0, 0, 9, 0, 39, 0, 0},      // negative places become 0
    };
    for (const Case &c : cases) {
        sm_viewport(c.row, c.column, c.rows, c.columns, c.row_offset, c.column_offset);
        EXPECT_EQ(w->view_first_row, c.first_row);
        EXPECT_EQ(w->view_last_row, c.last_row);
        EXPECT_EQ(w->view_first_col, c.first_col);
        EXPECT_EQ(w->view_last_col, c.last_col);
        EXPECT_EQ(w->display_row_offset, c.display_row);
        EXPECT_EQ(w->display_col_offset, c.display_col);
    }
    EXPECT_EQ(sm_resize(255, 80), -1);
    EXPECT_EQ(sm_display_rows(), 12);
}

TEST_F(WindowStack, ResizingTheDisplayLeavesTheStatusLineItsLines)
{
    // The terminal's status-line capabilities as the test sets them, put back afterwards.
    struct Saved {
        int capability;
        std::string bytes;
    } saved[] = {{PI_VCAP_STATUS_LINE, {}}, {PI_VCAP_STATUS_ADJUST, {}}};
    for (Saved &item : saved)
        item.bytes.assign(sm_video_string(item.capability) ? sm_video_string(item.capability) : "",
                          static_cast<size_t>(sm_video_string_length(item.capability)));
    sm_video_string_set_bytes(PI_VCAP_STATUS_ADJUST, nullptr, 0);
    struct Case {
        const char *status_line; // the capability that moves the cursor to a separate status line
        int position_before;     // the status-line position option before the resize
        int usable, position_after;
    };
    const Case cases[] = {
        {"", 13, 23, 24},       // the last line is the status line; the position followed it
        {"\x1b[s", 13, 24, 25}, // a separate status line leaves every line to the windows
        {"", 5, 23, 5},         // a position placed higher up stays
        {"", 40, 23, 24},       // one past the display comes back onto it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.status_line) + " " + std::to_string(c.position_before));
        sm_display_set_size(12, 40);
        sm_video_string_set_bytes(PI_VCAP_STATUS_LINE, c.status_line, static_cast<int>(std::strlen(c.status_line)));
        sm_option(SMSGPOS, c.position_before);
        ASSERT_EQ(sm_resize(24, 80), 0);
        EXPECT_EQ(sm_display_rows(), c.usable);
        EXPECT_EQ(sm_display_cols(), 80);
        EXPECT_EQ(sm_option(SMSGPOS, SM_OPTION_QUERY), c.position_after);
    }
    for (const Saved &item : saved)
        sm_video_string_set_bytes(item.capability, item.bytes.data(), static_cast<int>(item.bytes.size()));
}

TEST_F(WindowStack, ACentredDialogOpensInTheMiddle)
{
    plain("dialog", 4, 16, 0, SCR_DIALOG);
    ASSERT_EQ(sm_r_form("base"), 0);
    ASSERT_EQ(sm_r_window("dialog", 0, 0), 0);
    EXPECT_EQ(sm_cur_screen->display_row_offset, 4);  // (12 - 4) / 2
    EXPECT_EQ(sm_cur_screen->display_col_offset, 12); // (40 - 16) / 2
}

TEST_F(WindowStack, TheCursorFollowsIntoTheViewport)
{
    SmScreen *s = screen_new(nullptr, 30, 20);
    s->default_attr = 7;
    ASSERT_EQ(screen_elements_reserve(s, 1), 0);
    ASSERT_NE(widget_new(s, 1, 1, 10, 2, 1, 0, 5, WT_FIELD), nullptr);
    register_screen("tall", s);
    ASSERT_EQ(sm_r_form("tall"), 0);
    SmScreen *w = sm_cur_screen;
    sm_viewport(0, 0, 10, 20, 0, 0);
    ASSERT_EQ(w->view_first_row, 0);
    w->current_element = w->elements[0];
    sm_viewport_follow_cursor(w);
    // The cursor on row 10 just below rows 0..9: 10 - 10 * 55 / 144 = 7 rows down.
    EXPECT_EQ(w->view_first_row, 7);
    EXPECT_EQ(w->view_last_row, 16);
}

TEST_F(WindowStack, AViewportMovedOffTheCursorsFieldTakesTheCursorToAFieldItShows)
{
    SmScreen *s = screen_new(nullptr, 30, 20);
    s->default_attr = 7;
    ASSERT_EQ(screen_elements_reserve(s, 3), 0);
    ASSERT_NE(widget_new(s, 1, 1, 1, 2, 1, 0, 5, WT_FIELD), nullptr);
    ASSERT_NE(widget_new(s, 2, 1, 14, 2, 1, 0, 5, WT_FIELD), nullptr);
    ASSERT_NE(widget_new(s, 3, 1, 25, 2, 1, 0, 5, WT_FIELD), nullptr);
    register_screen("long", s);
    ASSERT_EQ(sm_r_form("long"), 0);
    SmScreen *w = sm_cur_screen;
    struct Case {
        int row_offset;
        int field, cursor_row;
    };
    const Case cases[] = {
        {10, 2, 14}, // rows 10..19: the field on row 14
        {20, 3, 25}, // rows 20..29: the field on row 25
        {0, 1, 1},   // back to the top: round the table to the first field
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row_offset);
        sm_viewport(0, 0, 10, 20, c.row_offset, 0);
        ASSERT_EQ(w->view_first_row, c.row_offset);
        ASSERT_NE(w->current_element, nullptr);
        EXPECT_EQ(w->current_element->field_no, c.field);
        EXPECT_EQ(w->cursor_row, c.cursor_row);
    }
}

// A screen built and registered stays the test's: widgets kept from building are still its
// own, and the open screen read from the image has widgets of its own.
TEST_F(WindowStack, ARegisteredScreenKeepsItsWidgetsBesideTheOpenCopy)
{
    SmScreen *s = screen_new(nullptr, 8, 20);
    s->default_attr = 7;
    ASSERT_EQ(screen_elements_reserve(s, 2), 0);
    SmWidget *kept = widget_new(s, 1, 2, 2, 3, 1, 0, 6, WT_FIELD);
    ASSERT_NE(kept, nullptr);
    register_screen("kept", s);
    ASSERT_EQ(sm_r_form("kept"), 0);
    EXPECT_EQ(kept->head.owner, s);
    EXPECT_EQ(kept->length, 6);
    EXPECT_EQ(kept->element_count, 2);
    SmWidget *open = open_widget(2);
    ASSERT_NE(open, nullptr);
    EXPECT_NE(open, kept);
    EXPECT_EQ(open->head.owner, sm_cur_screen);
    EXPECT_EQ(open->length, kept->length);
    EXPECT_EQ(open_widget(3), nullptr);
}

TEST_F(WindowStack, ScreenSupplyHookHasItsOwnSlot)
{
    static std::vector<std::string> asked;
    asked.clear();
    sm_screen_supply_hook([](int operation, void *, void *request) {
        asked.push_back(std::to_string(operation) + " " + static_cast<SmScreenRequest *>(request)->name);
        return 0;
    });
    EXPECT_EQ(sm_r_form("base"), 0);
    sm_screen_supply_hook(nullptr);
    EXPECT_EQ(asked, (Names{"6 base"}));
}

TEST_F(WindowStack, ShrinkingStopsAtTheContentsAndNeverGrowsTheScreen)
{
    struct Case {
        const char *name;
        unsigned style;
        int rows, columns, label_row;
        int to_rows, to_columns;
        int least_rows, least_columns;
        int answer, rows_after, columns_after;
    };
    // Each screen holds a 10-character label at column 0 of the row given.
    const Case cases[] = {
        {"both", 0, 10, 30, 4, 2, 4, 5, 10, 3, 5, 10},
        {"rows", 0, 10, 30, 4, 2, 30, 5, 10, 1, 5, 30},
        {"grow", 0, 10, 30, 4, 11, 35, 5, 10, 0, 11, 35},
        {"fits", 0, 10, 30, 4, 6, 12, 5, 10, 0, 6, 12},
        // A border round a full screen needs one row more than the screen has: the screen
        // keeps its size instead of growing while it is shrunk.
        {"framed", 0x80, 6, 20, 5, 3, 20, 6, 11, 1, 6, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SmScreen *s = screen_new(nullptr, c.rows, c.columns);
        s->default_attr = 7;
        s->style = static_cast<unsigned char>(c.style);
        label_insert(s, c.label_row, 0, "0123456789", 7);
        register_screen(c.name, s);
        ASSERT_EQ(sm_r_form(c.name), 0);
        SmScreen *w = sm_cur_screen;
        int least_rows = 0, least_columns = 0;
        sm_screen_min_size(w, &least_rows, &least_columns);
        EXPECT_EQ(least_rows, c.least_rows);
        EXPECT_EQ(least_columns, c.least_columns);
        EXPECT_EQ(sm_screen_resize(w, c.to_rows, c.to_columns), c.answer);
        EXPECT_EQ(w->rows, c.rows_after);
        EXPECT_EQ(w->cols, c.columns_after);
    }
    EXPECT_EQ(sm_screen_resize(sm_cur_screen, 0, 10), -1);
    EXPECT_EQ(sm_screen_resize(sm_cur_screen, 10, 255), -1);
}

TEST_F(WindowStack, ASubmenuBackOnTopIsCountedAgain)
{
    ASSERT_EQ(sm_r_form("base"), 0);
    ASSERT_EQ(sm_r_window("one", 1, 1), 0);
    sm_cur_screen->flags |= SCR_MENU_WINDOW; // a menu window the count does not know of
    ASSERT_EQ(sm_submenu_count(), 0);
    ASSERT_EQ(sm_r_window("two", 2, 2), 0);
    ASSERT_EQ(sm_close_window(), 0);
    EXPECT_EQ(sm_submenu_count(), 1);
    EXPECT_EQ(sm_submenu_close(), 0);
    EXPECT_EQ(stack_names(), (Names{"base"}));
    EXPECT_EQ(sm_submenu_count(), 0);
}

TEST_F(WindowStack, AClosedWindowTakesItsFieldTimersAlong)
{
    field_timers_forget();
    ASSERT_EQ(sm_r_form("base"), 0);
    SmScreen *s = screen_new(nullptr, 4, 20);
    s->default_attr = 7;
    ASSERT_EQ(screen_elements_reserve(s, 1), 0);
    ASSERT_NE(widget_new(s, 1, 1, 1, 1, 1, 0, 5, WT_FIELD), nullptr);
    register_screen("timed", s);
    ASSERT_EQ(sm_r_window("timed", 1, 1), 0);
    const int number = sm_cur_screen->window_id;
    ASSERT_EQ(sm_fld_timer_set(number, 1, 5), 0);
    ASSERT_GE(field_timers_next(), 0);
    ASSERT_EQ(sm_close_window(), 0);
    EXPECT_EQ(field_timers_next(), -1) << "no timer is left to come due";
    EXPECT_EQ(sm_fld_timer_clear(number, 0), -1);
}

namespace {

std::vector<std::string> shown_messages;
int record_message(const char *text, int)
{
    shown_messages.emplace_back(text ? text : "");
    return 1;
}

// Screens opened under the menu manager, with their menu scripts and the system menu script
// registered as memory-resident files, and the messages shown recorded instead of displayed.
struct ScreenMenus : WindowStack {
    std::vector<std::unique_ptr<std::string>> menu_images;
    SmMenuHook previous_menu_hook = nullptr;
    SmMsgErrorHook previous_message_hook = nullptr;

    void SetUp() override
    {
        WindowStack::SetUp();
        mn_manager_reset();
        previous_menu_hook = sm_menu_hook_set(sm_menu_manager);
        shown_messages.clear();
        previous_message_hook = sm_set_msg_hook(record_message);
        register_menus("orders", "menu bar\n  item action name=go label=\"Go\"\n");
        register_menus("stock", "menu shelf\n  item action name=count label=\"Count\"\n");
    }
    void TearDown() override
    {
        // The windows go while the menu manager still hears of it, so it frees what they hold.
        while (sm_top_window)
            sm_close_screen();
        mn_manager_reset();
        sm_menu_hook_set(previous_menu_hook);
        sm_set_msg_hook(previous_message_hook);
        WindowStack::TearDown();
    }
    void register_menus(const char *name, const std::string &source)
    {
        menu_images.push_back(std::make_unique<std::string>(menu_test::menu_file_bytes(source)));
        names.push_back(std::make_unique<std::string>(name));
        ASSERT_EQ(sm_formlist_add(names.back()->c_str(), menu_images.back()->data(),
                                  static_cast<long>(menu_images.back()->size())),
                  0);
    }
    void naming(const char *name, const char *script, const char *menu, std::uint32_t flags = 0)
    {
        SmScreen *s = screen_new(nullptr, 5, 20);
        s->default_attr = 7;
        s->flags |= flags;
        if (script) {
            ASSERT_EQ(edit_set_str(s, MENU_SCR_NAME, script), 0);
        }
        if (menu) {
            ASSERT_EQ(edit_set_str(s, MENU_NAME, menu), 0);
        }
        register_screen(name, s);
    }
    static std::string message(int number, const char *name)
    {
        const char *text = sm_msg_get(number);
        return std::string(text ? text : "") + " (" + name + ")";
    }
    static std::string installed_script()
    {
        const char *script = sm_inst_script(MNS_SCREEN);
        return script ? script : "";
    }
};

} // namespace

TEST_F(ScreenMenus, AnOpenedScreenLoadsItsScriptAndInstallsItsBar)
{
    struct Case {
        const char *script, *menu;
        const char *installed;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"orders", "bar", "orders", {}},
        {"orders", nullptr, "orders", {}}, // the script's first menu
        {nullptr, "nosuch", "", {message(32830, "nosuch")}},
        {"nosuch", nullptr, "", {message(32829, "nosuch")}},
        // A script that does not load is dropped; the bar is then looked for without it.
        {"nosuch", "bar", "", {message(32829, "nosuch"), message(32830, "bar")}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.script ? c.script : "-") + " " + (c.menu ? c.menu : "-"));
        const std::string name = "menus" + std::to_string(n++);
        naming(name.c_str(), c.script, c.menu);
        shown_messages.clear();
        ASSERT_EQ(sm_r_form(name.c_str()), 0) << "menu failures leave the screen open";
        EXPECT_STREQ(sm_cur_screen->name, name.c_str());
        EXPECT_EQ(installed_script(), c.installed);
        EXPECT_EQ(shown_messages, c.messages);
    }
}

TEST_F(ScreenMenus, AnInternalWindowTakesNoMenus)
{
    naming("withbar", "orders", "bar");
    ASSERT_EQ(sm_r_form("base"), 0);
    const bool was = window_internal_open(true);
    ASSERT_EQ(sm_r_window("withbar", 1, 1), 0);
    window_internal_open(was);
    EXPECT_EQ(installed_script(), "");
    EXPECT_TRUE(shown_messages.empty());
}

TEST_F(ScreenMenus, TheRaisedWindowBringsItsOwnBar)
{
    naming("orderform", "orders", "bar");
    naming("stockform", "stock", "shelf");
    ASSERT_EQ(sm_r_form("orderform"), 0);
    ASSERT_EQ(sm_r_window("stockform", 1, 1), 0);
    EXPECT_EQ(installed_script(), "stock");
    EXPECT_EQ(sm_wselect(0), 0);
    EXPECT_EQ(installed_script(), "orders");
    EXPECT_EQ(sm_wdeselect(), 0);
    EXPECT_EQ(installed_script(), "stock");
    EXPECT_EQ(sm_close_window(), 0);
    EXPECT_EQ(installed_script(), "orders");
}

TEST_F(ScreenMenus, TheViewportResizeItemFollowsTheTopWindowsFixedSize)
{
    std::ifstream in(std::string(VNT_SOURCE_DIR) + "/data/menus/smsysmen.txt", std::ios::binary);
    std::stringstream source;
    source << in.rdbuf();
    register_menus("smsysmen", source.str());
    ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, "smsysmen"), MNERR_OK);
    naming("fixed", nullptr, nullptr, SCR_NOT_RESIZEABLE);
    naming("free", nullptr, nullptr);
    auto active = [] {
        return sm_n_mnitem_get_int(MNL_APPLIC, "smsysmen", "sm_viewport_menu", "sm_vp_resize", MNI_ACTIVE);
    };
    struct Step {
        const char *what;
        std::function<int()> run;
        int answer, active;
    };
    const Step steps[] = {
        {"a fixed form opens", [] { return sm_r_form("fixed"); }, 0, 0},
        {"a free window over it", [] { return sm_r_window("free", 1, 1); }, 0, 1},
        {"the fixed form raised", [] { return sm_wselect(0); }, 0, 0},
        {"and put back", [] { return sm_wdeselect(); }, 0, 1},
        {"the free window closed", [] { return sm_close_window(); }, 0, 0},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.run(), step.answer);
        EXPECT_EQ(active(), step.active);
    }
    EXPECT_EQ(sm_mnscript_unload(MNL_APPLIC, "smsysmen"), MNERR_OK);
}

// Every submenu the menu bar names is in the system menu scripts, so moving across the bar
// never meets a menu that is not there.
TEST_F(ScreenMenus, EverySubmenuOfTheMenuBarExists)
{
    const char *scripts[] = {"smsysmen", "smoptmen"};
    for (const char *script : scripts) {
        std::ifstream in(std::string(VNT_SOURCE_DIR) + "/data/menus/" + script + ".txt", std::ios::binary);
        std::stringstream source;
        source << in.rdbuf();
        register_menus(script, source.str());
        ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, script), MNERR_OK) << script;
    }
    int submenus = 0;
    for (int item = 0; sm_mnitem_get_int(MNL_APPLIC, "smsysmen", "sm_main_menu", item, MNI_TYPE) > 0; item++) {
        if (sm_mnitem_get_int(MNL_APPLIC, "smsysmen", "sm_main_menu", item, MNI_TYPE) != 2)
            continue;
        const char *got = sm_mnitem_get_str(MNL_APPLIC, "smsysmen", "sm_main_menu", item, MNI_SUBMENU);
        std::string name = got ? got : "";
        SCOPED_TRACE(name);
        EXPECT_TRUE(sm_mnitem_get_int(MNL_APPLIC, "smsysmen", name.c_str(), 0, MNI_TYPE) > 0 ||
                    sm_mnitem_get_int(MNL_APPLIC, "smoptmen", name.c_str(), 0, MNI_TYPE) > 0);
        submenus++;
    }
    EXPECT_EQ(submenus, 4); // Options, Windows, Transaction, Database
    for (const char *script : scripts)
        EXPECT_EQ(sm_mnscript_unload(MNL_APPLIC, script), MNERR_OK) << script;
}

TEST(WindowCancel, CancelEndsWithAFailureStatus)
{
    EXPECT_EXIT(sm_cancel(0), ::testing::ExitedWithCode(1), "");
}

namespace {

struct ViewportAsked {
    int request;
    SmScreen *window;
    int first_row, first_col, last_row, last_col;
};
std::vector<ViewportAsked> viewport_asked;
int record_viewport_requests(int request, long, void *data)
{
    if (request == PI_CTL_SCROLL_REQUEST && data) {
        struct Sent {
            SmScreen *window;
            int first_row, first_col, last_row, last_col;
        };
        const auto *sent = static_cast<const Sent *>(data);
        viewport_asked.push_back({request, sent->window, sent->first_row, sent->first_col, sent->last_row, sent->last_col});
    }
    return request == PI_CTL_SYNC ? 5 : 0;
}

} // namespace

// With a window system the form is scrolled by the presentation interface: following the
// cursor asks it to show the rows the cursor needs and leaves the viewport as it is.
TEST_F(WindowStack, WithAWindowSystemFollowingTheCursorAsksItToScroll)
{
    SmScreen *s = screen_new(nullptr, 30, 20);
    s->default_attr = 7;
    ASSERT_EQ(screen_elements_reserve(s, 1), 0);
    ASSERT_NE(widget_new(s, 1, 1, 10, 2, 1, 0, 5, WT_FIELD), nullptr);
    register_screen("tall", s);
    ASSERT_EQ(sm_r_form("tall"), 0);
    SmScreen *w = sm_cur_screen;
    sm_viewport(0, 0, 10, 20, 0, 0);
    w->current_element = w->elements[0];
    viewport_asked.clear();
    pi_set_control_hook(record_viewport_requests);
    sm_viewport_follow_cursor(w);
    EXPECT_EQ(sm_flush(), 5) << "the answer of the presentation interface's synchronisation";
    pi_set_control_hook(nullptr);
    ASSERT_EQ(viewport_asked.size(), 1u);
    EXPECT_EQ(viewport_asked[0].window, w);
    EXPECT_EQ(viewport_asked[0].first_row, 7);
    EXPECT_EQ(viewport_asked[0].last_row, 16);
    EXPECT_EQ(viewport_asked[0].first_col, 0);
    EXPECT_EQ(viewport_asked[0].last_col, 19);
    EXPECT_EQ(w->view_first_row, 0) << "the viewport is the presentation interface's to move";
}

// The message flush brings the status line up to date only (the rest waits for the next full
// flush), and rings a bell asked for; the cursor's flush rings it too.
TEST_F(WindowStack, TheMessageFlushDrawsTheStatusLineOnly)
{
    ASSERT_EQ(sm_r_form("base"), 0);
    ASSERT_EQ(sm_r_window("one", 1, 1), 0);
    sm_flush();
    const std::string field_line = sm_display_shown_text(1);
    sm_viewport(6, 6, 0, 0, 0, 0); // the window moves: marked, not yet drawn
    long bells = sm_bell_count();
    sm_bell_request();
    sm_m_flush();
    EXPECT_EQ(sm_display_shown_text(1), field_line) << "the window moves at the next full flush";
    EXPECT_EQ(sm_bell_count(), bells + 1);
    sm_bell_request();
    sm_cursor_flush();
    EXPECT_EQ(sm_bell_count(), bells + 2);
    EXPECT_EQ(sm_bell_pending(), 0);
    sm_flush();
    EXPECT_NE(sm_display_shown_text(1), field_line);
}

namespace {
int open_on_exit(const char *, int flags)
{
    if (flags & K_EXIT)
        sm_r_window("three", 4, 4);
    return 0;
}
} // namespace

// A window whose exit processing opens another window is not closed: both stay open.
TEST_F(WindowStack, AWindowWhoseExitOpensAnotherStaysOpen)
{
    SmScreen *s = screen_new(nullptr, 6, 20);
    s->default_attr = 7;
    edit_set_str(s, CPROG, "open_on_exit");
    register_screen("opener", s);
    FuncEntry entry{"open_on_exit", SM_FUNC(open_on_exit), SM_LANG_C, 0, 0, 0};
    int count = 1;
    sm_install(SM_LIST_SCREEN, &entry, &count);
    ASSERT_EQ(sm_r_form("base"), 0);
    ASSERT_EQ(sm_r_window("opener", 1, 1), 0);
    EXPECT_EQ(sm_close_window(), -1);
    EXPECT_EQ(stack_names(), (Names{"base", "opener", "three"}));
    count = 0;
    sm_install(SM_LIST_SCREEN, nullptr, &count);
}

// Finishing an opening with the splitter hook installed answers the screen manager's pending
// status when there is one, else the hook's answer to its second request.
TEST_F(WindowStack, AnOpeningWithSplittersAnswersThePendingStatusOrTheHook)
{
    ASSERT_EQ(sm_r_form("base"), 0);
    SmSplitterHook kept = sm_splitter_set_hook([](int request, long argument, void *) {
        return request == 3 && argument == 1 ? 7 : 0;
    });
    screen_entry_exit(K_EXIT);
    EXPECT_EQ(screen_open_finish(0), 7);
    screen_entry_exit(K_EXIT);
    sm_pending_status(5);
    EXPECT_EQ(screen_open_finish(0), 5);
    sm_pending_status(0);
    sm_splitter_set_hook(kept);
    screen_entry_exit(K_EXIT);
    EXPECT_EQ(screen_open_finish(0), 1) << "without the hook";
}
