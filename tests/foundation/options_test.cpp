// Behaviour options and global parameters: sm_option, sm_inquire/sm_iset, sm_pinquire/sm_pset,
// and the group, field-name and mouse inquiries.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/options/active_call.h"
#include "foundation/options/text_params.h"
#include "manager/display/sm_display.h"
#include "manager/input/edit_modes.h"
#include "manager/mouse/mouse_state.h"
#include "manager/messages/sm_msgline.h"
#include "manager/messages/status_line.h"
#include "manager/term/video_strings.h"
#include "manager/windows/window_stack.h"
#include "foundation/messages/yes_no_decimal.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/sm_screen.h"
#include "vnt/pi_hooks.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_install.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"
#include "vnt/sm_setup.h"

namespace {

// The tests set and read back numbered options, integers and texts, and check both the answer of
// the setting call and the value left behind. Most setters answer the previous value, but the
// codes differ in what they store: a copy cut to a fixed size, the caller's own pointer, or a heap
// copy the runtime owns. Codes that describe a screen read it through sm_cur_screen, which
// open_screen() points at the fixture's own screen. All of this is process-wide state, so TearDown
// resets it, and hooks write to vectors here that outlive a single test.
std::vector<std::pair<int, long>> control_requests;

// Stores requests in the order they arrive, so a test can compare the whole sequence and notice an
// extra one.
int record_control(int request, long argument, void *)
{
    control_requests.emplace_back(request, argument);
    return 0;
}

// A heap copy of exactly the text and its terminator, so that reading past it is caught.
std::unique_ptr<char[]> exact(const char *text)
{
    size_t size = std::strlen(text) + 1;
    std::unique_ptr<char[]> copy(new char[size]);
    std::memcpy(copy.get(), text, size);
    return copy;
}

// Every test starts from the runtime's defaults and leaves them behind.
class Params : public ::testing::Test {
protected:
    // A member of the fixture and not a heap screen: TearDown frees what hangs from it, but the
    // screen itself must not go to screen_free().
    SmScreen screen{};

    // What the screen owns is released before sm_cur_screen is cleared, because the screen dies
    // with the fixture. The control hook comes out before the options are reset, so the reset
    // cannot reach record_control().
    void TearDown() override
    {
        sm_pset_screen_release(&screen);
        sm_ffree(screen.name);
        sm_cur_screen = nullptr;
        pi_set_control_hook(nullptr);
        control_requests.clear();
        sm_option_reset_defaults();
        sm_video_strings_reset();
        sm_yes_no_from_messages(nullptr, nullptr);
        sm_decimal_point_set('.');
        sm_term_name_set(nullptr);
        sm_statline_reset();
        sm_display_set_size(24, 80);
        sm_mouse_state_reset();
        // The input modes have a toggle but no plain setter, so a mode is flipped only when it was
        // left on.
        if (sm_insert_mode())
            sm_toggle_insert();
        if (sm_add_mode())
            sm_toggle_addmode();
    }

    // The values differ from one another, so a code that reads the wrong member gives a wrong
    // number and not a lucky match. Tests that want the answers without a screen must ask before
    // calling this.
    void open_screen()
    {
        screen.view_first_row = 2;
        screen.view_first_col = 3;
        screen.view_last_row = 11;
        screen.view_last_col = 42;
        screen.rows = 20;
        screen.cols = 60;
        screen.cursor_row = 4;
        screen.cursor_col = 5;
        screen.display_row_offset = 1;
        screen.display_col_offset = 10;
        screen.element_count = 7;
        screen.group_count = 3;
        screen.style = 0x83;
        screen.default_attr = 0x70;
        screen.border_attr = 0x1f;
        screen.current_field = 6;
        sm_cur_screen = &screen;
    }
};

TEST_F(Params, OptionQueriesStoresAndBounds)
{
    // Asked twice because a query must store nothing: were SM_OPTION_QUERY taken as a value, the
    // second answer would differ.
    EXPECT_EQ(sm_option(FCASE, SM_OPTION_QUERY), 1);
    EXPECT_EQ(sm_option(FCASE, SM_OPTION_QUERY), 1);
    EXPECT_EQ(sm_option(CLICK_TIME, 400), 250);
    EXPECT_EQ(sm_option(CLICK_TIME, SM_OPTION_QUERY), 400);
    // SM_OPTION_COUNT is one past the last option, and -1 is one before the first.
    EXPECT_EQ(sm_option(SM_OPTION_COUNT, 1), -1);
    EXPECT_EQ(sm_option(-1, SM_OPTION_QUERY), -1);
}

TEST_F(Params, ToolbarAndTooltipChangesReachThePresentationOnlyWhenTheyChange)
{
    EXPECT_EQ(sm_option(TOOLBAR_DISPLAY, 0), 1); // no hook installed: nothing to tell
    pi_set_control_hook(record_control);
    sm_option(TOOLBAR_DISPLAY, 0);                // unchanged
    sm_option(TOOLBAR_DISPLAY, SM_OPTION_QUERY);  // query only
    sm_option(TOOLBAR_DISPLAY, 1);
    sm_option(TOOLTIP_DISPLAY, 0);
    sm_option(CLICK_TIME, 300); // other options are not announced
    // Two entries remain of the five calls made with the hook in place: the toolbar going from 0
    // back to 1, and the tooltips going from 1 to 0.
    std::vector<std::pair<int, long>> expected = {{1292, 1}, {1293, 0}};
    EXPECT_EQ(control_requests, expected);
}

TEST_F(Params, InputModesChangeOnlyThroughTheirToggles)
{
    // A toggle happens when the value and the mode differ in exactly the lowest bit. From mode 0,
    // the value 3 differs in two bits and 2 in the wrong one, so neither acts, while 1 does. The
    // answer is the mode before the call.
    struct Case {
        int code, value, expect_answer, expect_mode;
    };
    // Rows run in order: each starts from the mode the previous one left.
    const Case cases[] = {
        {I_INSMODE, 3, 0, 0}, // differs in more than the lowest bit: nothing
        {I_INSMODE, 1, 0, 1}, // toggles on
        {I_INSMODE, 1, 1, 1}, // already on
        {I_INSMODE, 0, 1, 0}, // toggles off
        {I_ADDMODE, 2, 0, 0},
        {I_ADDMODE, 1, 0, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sm_iset(c.code, c.value), c.expect_answer) << c.code << " " << c.value;
        EXPECT_EQ(sm_inquire(c.code), c.expect_mode) << c.code << " " << c.value;
    }
    EXPECT_EQ(sm_insert_mode(), 0);
    EXPECT_EQ(sm_add_mode(), 1);
}

std::vector<int> insert_hook_calls;
int record_insert_mode(int state)
{
    insert_hook_calls.push_back(state);
    return 0;
}

TEST_F(Params, InsertToggleTellsTheInsertModeHook)
{
    // TearDown does not empty this vector, so the test does it before counting.
    insert_hook_calls.clear();
    ASSERT_EQ(sm_install_one(SM_HOOK_INSERT_MODE, SM_FUNC(record_insert_mode)), 0);
    sm_iset(I_INSMODE, 1);
    sm_iset(I_INSMODE, 3); // same lowest bit: no toggle, no call
    sm_iset(I_INSMODE, 0);
    sm_install_one(SM_HOOK_INSERT_MODE, nullptr);
    // This toggle happens after the hook was removed, so it must not add a third entry. It leaves
    // insert mode on for TearDown to switch off.
    sm_iset(I_INSMODE, 1);
    EXPECT_EQ(insert_hook_calls, (std::vector<int>{1, 0}));
}

TEST_F(Params, SettableCodesStoreAndAnswerThePreviousValue)
{
    for (int code : {I_NODISP, I_NOMSG, I_LMASK, I_AMASK, I_LFLAGS, I_AFLAGS, I_TOUCH, I_INXFORM,
                     I_NOWSEL, I_UCRSR}) {
        // The starting value is read and not assumed. Writing it back at the end checks the answer
        // once more and leaves the code as it was found.
        int original = sm_inquire(code);
        EXPECT_EQ(sm_iset(code, 42), original) << code;
        EXPECT_EQ(sm_inquire(code), 42) << code;
        EXPECT_EQ(sm_iset(code, original), 42) << code;
    }
    // These are unknown codes and codes that can be read but not set. The -1 must also mean that
    // nothing was stored, which the line count of 24 confirms.
    for (int code : {-1, 12, I_NLINES, SC_VFLINE})
        EXPECT_EQ(sm_iset(code, 1), -1) << code;
    EXPECT_EQ(sm_inquire(I_NLINES), 24);
}

TEST_F(Params, ScreenCodesWithoutACurrentScreenAnswerMinusOne)
{
    // Codes that need a screen and codes that do not exist give the same answer, so a caller
    // cannot tell the two apart by it.
    for (int code : {I_NUMFLDS, I_FLDNO, SC_VFLINE, SC_NLINE, SC_BDCHAR, SC_AFLDNO, SC_AGRPMDT,
                     SC_ECOLM, 16392, 12, 16395, 16639, 16661})
        EXPECT_EQ(sm_inquire(code), -1) << code;
}

TEST_F(Params, ScreenGeometryOfTheCurrentScreen)
{
    open_screen();
    // Several answers are computed. The first visible line is 2 + 1 = 3 and column 3 + 10 = 13,
    // from the view origin plus the display offset. The view size includes both ends: 11 - 2 + 1 =
    // 10 lines and 42 - 3 + 1 = 40 columns. Groups are one fewer than group_count, and the border
    // character 3 is style 0x83 without its 0x80 bit.
    const std::pair<int, int> cases[] = {
        {SC_VFLINE, 3},  {SC_VFCOLM, 13}, {SC_VNLINE, 10}, {SC_VNCOLM, 40}, {SC_VOLINE, 2},
        {SC_VOCOLM, 3},  {SC_NLINE, 20},  {SC_NCOLM, 60},  {SC_CLINE, 4},   {SC_CCOLM, 5},
        {SC_NFLDS, 7},   {SC_NGRPS, 2},   {SC_BKATTR, 0x70}, {SC_BDCHAR, 3}, {SC_BDATTR, 0x1f},
        {SC_ELINE, 11},  {SC_ECOLM, 42},  {I_NUMFLDS, 7},  {I_FLDNO, 6},    {SC_AFLDNO, -1},
        {SC_AGRPMDT, -1},
    };
    for (auto [code, expected] : cases)
        EXPECT_EQ(sm_inquire(code), expected) << code;
    // Zero means no border and no current field, and both are reported as -1, not as 0.
    screen.style = 0;
    screen.current_field = 0;
    EXPECT_EQ(sm_inquire(SC_BDCHAR), -1);
    EXPECT_EQ(sm_inquire(I_FLDNO), -1);
}

TEST_F(Params, RunningFunctionArgumentsNestAndUnwind)
{
    // Begin answers what was active before, and end takes that value to put it back. Calls must
    // therefore end in the reverse order of their beginning, as nested function calls do.
    SmActiveCall outer = sm_active_call_begin_field(4, 2, 0x10);
    EXPECT_EQ(sm_inquire(SC_AFLDNO), 4);
    EXPECT_EQ(sm_inquire(SC_AFLDOCC), 2);
    EXPECT_EQ(sm_inquire(SC_AFLDMDT), 0x10);
    EXPECT_EQ(sm_inquire(SC_AGRPMDT), -1);
    SmActiveCall inner = sm_active_call_begin_group(0x40);
    EXPECT_EQ(sm_inquire(SC_AGRPMDT), 0x40);
    // The group call hides the outer field call while it runs; the field's values come back once
    // it ends.
    EXPECT_EQ(sm_inquire(SC_AFLDNO), -1);
    sm_active_call_end(inner);
    EXPECT_EQ(sm_inquire(SC_AFLDNO), 4);
    sm_active_call_end(outer);
    EXPECT_EQ(sm_inquire(SC_AFLDNO), -1);
}

TEST_F(Params, YesAndNoLettersAreLiveAndNeverOverRead)
{
    EXPECT_STREQ(sm_pinquire(P_YES), "yY");
    auto text = exact("jJ");
    // For the yes and no letters the answer is the live buffer with the new value in it, not the
    // previous text.
    const char *live = sm_pset(P_YES, text.get());
    EXPECT_EQ(live, sm_pinquire(P_YES));
    EXPECT_STREQ(live, "jJ");

    auto one = exact("x"); // two bytes: copying a fixed three would read past it
    sm_pset(P_NO, one.get());
    // Compares all three bytes, so the N of the former "nN" must be gone and not merely hidden
    // behind a terminator.
    EXPECT_EQ(std::memcmp(sm_pinquire(P_NO), "x\0\0", 3), 0);
    auto longer = exact("abcdef");
    sm_pset(P_NO, longer.get());
    EXPECT_STREQ(sm_pinquire(P_NO), "ab"); // the value stays terminated
}

TEST_F(Params, LettersAndDecimalPointFollowTheMessageTexts)
{
    sm_yes_no_from_messages("oui", "");
    EXPECT_STREQ(sm_pinquire(P_YES), "oO");
    EXPECT_STREQ(sm_pinquire(P_NO), "nN"); // an empty text keeps the default letter
    sm_decimal_from_message(",");
    EXPECT_STREQ(sm_pinquire(P_DECIMAL), ",");
    sm_decimal_from_message(nullptr); // the C library's point, "." in the C locale
    EXPECT_STREQ(sm_pinquire(P_DECIMAL), ".");
}

TEST_F(Params, StatusLineTextIsCutAndPaddedToTheDisplayWidth)
{
    sm_display_set_size(24, 10);
    // Takes away a redraw request left from setup, so the one seen further down can only come from
    // setting the text.
    sm_statline_take_redraw();
    // The answer is the previous line, ten blanks at this width. The new text has 12 characters
    // and is cut to 10.
    EXPECT_STREQ(sm_pset(514, "hello world!"), "          ");
    EXPECT_STREQ(sm_pinquire(514), "hello worl");
    EXPECT_EQ(sm_statline_take_redraw(), 1);
    EXPECT_STREQ(sm_pset(514, "hi"), "hello worl");
    EXPECT_STREQ(sm_pinquire(514), "hi        ");
    // The text set is the one the display shows on the message line.
    EXPECT_EQ(sm_msgline_shown_text(), "hi");
    // The inquiry follows the message line in this direction too: text shown by other means is
    // what code 514 reads.
    sm_d_msg_line("a message", 7);
    EXPECT_STREQ(sm_pinquire(514), "a message ");
    sm_d_msg_line("", 7);
}

TEST_F(Params, StatusLineAttributesTakeAtMostTheText)
{
    // The buffer has three bytes while the attribute area is 1024, so copying the whole area would
    // read far past the end. The remainder must come out as zeros.
    auto text = exact("ab");
    const unsigned char *prior = reinterpret_cast<const unsigned char *>(sm_pset(515, text.get()));
    ASSERT_NE(prior, nullptr);
    unsigned int first;
    // The area is handed over as bytes, so memcpy reads an integer from it without relying on
    // alignment. The same is done below, which keeps the expected value right in either byte
    // order.
    std::memcpy(&first, prior, sizeof first);
    EXPECT_EQ(first, 7u); // the attributes before the change
    const unsigned char *now = reinterpret_cast<const unsigned char *>(sm_pinquire(515));
    EXPECT_EQ(now[0], 'a');
    EXPECT_EQ(now[1], 'b');
    for (int i = 2; i < 1024; i++)
        ASSERT_EQ(now[i], 0) << i;
    unsigned int shown_first;
    std::memcpy(&shown_first, now, sizeof shown_first);
    EXPECT_EQ(sm_msgline_shown_attr(0), static_cast<int>(shown_first)); // shown as set
}

TEST_F(Params, TerminalNameKeepsTwentyNineCharacters)
{
    std::string name(40, 't');
    sm_pset(P_TERM, name.c_str());
    EXPECT_EQ(std::string(sm_pinquire(P_TERM)), std::string(29, 't'));
    // The answer is the stored name, already cut to 29 characters, and not the 40 that were passed
    // in.
    EXPECT_EQ(std::string(sm_pset(P_TERM, "vt100")), std::string(29, 't'));
    EXPECT_STREQ(sm_pinquire(P_TERM), "vt100");
}

TEST_F(Params, VideoStringsKeepNativePointersAndCopyScriptTexts)
{
    static const char native[] = "\033[0m";
    EXPECT_EQ(sm_pset(5, native), nullptr);
    // Compares pointers, not texts: a native string is kept by address, so its owner must keep it
    // alive while it is set.
    EXPECT_EQ(sm_pinquire(5), native);

    auto script = exact("\033[1m");
    // The native pointer comes back unchanged because the runtime did not own it. The script text
    // is copied, as the reset on the next line requires.
    EXPECT_EQ(sm_pset_script(5, script.get()), native);
    script.reset(); // the script's string goes away; the stored value must not
    EXPECT_STREQ(sm_pinquire(5), "\033[1m");

    // Replacing the runtime's copy frees it and answers its text, not the freed pointer.
    EXPECT_STREQ(sm_pset_script(5, "\033[2m"), "\033[1m");
    EXPECT_STREQ(sm_pset(5, native), "\033[2m");
    EXPECT_EQ(sm_pinquire(5), native);
    // The count is one past the last video string code.
    EXPECT_EQ(sm_pinquire(SM_VIDEO_STRING_COUNT), nullptr);
}

TEST_F(Params, ScreenWordAndNameNeedACurrentScreen)
{
    static const char data[] = "native";
    // Null here means that there is no screen to store into. With a screen open the same call also
    // answers null, for lack of an earlier value, so the answer alone does not show whether the
    // text was stored.
    EXPECT_EQ(sm_pset(512, data), nullptr);
    EXPECT_EQ(sm_pset(513, "form"), nullptr);
    EXPECT_EQ(sm_pinquire(513), nullptr);

    open_screen();
    EXPECT_EQ(sm_pset(512, data), nullptr);
    EXPECT_EQ(sm_pinquire(512), data);
    auto script = exact("script");
    EXPECT_EQ(sm_pset_script(512, script.get()), data);
    script.reset();
    EXPECT_STREQ(sm_pinquire(512), "script");
    EXPECT_STREQ(sm_pset(512, nullptr), "script"); // frees the copy, answers its text
    EXPECT_EQ(sm_pinquire(512), nullptr);

    // A screen without a name answers an empty text, where the word at code 512 answers null.
    EXPECT_STREQ(sm_pset(513, "first"), "");
    EXPECT_STREQ(sm_pset(513, "second"), "first");
    EXPECT_STREQ(sm_pinquire(513), "second");
    EXPECT_STREQ(sm_pset(513, ""), "second");
    // An empty name is kept as no name at all: the old copy is dropped and the pointer cleared, so
    // TearDown has nothing left to free.
    EXPECT_EQ(screen.name, nullptr);
}

// Codes 768-827 reach the edits of the current screen itself (the code less 768 is the key).
TEST_F(Params, EditTextsOfTheCurrentScreen)
{
    EXPECT_EQ(sm_pset(768 + HELPSCR, "help"), nullptr) << "no current screen: nothing changes";
    open_screen();
    EXPECT_EQ(sm_pinquire(768 + HELPSCR), nullptr);
    EXPECT_EQ(sm_pset(768 + HELPSCR, "orders.hlp"), nullptr) << "the edit it replaces: none";
    EXPECT_STREQ(sm_pinquire(768 + HELPSCR), "orders.hlp");
    // Looks in the screen's own edit chain, to prove that the code writes the real edit and not a
    // separate store.
    EXPECT_STREQ(edit_text_raw(screen.head.ext, HELPSCR), "orders.hlp");
    EXPECT_STREQ(sm_pset(768 + HELPSCR, "other.hlp"), "orders.hlp");
    EXPECT_STREQ(sm_pset(768 + HELPSCR, nullptr), "other.hlp");
    EXPECT_EQ(sm_pinquire(768 + HELPSCR), nullptr) << "no text deletes the edit";
    // 828 is the first code past the range of edit codes.
    EXPECT_EQ(sm_pinquire(827 + 1), nullptr);
    // TearDown does not free the edit chain, so the test must.
    ext_free_chain(&screen.head.ext);
}

TEST_F(Params, ReadOnlyAndUnknownTextCodes)
{
    const auto *header = reinterpret_cast<const SmRuntimeHeader *>(sm_pinquire(16386));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(std::memcmp(header->tag, "KW", 2), 0);
    EXPECT_STREQ(sm_pinquire(P_VERNO), "4.6");
    EXPECT_STREQ(sm_pinquire(P_DICNAME), "ldb.lib");
    EXPECT_STREQ(sm_pset(P_DECIMAL, ","), ".");
    EXPECT_STREQ(sm_pinquire(P_DECIMAL), ",");

    // 768 is edit key 0, refused although it opens the range of edit codes. The checks after the
    // loops make sure that refused writes left the version and the header tag alone.
    for (int code : {16386, P_DICNAME, P_VERNO, 82, 259, 768, 16385, -1})
        EXPECT_EQ(sm_pset(code, "x"), nullptr) << code;
    for (int code : {82, 259, 511, 516, 768, 16385, -1})
        EXPECT_EQ(sm_pinquire(code), nullptr) << code;
    EXPECT_STREQ(sm_pinquire(P_VERNO), "4.6");
    EXPECT_EQ(std::memcmp(header->tag, "KW", 2), 0);
}

TEST_F(Params, MouseInquiries)
{
    EXPECT_EQ(sm_ms_inquire(MOUSE_FIELD), -1);
    EXPECT_EQ(sm_ms_inquire(MOUSE_FORM_LINE), -1);
    EXPECT_STREQ(sm_mus_form(), "");

    open_screen();
    // Allocated with sm_strdup() because TearDown hands the name to sm_ffree(); a literal would
    // break there.
    screen.name = sm_strdup("orders");
    sm_mouse.line = 5;
    sm_mouse.col = 17;
    // Array positions become bit positions: modifiers 0 and 2 give 1 + 4 = 0x5, and buttons 1 and
    // 8 give 0x2 + 0x100 = 0x102.
    sm_mouse.modifiers[0] = sm_mouse.modifiers[2] = 1;
    sm_mouse.buttons[1] = sm_mouse.buttons[8] = 1;
    sm_mouse.field = 3;
    sm_mouse.screen = &screen;
    sm_mouse.form_line = 4;
    sm_mouse.form_col = 7;
    sm_mouse.time = 12.5;
    const std::pair<int, int> cases[] = {
        {MOUSE_LINE, 5},      {MOUSE_COLM, 17},    {MOUSE_SHIFT, 0x5},     {MOUSE_BUTTONS, 0x102},
        {MOUSE_FIELD, 3},     {MOUSE_FORM_LINE, 4}, {MOUSE_FORM_COLM, 7}, {MOUSE_FIELD_POS, -1},
        {100, -1},            {109, -1},
    };
    for (auto [code, expected] : cases)
        EXPECT_EQ(sm_ms_inquire(code), expected) << code;
    EXPECT_STREQ(sm_mus_form(), "orders");
    EXPECT_EQ(sm_mus_time(), 12.5);
}

TEST_F(Params, GroupsAndFieldNamesOfTheCurrentScreen)
{
    EXPECT_STREQ(sm_name(1), "");
    EXPECT_EQ(sm_gp_inquire("g", GP_FLAGS), -1);
    SmScreen *real = screen_new("named", 10, 40);
    ASSERT_EQ(screen_elements_reserve(real, 3), 0);
    // The field starts at element 1 and has two occurrences, so elements 1 and 2 both answer
    // "amount". The next one is therefore created as element 3, and without a name.
    SmWidget *field = widget_new(real, 1, 2, 0, 0, 1, 0, 5, 0);
    ASSERT_EQ(edit_set_str(field, 1, "amount"), 0);
    ASSERT_NE(widget_new(real, 3, 1, 4, 0, 1, 0, 5, 0), nullptr);
    SmGroup *group = group_new(real, GP_SINGLE_BIT);
    ASSERT_EQ(edit_set_str(group, 1, "g"), 0);
    group->total_occurrences = 4;
    SmScreen *previous = screen_set_current(real);
    EXPECT_STREQ(sm_name(1), "amount");
    EXPECT_STREQ(sm_name(2), "amount");
    EXPECT_STREQ(sm_name(3), "");
    EXPECT_STREQ(sm_name(99), "");
    EXPECT_EQ(sm_gp_inquire("g", GP_FLAGS), GP_SINGLE_BIT);
    EXPECT_EQ(sm_gp_inquire("g", GP_NOCCS), 4);
    EXPECT_EQ(sm_gp_inquire("g", 16386), -1);
    // A field's name is not accepted where a group is asked for, even though it exists on the
    // screen.
    EXPECT_EQ(sm_gp_inquire("amount", GP_FLAGS), -1);
    // The former screen goes back before this one is freed, so that the current screen does not
    // point at released memory.
    screen_set_current(previous);
    screen_free(real);
}

} // namespace
