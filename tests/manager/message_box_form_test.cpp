// The message box on a character display: the system library's form qmmsgbox, laid out for the
// text and the buttons, run with the field input loop; the answer comes from the button chosen
// or a cancel key, and the key options are as before once the box is closed.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>

#include "display_support.h"
#include "foundation/messages/msg_state.h"
#include "manager/messages/sm_msgline.h"
#include "manager/term/sm_keys.h"
#include "screen/screenfile/screen_source.h"
#include "vnt/sm_errout.h"
#include "vnt/sm_field.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_msgbox.h"

namespace {

using namespace display_test;

std::deque<int> keys;
std::function<void()> on_first_wait;

int scripted_device(int wait)
{
    if (wait == 0)
        return 0;
    if (on_first_wait) {
        auto call = std::move(on_first_wait);
        on_first_wait = nullptr;
        call();
    }
    if (keys.empty())
        return 0; // the input has ended: the reader answers ABORT
    int key = keys.front();
    keys.pop_front();
    return key;
}

std::string printed;
int capture_print(const char *text, int end_of_line)
{
    printed += text;
    if (end_of_line)
        printed += '\n';
    return 0;
}

const int kBoxKeys[] = {NL, XMIT, EXIT, MOUS, LARR, RARR, UARR, DARR, TAB, BACK, CLWIN};

class CharacterMessageBox : public DisplayFixture {
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        sm_display_set_size(24, 80);
        sm_display_image_reset();
        sm_display_set_active(1);
        const std::string messages = std::string(VNT_TEST_BINARY_DIR) + "/data/msg/vntmsg.bin";
        ASSERT_EQ(sm_msgread("SM", 8, MSG_FILENAME, messages.c_str()), 0) << messages;
        const std::string library = std::string(VNT_TEST_BINARY_DIR) + "/data/system/vntrun4.lib";
        library_number = sm_l_open_syslib(library.c_str());
        ASSERT_GT(library_number, 0) << library;
        keys.clear();
        printed.clear();
        on_first_wait = nullptr;
        sm_key_reset();
        sm_key_device(scripted_device);
        previous_print = sm_err_print_hook(capture_print);
    }
    void TearDown() override
    {
        sm_err_print_hook(previous_print);
        sm_key_device(nullptr);
        sm_key_reset();
        on_first_wait = nullptr;
        if (library_number > 0)
            sm_l_close(library_number);
        sm_msg_del(8);
        msg_set_no_interaction(0);
        msg_set_in_error(0);
        sm_display_set_active(0);
        DisplayFixture::TearDown();
    }
    int library_number = 0;
    SmErrPrintHook previous_print = nullptr;
};

TEST_F(CharacterMessageBox, ShowsTheTextWrappedAndTheButtonsCentred)
{
    std::string text;
    while (text.size() < 200)
        text += "The scanned page could not be filed. ";
    text.resize(200);
    std::string shown;
    on_first_wait = [&] {
        sm_flush();
        expect_golden("message_box_yesnocancel");
        shown = sm_cur_screen && sm_cur_screen->name ? sm_cur_screen->name : "";
    };
    keys = {XMIT}; // on the default button
    EXPECT_EQ(sm_message_box(text.c_str(), "Filing", SM_MB_YESNOCANCEL | SM_MB_ICONWARNING | SM_MB_DEFBUTTON2,
                             nullptr),
              SM_IDNO);
    EXPECT_EQ(shown, "qmmsgbox");
    EXPECT_EQ(sm_cur_screen, nullptr); // closed again
    EXPECT_TRUE(printed.empty());
}

TEST_F(CharacterMessageBox, ButtonsAndCancelKeysAnswerPerSet)
{
    struct Case {
        int style;
        std::deque<int> keys;
        int answer;
    };
    const Case cases[] = {
        {SM_MB_YESNOCANCEL | SM_MB_DEFBUTTON3, {XMIT}, SM_IDCANCEL},
        {SM_MB_YESNOCANCEL | SM_MB_DEFBUTTON4, {XMIT}, SM_IDYES}, // no fourth button: the first
        {SM_MB_YESNOCANCEL, {TAB, XMIT}, SM_IDNO},
        {SM_MB_OKHELP | SM_MB_DEFBUTTON2, {XMIT}, SM_IDOK}, // Help is never the default
        {SM_MB_YESNO, {EXIT}, SM_IDNO},
        {SM_MB_YESNO, {CLWIN}, SM_IDNO},
        {SM_MB_OKCANCEL, {EXIT}, SM_IDCANCEL},
        {SM_MB_OK, {SM_KEY_CLOSE_PENDING}, SM_IDOK},
        {SM_MB_ABORTRETRYIGNORE, {EXIT, RARR, XMIT}, SM_IDRETRY}, // EXIT only rings
        {15, {XMIT}, SM_IDOK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        int routing[std::size(kBoxKeys)];
        int remap[std::size(kBoxKeys)];
        for (std::size_t i = 0; i < std::size(kBoxKeys); i++) {
            sm_keyoption(kBoxKeys[i], 0, 3);
            routing[i] = sm_keyoption(kBoxKeys[i], 0, -1);
            remap[i] = sm_keyoption(kBoxKeys[i], 2, 0);
            sm_keyoption(kBoxKeys[i], 2, remap[i]);
        }
        keys = c.keys;
        EXPECT_EQ(sm_message_box("Go on?", "", c.style, nullptr), c.answer);
        EXPECT_EQ(sm_cur_screen, nullptr);
        for (std::size_t i = 0; i < std::size(kBoxKeys); i++) {
            EXPECT_EQ(sm_keyoption(kBoxKeys[i], 0, -1), routing[i]) << kBoxKeys[i];
            int now = sm_keyoption(kBoxKeys[i], 2, 0);
            sm_keyoption(kBoxKeys[i], 2, now);
            EXPECT_EQ(now, remap[i]) << kBoxKeys[i];
        }
    }
}

TEST_F(CharacterMessageBox, TypingAButtonsMnemonicPressesIt)
{
    struct Case {
        int style;
        std::deque<int> keys;
        int answer;
    };
    const Case cases[] = {
        {SM_MB_YESNOCANCEL, {'n'}, SM_IDNO},
        {SM_MB_YESNOCANCEL, {'C'}, SM_IDCANCEL},
        {SM_MB_YESNOCANCEL, {'x', 'y'}, SM_IDYES}, // no button's letter: nothing happens
        {SM_MB_YESALLNOALLCANCEL, {'l'}, SM_IDNOALL},
        {SM_MB_OKALL, {'a'}, SM_IDOKALL},
        {SM_MB_ABORTRETRYIGNORE, {'i'}, SM_IDIGNORE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        keys = c.keys;
        EXPECT_EQ(sm_message_box("Go on?", "", c.style, nullptr), c.answer);
        EXPECT_EQ(sm_cur_screen, nullptr);
    }
}

TEST_F(CharacterMessageBox, ALongTitleWidensTheBoxAndMoreSoWithACloseBox)
{
    // The system library's form, and the same form with a system menu (and so a close box),
    // found first as a memory-resident form.
    std::ifstream source(std::string(VNT_SOURCE_DIR) + "/data/system/qmmsgbox.txt");
    std::stringstream text;
    text << source.rdbuf();
    const std::string title(60, 't');
    struct Case {
        const char *what;
        bool close_box;
        int width;
    };
    const Case cases[] = {
        {"a border", false, 64}, // " title " and the border's two columns
        {"a border and a close box", true, 67},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.close_box) {
            SmScreen *form = nullptr;
            std::string error;
            ASSERT_EQ(screen_source_build(text.str(), &form, &error), 0) << error;
            form->style |= 0x10; // the system menu
            register_screen("qmmsgbox", form);
        }
        int width = 0;
        on_first_wait = [&] { width = sm_cur_screen ? sm_cur_screen->cols : -1; };
        keys = {XMIT};
        EXPECT_EQ(sm_message_box("Go on?", title.c_str(), SM_MB_OK, nullptr), SM_IDOK);
        EXPECT_EQ(width, c.width);
    }
}

// The title stands in the top border between single blanks: the icon's caption and the title,
// and a title of blanks (the transaction manager's question) adds nothing.
TEST_F(CharacterMessageBox, TheTitleIsTheCaptionAndTheTitleBetweenSingleBlanks)
{
    const struct {
        const char *title;
        const char *shown;
    } cases[] = {{" ", " Question "}, {"", " Question "}, {"Save", " Question Save "}, {"  Save  ", " Question Save "}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.title + "\"");
        std::string top;
        on_first_wait = [&] {
            sm_flush();
            for (int line = 0; line < 24 && top.empty(); line++)
                if (sm_display_shown_text(line).find("Question") != std::string::npos)
                    top = sm_display_shown_text(line);
        };
        keys = {XMIT};
        EXPECT_EQ(sm_message_box("Discard all changes?", c.title, SM_MB_OKCANCEL | SM_MB_ICONQUESTION, nullptr), SM_IDOK);
        const size_t at = top.find(c.shown);
        ASSERT_NE(at, std::string::npos) << top;
        const size_t after = at + std::strlen(c.shown);
        ASSERT_LT(after, top.size()) << top;
        EXPECT_NE(top[after], ' ') << top;
        EXPECT_NE(top[at - 1], ' ') << top;
    }
}

TEST_F(CharacterMessageBox, WithoutInteractionTheDefaultAnswersAtOnce)
{
    msg_set_no_interaction(1);
    on_first_wait = [] { ADD_FAILURE() << "the box waited for a key"; };
    EXPECT_EQ(sm_message_box("Go on?", "", SM_MB_YESNO | SM_MB_DEFBUTTON2, nullptr), SM_IDNO);
    EXPECT_EQ(sm_cur_screen, nullptr);
    EXPECT_TRUE(printed.empty());
}

TEST_F(CharacterMessageBox, ErrorMessagesWaitWhileTheBoxIsUp)
{
    int in_error = -1;
    on_first_wait = [&] { in_error = msg_in_error(); };
    keys = {XMIT};
    EXPECT_EQ(sm_message_box("Go on?", "", SM_MB_OK, nullptr), SM_IDOK);
    EXPECT_NE(in_error, 0);
    EXPECT_EQ(msg_in_error(), 0);
}

TEST_F(CharacterMessageBox, OnlyWithoutADisplayTheTextGoesToTheErrorOutput)
{
    sm_display_set_active(0);
    on_first_wait = [] { ADD_FAILURE() << "the box waited for a key"; };
    EXPECT_EQ(sm_message_box("Go on?", "Filing", SM_MB_YESNO, nullptr), SM_IDYES);
    EXPECT_EQ(printed, "Filing\nGo on?\n\n        ->Yes\n\n");
}

} // namespace

namespace {

// The line question and the message window use the same system library and display.
class LineQuestionDialogs : public CharacterMessageBox {};

TEST_F(LineQuestionDialogs, KeysAnswerYesOrNo)
{
    struct Case {
        std::deque<int> keys;
        int answer;
    };
    const Case cases[] = {
        {{'y'}, 121}, {{'Y'}, 121}, {{'n'}, 110},        {{'N'}, 110},         {{XMIT}, 121},
        {{EXIT}, 110}, {{CLWIN}, 110}, {{SM_KEY_CLOSE_PENDING}, 110}, {{'x', TAB, 'n'}, 110},
        {{}, 121}, // the input has ended: ABORT
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<int>(c.keys.begin(), c.keys.end())));
        keys = c.keys;
        std::string shown;
        int state = -1;
        on_first_wait = [&] {
            shown = sm_msgline_shown_text();
            state = msg_in_error();
        };
        EXPECT_EQ(sm_query_msg("Delete the page?"), c.answer);
        EXPECT_EQ(shown, "Delete the page?");
        EXPECT_EQ(state, 2); // the question is up: no message may open over it
        EXPECT_EQ(msg_in_error(), 0);
        EXPECT_EQ(sm_msgline_shown_text(), "");
        EXPECT_EQ(sm_cur_screen, nullptr);
    }
}

// A question asked on the line records where it was asked (the line and the column after the
// text); the next message display forgets it again.
TEST_F(LineQuestionDialogs, TheLineQuestionRecordsWhereItWasAsked)
{
    keys = {'y'};
    EXPECT_EQ(sm_query_msg("Delete the page?"), 121);
    int line = -1, column = -1;
    sm_query_pos_get(&line, &column);
    EXPECT_EQ(line, sm_status_line_row());
    EXPECT_EQ(column, static_cast<int>(std::strlen("Delete the page?")));
    keys = {' '};
    sm_emsg("Deleted.");
    sm_query_pos_get(&line, &column);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(column, 0);
}

// A message window put at the bottom of the display keeps clear of a question asked on the line:
// beside it on the right, or at the top when there is no room beside it.
TEST_F(LineQuestionDialogs, AMessageWindowAtTheBottomKeepsClearOfTheQuestion)
{
    const std::string wide(42, 'w');
    struct Case {
        const char *text;
        int question_line, question_column;
        int row, column;
    } cases[] = {
        {"Filed.", 0, 0, 18, 0},      // nothing recorded: the bottom, as far down as it fits
        {"Filed.", 23, 75, 18, 0},    // the question lies beyond the window: nothing in the way
        {"Filed.", 23, 5, 18, 40},    // beside the question, as far right as the form opens
        {wide.c_str(), 23, 40, 0, 0}, // no room beside it: at the top
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.question_column);
        sm_query_pos_set(c.question_line, c.question_column);
        ASSERT_EQ(sm_mwindow(c.text, 24, 0), 0);
        ASSERT_NE(sm_cur_screen, nullptr);
        EXPECT_EQ(sm_cur_screen->display_row_offset + sm_cur_screen->view_first_row, c.row);
        EXPECT_EQ(sm_cur_screen->display_col_offset + sm_cur_screen->view_first_col, c.column);
        sm_close_screen();
    }
    sm_query_pos_set(0, 0);
}

// While a message window waits, its keys go through the field input loop: the OK button's
// mnemonic presses it, and Enter on it does.
TEST_F(LineQuestionDialogs, AMessageWindowIsAcknowledgedThroughItsButton)
{
    for (const std::deque<int> &pressed : {std::deque<int>{'o'}, std::deque<int>{NL}, std::deque<int>{'O'}}) {
        SCOPED_TRACE(pressed.front());
        std::string window;
        on_first_wait = [&] { window = sm_cur_screen && sm_cur_screen->name ? sm_cur_screen->name : ""; };
        keys = pressed;
        sm_emsg("%WThe page was filed.");
        EXPECT_EQ(window, "qmmessage");
        EXPECT_TRUE(keys.empty()) << "acknowledged by the first key";
        EXPECT_EQ(sm_cur_screen, nullptr);
    }
}

TEST_F(LineQuestionDialogs, QuietStartUpPrintsTheQuestionAndAnswersYes)
{
    sm_startup_quiet_set(1);
    on_first_wait = [] { ADD_FAILURE() << "the question waited for a key"; };
    EXPECT_EQ(sm_query_msg("Create the database?"), 121);
    EXPECT_EQ(printed, "\nCreate the database?\n\n        -> YES\n");
    sm_d_msg_line("not shown", 7); // nothing is shown in that mode either
    EXPECT_EQ(sm_msgline_current(nullptr), nullptr);
    sm_startup_quiet_set(0);
}

TEST_F(LineQuestionDialogs, AWindowEscapeAsksInTheMessageWindow)
{
    std::string window;
    on_first_wait = [&] { window = sm_cur_screen && sm_cur_screen->name ? sm_cur_screen->name : ""; };
    keys = {'n'};
    EXPECT_EQ(sm_query_msg("%WDelete the page?"), 110);
    EXPECT_EQ(window, "qmmessage");
    EXPECT_EQ(sm_cur_screen, nullptr);
}

TEST_F(LineQuestionDialogs, TheMessageWindowsButtonsAnswerThroughTheFieldInput)
{
    struct Case {
        std::deque<int> keys;
        int answer;
    };
    const Case cases[] = {
        {{'y'}, 121},      // the mnemonic of Yes
        {{'n'}, 110},      // of No
        {{TAB, NL}, 110},  // No pressed
        {{TAB, XMIT}, 110},
        {{NL}, 121},       // the cursor starts on Yes
        {{EXIT}, 110},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<int>(c.keys.begin(), c.keys.end())));
        keys = c.keys;
        EXPECT_EQ(sm_query_msg("%WDelete the page?"), c.answer);
        EXPECT_EQ(sm_cur_screen, nullptr);
    }
}

TEST_F(LineQuestionDialogs, TheBoxAndTheMessageWindowScrollThroughLinesTheDisplayHasNoRoomFor)
{
    std::string text;
    for (int i = 1; i <= 40; i++)
        text += "line " + std::to_string(i) + "%N";
    text += "the last line";
    struct Case {
        const char *what;
        std::function<void()> show;
    };
    const Case cases[] = {
        {"the message box", [&] { EXPECT_EQ(sm_message_box(text.c_str(), "", SM_MB_OK, nullptr), SM_IDOK); }},
        {"the message window", [&] { sm_emsg(("%W" + text).c_str()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int rows_shown = 0;
        std::string last;
        on_first_wait = [&] {
            rows_shown = sm_cur_screen ? sm_cur_screen->elements[0]->widget->element_count : -1;
            if (const char *line = sm_i_fptr("message", 41))
                last = line;
        };
        keys = {XMIT};
        c.show();
        EXPECT_EQ(rows_shown, 19); // 24 rows less the frame, the gap and the buttons
        EXPECT_EQ(last, "the last line");
        EXPECT_EQ(sm_cur_screen, nullptr);
    }
}

TEST_F(LineQuestionDialogs, AMessageTooLongForTheLineWaitsInTheMessageWindow)
{
    std::string text;
    while (text.size() < 150)
        text += "The page could not be filed. ";
    std::string window;
    std::string first_line;
    on_first_wait = [&] {
        window = sm_cur_screen && sm_cur_screen->name ? sm_cur_screen->name : "";
        if (const char *line = sm_i_fptr("message", 1))
            first_line = line;
    };
    keys = {XMIT};
    sm_emsg(text.c_str());
    EXPECT_EQ(window, "qmmessage");
    EXPECT_EQ(first_line.rfind("The page could not be filed.", 0), 0u) << first_line;
    EXPECT_EQ(sm_cur_screen, nullptr);
}

} // namespace
