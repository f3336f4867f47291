// Character output and clears of the character display, seen through a recording I/O hook:
// single characters and the character-output function, cells written at a line and column
// with the tracked cursor, the clears of the terminal, and silence while screen mode is left.
#include "tests/manager/display_support.h"

#include <algorithm>

#include "manager/display/screen_mode.h"
#include "manager/display/sm_display_output.h"
#include "manager/term/term_charset.h"
#include "vnt/sm_install.h"

using display_test::DisplayFixture;

namespace {

using Events = std::vector<std::string>;

// The output in order: "c" for a character written (I/O code 2), "cap N" for a capability
// ("move R,C" for capability 12), "attr" for an attribute change. Bells and flushes are left out.
Events &events()
{
    // Kept in a static because the I/O hook is a plain function with no place for a context. It
    // outlives a test, so SetUp empties it.
    static Events list;
    return list;
}

int record_output(int code, long argument, void *data)
{
    if (code == PI_IO_PUTC) {
        events().push_back(std::string(1, static_cast<char>(argument)));
    } else if (code == PI_IO_TERMINAL) {
        // A move without a position falls through to the last branch and is listed as "cap 12".
        if (argument == PI_VCAP_MOVE && data) {
            auto *to = static_cast<const PiTermMove *>(data);
            events().push_back("move " + std::to_string(to->row) + "," + std::to_string(to->column));
        } else if (argument == PI_TERM_SET_ATTR) {
            events().push_back("attr");
        } else {
            events().push_back("cap " + std::to_string(argument));
        }
    }
    return 0;
}

// The events without attribute changes.
Events taken_without_attributes()
{
    // Also empties the recorder, attribute changes included, so each call returns what was sent
    // since the previous one. A test that cares about attributes has to read events() instead.
    Events out;
    for (const std::string &event : events())
        if (event != "attr")
            out.push_back(event);
    events().clear();
    return out;
}

// What the character-output function was handed, and what it answers.
std::string &hooked()
{
    static std::string text;
    return text;
}
// What char_output returns: 0 declines the character, so the display writes it itself, and 1
// claims it as written.
int hook_answer;

// Notes the character whatever it answers, so hooked() shows that the function was asked even when
// it declines.
int char_output(int call, char *c)
{
    EXPECT_EQ(call, -1);
    hooked() += *c;
    return hook_answer;
}

// A terminal of 12 window lines and a status line, 40 columns, with line drawing for 0x10.
const char kTerminal[] = "lines = bytes: 13\n"
                         "columns = bytes: 40\n"
                         "charset_base = \\e(B\n"
                         "charset_1 = \\e(0\n"
                         "attributes = bytes: 0x17 0xff 7 5 4 1 2 0 0 8 7 0 0\n"
                         "char_table = map: 0x10:1:l\n";

struct DisplayOutput : DisplayFixture {
    void SetUp() override
    {
        DisplayFixture::SetUp();
        load(kTerminal);
        // Installed after the terminal description is loaded, and the lists are cleared after
        // that, so a test starts with no recorded output.
        pi_set_io_hook(record_output);
        events().clear();
        hooked().clear();
        hook_answer = 0;
    }
    void TearDown() override
    {
        sm_install_one(SM_HOOK_OUTPUT, nullptr);
        sm_output_suspend(false);
        sm_screen_mode_set(0);
        // Covers all 13 lines, the status line included. A mark left behind could make a later
        // test's cell go unwritten.
        for (int line = 0; line < 13; line++)
            for (int column = 0; column < 40; column++)
                sm_graphics_cell_mark(line, column, false);
        DisplayFixture::TearDown();
        sm_video_file_forget();
        sm_term_charset_init();
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the test runs on
    // with the failure recorded.
    static void load(const std::string &source) { ASSERT_EQ(display_test::load_video(source), 0); }
    // A plain form on the display, the screen manager owning the terminal.
    void show_form()
    {
        plain("form", 12, 40);
        ASSERT_EQ(sm_r_form("form"), 0);
        sm_screen_mode_set(1);
    }
};

} // namespace

TEST_F(DisplayOutput, CharactersGoThroughTheOutputFunctionUnlessItDeclines)
{
    struct Case {
        const char *what;
        bool installed;
        int answer;
        bool suspended;
        const char *written; // through I/O code 2
        const char *handed;  // to the output function
    };
    const Case cases[] = {
        {"no function: written", false, 0, false, "ab", ""},
        {"the function declines: written too", true, 0, false, "ab", "ab"},
        {"the function writes them", true, 1, false, "", "ab"},
        {"suspended: nothing at all", true, 0, true, "", ""},
    };
    for (const Case &c : cases) {
        // Passing null takes the function out again, which the first row needs if it is to show
        // output without one.
        sm_install_one(SM_HOOK_OUTPUT, c.installed ? SM_FUNC(char_output) : nullptr);
        hook_answer = c.answer;
        sm_output_suspend(c.suspended);
        hooked().clear();
        events().clear();
        sm_put_char_hooked('a');
        sm_put_char_hooked('b');
        // All events are joined, not just characters, so a stray capability or attribute change
        // would also break the comparison.
        std::string written;
        for (const std::string &event : events())
            written += event;
        EXPECT_EQ(written, c.written) << c.what;
        EXPECT_EQ(hooked(), c.handed) << c.what;
    }
}

TEST_F(DisplayOutput, PlainCharactersIgnoreTheOutputFunctionAndStopWhileSuspended)
{
    sm_install_one(SM_HOOK_OUTPUT, SM_FUNC(char_output));
    // With this answer the function would swallow each character if it were asked, so the full
    // output below shows that it was passed by.
    hook_answer = 1;
    sm_put_string("Hi!");
    sm_put_char(0xe9);
    // A null string writes nothing: the expected list ends with the byte 0xe9 from the line
    // before.
    sm_put_string(nullptr);
    EXPECT_EQ(events(), (Events{"H", "i", "!", "\xe9"}));
    EXPECT_EQ(hooked(), "");
    events().clear();
    sm_output_suspend(true);
    sm_put_string("Hi");
    sm_put_char('x');
    EXPECT_EQ(events(), Events{});
}

TEST_F(DisplayOutput, CellsMoveTheCursorOnlyWhenItIsElsewhere)
{
    // After 'A' at column 3 the cursor is already at column 4, so 'B' needs no move. 'C' skips
    // column 5 and 'D' changes line, and both are preceded by one.
    sm_cell_put('A', 2, 3, 7);
    sm_cell_put('B', 2, 4, 7);
    sm_cell_put('C', 2, 6, 7); // a gap: moved
    sm_cell_put('D', 5, 0, 7);
    EXPECT_EQ(taken_without_attributes(), (Events{"move 2,3", "A", "B", "move 2,6", "C", "move 5,0", "D"}));
    EXPECT_EQ(sm_display_shown_text(2).substr(3, 4), "AB C");
    // Cells outside the display are refused without output.
    for (auto [line, column] : {std::pair{-1, 0}, {13, 0}, {0, -1}, {0, 40}})
        sm_cell_put('X', line, column, 7);
    EXPECT_EQ(events(), Events{});
}

TEST_F(DisplayOutput, CellsAreTranslatedAndDrawnInTheirAttributeAndSet)
{
    struct Case {
        const char *what;
        int c;
        unsigned attribute;
        Events sent;
    };
    // The order of the rows matters, because the chosen character set stays in force. The
    // line-drawing code switches to set 1 with "cap 7", and so the plain 'x' after it must switch
    // back with "cap 6".
    const Case cases[] = {
        {"text in the base set", 'q', 7, {"q"}},
        {"a line-drawing code in set 1", 0x10, 7, {"cap 7", "l"}},
        {"back to the base set", 'x', 7, {"cap 6", "x"}},
        {"a BLANK cell shows a blank", 'A', 0x0f, {" "}},
    };
    int column = 0;
    for (const Case &c : cases) {
        sm_cell_put(c.c, 4, column++, c.attribute);
        Events sent = taken_without_attributes();
        // Drops a leading cursor move, which depends on where the cursor was and is not what this
        // test checks.
        if (!sent.empty() && sent.front().rfind("move", 0) == 0)
            sent.erase(sent.begin());
        EXPECT_EQ(sent, c.sent) << c.what;
    }
    // The attribute is set before the character goes.
    sm_cell_put('r', 6, 0, 0x0014);
    // Read directly, since taken_without_attributes would drop the "attr" looked for here.
    Events sent = events();
    // Guards the index below: size() is unsigned, and taking 2 from a smaller size would wrap
    // round.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 2], "attr");
    EXPECT_EQ(sent.back(), "r");
}

TEST_F(DisplayOutput, AtTheRightMarginTheTrackedCursorWrapsOnlyWhereTheTerminalDoes)
{
    struct Case {
        const char *what;
        const char *flags;
        int line;
        Events sent; // after the cell at the last column, for the cell at the start of the next
    };
    const Case cases[] = {
        {"wrapping: no move", "display_flags = bytes: 8\n", 3, {"n"}},
        {"not wrapping: the position is lost", "", 3, {"move 4,0", "n"}},
        {"from the last line to line 0", "display_flags = bytes: 8\n", 12, {"n"}},
    };
    for (const Case &c : cases) {
        // The whole description is loaded anew with the flags appended, so the flag of one row
        // does not carry into the next.
        load(std::string(kTerminal) + c.flags);
        sm_cell_put('e', c.line, 39, 7);
        events().clear();
        sm_cell_put('n', c.line == 12 ? 0 : c.line + 1, 0, 7);
        EXPECT_EQ(taken_without_attributes(), c.sent) << c.what;
    }
}

TEST_F(DisplayOutput, AGraphicsTerminalKeepsTheCellsItDrewWhenItAsks)
{
    struct Case {
        const char *what;
        const char *graphics; // the second attribute word and its flag byte
        bool marked;
        bool written;
    };
    // A cell is left unwritten only when three things meet: it is marked, the description has the
    // second attribute word, and the last byte of that entry is 1. Each of the other rows takes
    // one of them away.
    const Case cases[] = {
        {"marked, the terminal keeps it", "attributes_2 = bytes: 0 0x10 0 0 0 0 0 0 1\n", true, false},
        {"marked, without the keep flag", "attributes_2 = bytes: 0 0x10 0 0 0 0 0 0 0\n", true, true},
        {"not marked", "attributes_2 = bytes: 0 0x10 0 0 0 0 0 0 1\n", false, true},
        {"no graphics terminal", "", true, true},
    };
    for (const Case &c : cases) {
        load(std::string(kTerminal) + c.graphics);
        sm_graphics_cell_mark(7, 5, c.marked);
        events().clear();
        sm_cell_put('g', 7, 5, 7);
        Events sent = taken_without_attributes();
        // Searches for the character anywhere in the output, because a move may come before it.
        EXPECT_EQ(std::find(sent.begin(), sent.end(), "g") != sent.end(), c.written) << c.what;
    }
    // A clear of the terminal forgets the marks.
    sm_graphics_cell_mark(7, 5, true);
    sm_screen_clear();
    EXPECT_FALSE(sm_graphics_cell_marked(7, 5));
}

TEST_F(DisplayOutput, TheScreenClearSetsUpASeparateStatusLine)
{
    struct Case {
        const char *what;
        const char *status; // capabilities 29 and 30
        Events sent;
    };
    const Case cases[] = {
        {"status line inside the screen", "", {"cap 4", "move 0,0"}},
        {"a status line of its own", "status_line = \\e7\nstatus_line_2 = \\e8\n",
         {"cap 4", "move 0,0", "cap 29", "cap 30"}},
    };
    for (const Case &c : cases) {
        load(std::string(kTerminal) + c.status);
        // Puts something on the display, so that the blank found after the clear shows that the
        // display's own copy was cleared along with the terminal.
        sm_cell_put('x', 3, 3, 7);
        events().clear();
        sm_screen_clear();
        EXPECT_EQ(taken_without_attributes(), c.sent) << c.what;
        EXPECT_EQ(sm_display_shown_cell(3, 3).ch, ' ') << c.what;
        // Suspended, nothing is cleared.
        sm_cell_put('x', 3, 3, 7);
        sm_output_suspend(true);
        events().clear();
        sm_screen_clear();
        EXPECT_EQ(events(), Events{}) << c.what;
        // Lifted before the next row, whose clear is expected to produce output.
        sm_output_suspend(false);
    }
}

TEST_F(DisplayOutput, ClearingAllCleansEveryLineAndBlanksTheStatusCopy)
{
    load(std::string(kTerminal) + "status_line = \\e7\nstatus_line_2 = \\e8\n");
    // Runs twice because the bookkeeping must not depend on the terminal: suspended, no clear is
    // sent, but the lines still become clean and the status text empty.
    for (bool suspended : {false, true}) {
        sm_msg_bottom("Saved", 7);
        sm_msgline_show();
        sm_dirty_rect(0, 0, 12, 39);
        sm_output_suspend(suspended);
        events().clear();
        sm_screen_clear_all();
        // Although this terminal has a separate status line, "cap 29" and "cap 30" are not sent
        // here, unlike with sm_screen_clear.
        EXPECT_EQ(taken_without_attributes(), suspended ? Events{} : (Events{"cap 4", "move 0,0"})) << suspended;
        for (int line = 0; line <= sm_display_status_line(); line++)
            EXPECT_EQ(sm_line_is_dirty(line), 0) << line;
        EXPECT_EQ(sm_msgline_shown_text(), "") << suspended;
        sm_output_suspend(false);
    }
}

TEST_F(DisplayOutput, ARepaintKeepsTheCursorWhereItIs)
{
    SmScreen *s = screen_new(nullptr, 12, 40);
    s->default_attr = 7;
    ASSERT_EQ(screen_elements_reserve(s, 1), 0);
    ASSERT_NE(widget_new(s, 1, 1, 1, 11, 1, 0, 12, WT_FIELD), nullptr);
    register_screen("form", s);
    ASSERT_EQ(sm_r_form("form"), 0);
    sm_flush();
    // Placed off the field (a message question, a viewer): a repaint leaves it there.
    sm_cur_screen->cursor_row = 6;
    sm_cur_screen->cursor_col = 17;
    sm_rescreen();
    for (int line = 0; line <= sm_display_status_line(); line++)
        EXPECT_EQ(sm_line_is_dirty(line), 1) << line;
    sm_flush();
    EXPECT_EQ(sm_cur_screen->cursor_row, 6);
    EXPECT_EQ(sm_cur_screen->cursor_col, 17);
    // Were this flag set, the next cursor update would work the position out from the current
    // field and undo the placement.
    EXPECT_EQ(sm_cur_screen->flags & SCR_RECOMPUTE_CURSOR, 0u);
}

TEST_F(DisplayOutput, NothingIsWrittenWhileScreenModeIsLeft)
{
    show_form();
    // Draws the form first, so that the flush after sm_return has output only because the windows
    // must be drawn again.
    sm_flush();
    sm_leave();
    // Drops what leaving itself sent. The four calls that follow would each lead to output in
    // screen mode.
    events().clear();
    sm_rescreen();
    sm_dirty_rect(0, 0, 11, 39);
    sm_flush();
    sm_cell_put('x', 1, 1, 7);
    EXPECT_EQ(events(), Events{}) << "the terminal belongs to someone else";
    sm_return();
    events().clear();
    sm_flush();
    Events sent = taken_without_attributes();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "cap 38"), sent.end()) << "back: the windows are drawn";
}

TEST_F(DisplayOutput, BackInScreenModeTheCursorIsPlacedAndHiddenAgain)
{
    show_form();
    sm_c_off();
    sm_flush();
    // Leaves the display tracking a hidden cursor at 0,0. The same placement is asked for again
    // after the return, so it produces output only if the tracked state was forgotten in between.
    sm_cursor_put(0, 0);
    sm_leave(); // the terminal is handed back with its cursor shown, wherever a command leaves it
    sm_return();
    events().clear();
    sm_cursor_put(0, 0);
    sm_cursor_state_update();
    EXPECT_EQ(taken_without_attributes(), (Events{"move 0,0", "cap 11"}));
}

TEST_F(DisplayOutput, AWindowOpenedWhileScreenModeIsLeftIsNotClearedOnTheTerminal)
{
    // Gives the terminal a rectangle clear, so that opening a window has a clear it could send.
    load(std::string(kTerminal) + "clear_rect = \\e[%+1;%+2H\\e[%3X\n");
    plain("win", 4, 10);
    show_form();
    sm_flush();
    // Covers both orders: a window opened just before leaving, whose drawing is still pending, and
    // one opened while screen mode is left. Neither may reach the terminal until sm_return.
    for (bool opened_before_leaving : {true, false}) {
        if (opened_before_leaving) {
            ASSERT_EQ(sm_r_window("win", 3, 5), 0);
        }
        sm_leave();
        if (!opened_before_leaving) {
            ASSERT_EQ(sm_r_window("win", 3, 5), 0);
        }
        events().clear();
        sm_flush();
        EXPECT_EQ(events(), Events{}) << opened_before_leaving;
        sm_return();
        events().clear();
        sm_flush();
        EXPECT_EQ(sm_display_shown_text(3).substr(5, 3), "win") << opened_before_leaving;
        // Closes the window and flushes, so that the second round starts from the bare form again.
        ASSERT_EQ(sm_close_window(), 0);
        sm_flush();
    }
}
