// Help through stand-ins for WinHelpA and the shell: the command and data each help text
// gives, no help file, the HTML help of an installation without its documentation, and F1 in
// menus and dialogs.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mswin/core/driver/wc_globals.h"
#include "mswin/win32/wc_win32.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"

namespace {

struct Call {
    std::string file;
    UINT command;
    ULONG_PTR data;
    std::string keyword;
};
std::vector<Call> calls;
BOOL help_answer = TRUE;
BOOL record_help(HWND, const char *file, UINT command, ULONG_PTR data)
{
    // With HELP_PARTIALKEY the data is the address of the keyword, so its text is copied here,
    // while the caller still holds it. With the other commands the data is a number and must not
    // be read as a pointer.
    calls.push_back({file, command, data, command == HELP_PARTIALKEY ? reinterpret_cast<const char *>(data) : ""});
    return help_answer;
}

std::vector<std::string> opened;
void record_open(HWND, const char *file) { opened.push_back(file); }

std::vector<std::string> messages;
int record_message(const char *text, int)
{
    // A std::string cannot be made from a null pointer, so a null text is recorded as an empty
    // one.
    messages.push_back(text ? text : "");
    return 1;
}

class HelpCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        wc_globals_reset();
        calls.clear();
        opened.clear();
        messages.clear();
        help_answer = TRUE;
        wc_help_set_calls(record_help, record_open);
        previous = sm_set_msg_hook(record_message);
    }
    void TearDown() override
    {
        wc_help_set_calls(nullptr, nullptr);
        sm_set_msg_hook(previous);
        wc_globals_reset();
    }
    SmMsgErrorHook previous = nullptr;
};

TEST_F(HelpCalls, WinHelpCommands)
{
    // This has to run before the path is set: -1 with no recorded call shows that the request
    // stops before WinHelp is reached.
    EXPECT_EQ(sm_mw_winhelp_hook("word"), -1) << "no help file";
    EXPECT_TRUE(calls.empty());
    wc_globals()->help_file_path = sm_strdup("C:\\app\\app.hlp");
    // Null asks for the index, blanks for the contents, a text of digits alone for that topic
    // number, and other text is looked up as a keyword.
    struct Case {
        const char *text;
        UINT command;
        ULONG_PTR data;
        const char *keyword;
    } cases[] = {
        {nullptr, HELP_INDEX, 0, ""},
        {"  ", HELP_CONTENTS, 0, ""},
        {"1234", HELP_CONTEXT, 1234, ""},
        {"word", HELP_PARTIALKEY, 0, "word"},
        {"12abc", HELP_PARTIALKEY, 0, "12abc"}, // a keyword, not topic 12
    };
    for (const Case &c : cases) {
        calls.clear();
        EXPECT_EQ(sm_mw_winhelp_hook(c.text), 0);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].file, "C:\\app\\app.hlp");
        EXPECT_EQ(calls[0].command, c.command) << (c.text ? c.text : "(null)");
        // A keyword's data is an address with no fixed value, so only the text copied from it is
        // compared.
        if (c.command != HELP_PARTIALKEY) {
            EXPECT_EQ(calls[0].data, c.data);
        }
        EXPECT_EQ(calls[0].keyword, c.keyword);
    }
    // The same text answered 0 in the loop above, so the -1 comes from WinHelp's own answer.
    help_answer = FALSE;
    EXPECT_EQ(sm_mw_winhelp_hook("word"), -1) << "WinHelp failing";
}

// Field 3 has the text "77", which is all digits and so ends as HELP_CONTEXT; other fields have no
// help of their own.
const char *field_help(void *, int field) { return field == 3 ? "77" : nullptr; }

TEST_F(HelpCalls, HelpOnAFormOrFieldTakesTheFieldsTextFirst)
{
    wc_globals()->help_file_path = sm_strdup("app.hlp");
    WcHelpRecords records{nullptr, field_help};
    wc_help_set_records(&records);
    // field_help ignores the form pointer, so the address of a plain int is enough to stand for a
    // form.
    int form = 0;
    struct Case {
        void *form;
        int field;
        const char *text;
        size_t calls;
        UINT command;
    } cases[] = {
        {&form, 3, nullptr, 1, HELP_CONTEXT}, // the field's help
        {&form, 4, nullptr, 1, HELP_INDEX},   // none: the index
        {&form, 0, "word", 1, HELP_PARTIALKEY},
        {nullptr, 3, nullptr, 0, 0},          // neither a form nor a text
    };
    for (const Case &c : cases) {
        calls.clear();
        EXPECT_EQ(wc_help_request(c.form, c.field, c.text), 0);
        // The answer is 0 even when nothing is opened, so the number of calls tells the cases
        // apart. The assertion also keeps calls[0] from being read in an empty vector.
        ASSERT_EQ(calls.size(), c.calls) << c.field;
        if (c.calls) {
            EXPECT_EQ(calls[0].command, c.command) << c.field;
        }
    }
    // The records are a local of this test, so they are withdrawn before it returns.
    wc_help_set_records(nullptr);
}

TEST_F(HelpCalls, HtmlHelpWithoutDocumentation)
{
    PiHelpRequest request{"dir", "book", "topic"};
    EXPECT_EQ(mw_html_help(&request), 0);
    // Missing documentation is reported by a message, while the answer stays 0.
    EXPECT_EQ(messages, std::vector<std::string>{"Help files not installed."});
    EXPECT_TRUE(opened.empty());

    messages.clear();
    // This topic is taken silently: under the same conditions that gave a message above, it gives
    // none and opens nothing.
    PiHelpRequest quit{nullptr, nullptr, "SM_RESERVED_QUIT_TAG"};
    EXPECT_EQ(mw_html_help(&quit), 0);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(opened.empty());
}

} // namespace

namespace {

class MenuHelpKeys : public HelpCalls {
protected:
    void SetUp() override
    {
        HelpCalls::SetUp();
        frame = CreateWindowExA(0, "STATIC", "frame", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        wc_globals()->frame_window = reinterpret_cast<uintptr_t>(frame);
        GetKeyboardState(saved);
    }
    void TearDown() override
    {
        SetKeyboardState(saved);
        DestroyWindow(frame);
        HelpCalls::TearDown();
    }
    void keys(bool shift, bool ctrl)
    {
        // Starts from the saved state so that keys other than Shift and Ctrl stay as they were.
        // The high bit, 0x80, marks a key as held down.
        BYTE state[256];
        std::memcpy(state, saved, sizeof state);
        state[VK_SHIFT] = shift ? 0x80 : 0;
        state[VK_CONTROL] = ctrl ? 0x80 : 0;
        SetKeyboardState(state);
    }
    // Menu-help requests posted to the frame since the last look.
    int posted()
    {
        int count = 0;
        MSG m;
        // The equal lower and upper limits leave other messages in the queue, and PM_REMOVE makes
        // the next call count from zero.
        while (PeekMessageA(&m, frame, WC_MSG_MENU_HELP, WC_MSG_MENU_HELP, PM_REMOVE)) {
            EXPECT_EQ(m.wParam, 2u);
            count++;
        }
        return count;
    }
    HWND frame = nullptr;
    BYTE saved[256] = {};
};

TEST_F(MenuHelpKeys, F1InMenusAndDialogs)
{
    MSG f1{frame, WM_KEYDOWN, VK_F1, 0, 0, {0, 0}};
    MSG other{frame, WM_KEYDOWN, VK_F2, 0, 0, {0, 0}};
    keys(true, false);
    // Without a help file the key is not swallowed, yet the request is still posted. Reading it
    // here also empties the queue for the cases below.
    EXPECT_EQ(mw_msgfilter_help(&f1, MSGF_MENU), 0) << "no help file: nothing swallowed";
    EXPECT_EQ(posted(), 1);

    wc_globals()->help_file_path = sm_strdup("C:\\app\\app.hlp");
    // In a menu F1 posts a request whatever the modifiers, but is swallowed (answer 1) only with
    // Shift and without Ctrl. WC_MSGF_HELP_KEYS swallows Shift+F1 and posts nothing.
    struct Case {
        int code;
        bool shift, ctrl;
        const MSG *message;
        int answer, posts;
    } cases[] = {
        {MSGF_MENU, true, false, &f1, 1, 1},
        {MSGF_MENU, false, false, &f1, 0, 1},
        {MSGF_MENU, true, true, &f1, 0, 1},
        {WC_MSGF_HELP_KEYS, true, false, &f1, 1, 0},
        {MSGF_DIALOGBOX, true, false, &f1, 0, 0}, // not a code looked at
        {MSGF_MENU, true, false, &other, 0, 0},
    };
    for (const Case &c : cases) {
        keys(c.shift, c.ctrl);
        EXPECT_EQ(mw_msgfilter_help(c.message, c.code), c.answer) << c.code << c.shift << c.ctrl;
        EXPECT_EQ(posted(), c.posts) << c.code;
    }
}

} // namespace
