// The message box: the presentation layer's dialog with the buttons of the style, the answer
// taken from the key the layer sends back; without a presentation layer, the text on the error
// output and the default button.
#include <gtest/gtest.h>

#include "manager/display/sm_display.h"

#include <deque>
#include <string>
#include <vector>

#include "manager/term/sm_keys.h"
#include "foundation/hooks/pi_hooks.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_errout.h"
#include "vnt/sm_msgbox.h"

namespace {

std::deque<int> keys;
std::vector<int> requests;
PiMessageBoxRecord shown{};
std::string shown_text;
std::vector<std::string> shown_labels;
std::string printed;

// Keys arrive only for a caller that waits; a look without waiting finds none.
int scripted_device(int wait)
{
    if (wait == 0 || keys.empty())
        return 0;
    int key = keys.front();
    keys.pop_front();
    return key;
}

int recording_control(int request, long, void *data)
{
    requests.push_back(request);
    if (request == 1536) {
        shown = *static_cast<PiMessageBoxRecord *>(data);
        shown_text = shown.text;
        shown_labels.clear();
        for (const PiMessageBoxButton &button : shown.buttons)
            if (button.in_use)
                shown_labels.push_back(button.label);
    }
    return 0;
}

int capture_print(const char *text, int end_of_line)
{
    printed += text;
    if (end_of_line)
        printed += '\n';
    return 0;
}

class MessageBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        keys.clear();
        requests.clear();
        printed.clear();
        sm_key_reset();
        sm_key_device(scripted_device);
        previous_print = sm_err_print_hook(capture_print);
    }
    void TearDown() override
    {
        pi_set_control_hook(nullptr);
        sm_key_device(nullptr);
        sm_err_print_hook(previous_print);
    }
    SmErrPrintHook previous_print = nullptr;
};

TEST_F(MessageBox, ThePresentationLayerShowsTheButtonsAndTheKeyChoosesOne)
{
    pi_set_control_hook(recording_control);
    struct Case {
        int style;
        std::vector<int> keys;
        int answer;
        int default_button;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {SM_MB_YESNOCANCEL | SM_MB_DEFBUTTON3, {'7'}, SM_IDNO, 2, {"Yes", "No", "Cancel"}},
        {SM_MB_YESNOCANCEL | SM_MB_DEFBUTTON4, {'x', '6'}, SM_IDYES, 0, {"Yes", "No", "Cancel"}},
        {SM_MB_OKHELP | SM_MB_DEFBUTTON2, {EXIT}, SM_IDOK, 0, {"Ok", "Help"}},
        {SM_MB_YESNO, {CLWIN}, SM_IDNO, 0, {"Yes", "No"}},
        {SM_MB_ABORTRETRYIGNORE, {EXIT, '4'}, SM_IDRETRY, 0, {"Abort", "Retry", "Ignore"}},
        {SM_MB_ABORTRETRYIGNORE | SM_MB_DEFBUTTON2, {}, SM_IDRETRY, 1, {"Abort", "Retry", "Ignore"}},
        {15 | SM_MB_ICONWARNING, {'1'}, SM_IDOK, 0, {"Ok"}},
        // Codes of buttons not shown choose nothing.
        {SM_MB_OK, {'7', '2', ';', '1'}, SM_IDOK, 0, {"Ok"}},
        {SM_MB_YESNO, {'1', '2', '7'}, SM_IDNO, 0, {"Yes", "No"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        requests.clear();
        keys.assign(c.keys.begin(), c.keys.end());
        EXPECT_EQ(sm_message_box("first%Nsecond", "Title", c.style, "help"), c.answer);
        EXPECT_EQ(requests.back(), 1537); // the box is closed again
        EXPECT_EQ(shown.kind, 1);
        EXPECT_STREQ(shown.title, "Title");
        EXPECT_EQ(shown_text, "first\nsecond");
        EXPECT_EQ(shown.default_button, c.default_button);
        EXPECT_EQ(shown.icon, c.style & SM_MB_ICONMASK);
        EXPECT_EQ(shown_labels, c.labels);
    }
}

// A busy cursor on when the box opens is turned back on before the box is closed.
TEST_F(MessageBox, ABusyCursorComesBackBeforeTheBoxCloses)
{
    pi_set_control_hook(recording_control);
    const int before = sm_delay_cursor(1);
    requests.clear();
    keys.assign({'1'});
    EXPECT_EQ(sm_message_box("text", "Title", SM_MB_OK, nullptr), SM_IDOK);
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[requests.size() - 1], 1537);
    EXPECT_EQ(requests[requests.size() - 2], 4352);
    sm_delay_cursor(before);
    requests.clear();
    keys.assign({'1'});
    EXPECT_EQ(sm_message_box("text", "Title", SM_MB_OK, nullptr), SM_IDOK);
    ASSERT_GE(requests.size(), 2u);
    EXPECT_NE(requests[requests.size() - 2], 4352); // not busy: nothing to turn back on
}

TEST_F(MessageBox, WithoutAPresentationLayerTheTextIsPrintedAndTheDefaultAnswers)
{
    EXPECT_EQ(sm_err_print_hook_set(capture_print), capture_print); // one hook, two names
    EXPECT_EQ(sm_message_box("Something happened", "Source control", SM_MB_OK, nullptr), SM_IDOK);
    EXPECT_EQ(printed, "Source control\nSomething happened\n");
    printed.clear();
    EXPECT_EQ(sm_message_box("Go on?", nullptr, SM_MB_YESNO | SM_MB_DEFBUTTON2, nullptr), SM_IDNO);
    EXPECT_EQ(printed, "Go on?\n\n        ->No\n\n");
}

} // namespace
