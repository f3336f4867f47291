// Message boxes, the output window and the file boxes on Windows. Modal dialogs are answered
// from inside: a thread timer of the test finds the dialog (class "#32770") and presses its
// button or sends it Escape, since the dialog runs its own loop. Start-up runs hidden.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/options/manager_flags.h"
#include "mswin/core/frame/wc_filebox_rules.h"
#include "mswin/core/frame/wc_msgbox_rules.h"
#include "mswin/core/driver/wc_setup.h"
#include "mswin/win32/wc_dialogs_win32.h"
#include "mswin/win32/wc_install.h"
#include "mswin/win32/wc_win32.h"
#include "present/input/pi_inq.h"
#include "tests/foundation/test_support.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_filebox.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"

namespace {

// Takes every waiting word off the input queue, so what a test compares came from the boxes shown
// since the last call. Tests that don't check an answer still call it to leave the queue empty.
std::vector<int> queued()
{
    std::vector<int> words;
    while (pi_inq_count() > 0)
        words.push_back(pi_inq_get());
    return words;
}

// Does nothing. SetUp gives it to the event code as the exit routine and TearDown takes it away
// with null.
void record_exit(int) {}

// What the timer does to the dialog it finds.
enum class Answer { Button, Escape, Enter };
// A timer callback gets no argument of the caller's, so show leaves the wanted answer in these
// variables and answer_dialog reads them.
Answer answer_how = Answer::Escape;
int answer_button = 0;
std::string seen_text;
std::string seen_caption;
// The window log as it stood when the box was answered (when a log is written).
std::string log_path;
// Filled only while log_path is not empty. TearDown clears log_path, so a later test does not read
// a log that is gone.
std::string log_when_answered;

// Appends the text of one child window and a "|", so "Look" and "OK" become "Look|OK|". Button
// labels keep their "&". A text over 511 characters is cut to the buffer, and TRUE asks for the
// next child.
BOOL CALLBACK collect_text(HWND child, LPARAM)
{
    char text[512] = "";
    GetWindowTextA(child, text, sizeof text);
    seen_text += text;
    seen_text += "|";
    return TRUE;
}

// This thread's dialog: tests running beside this one show dialogs of their own on the desktop.
BOOL CALLBACK find_own_dialog(HWND window, LPARAM found)
{
    // A class name too long for the buffer is cut to 15 characters, which still cannot equal the
    // six of "#32770".
    char class_name[16] = "";
    GetClassNameA(window, class_name, sizeof class_name);
    if (std::string(class_name) != "#32770")
        return TRUE;
    *reinterpret_cast<HWND *>(found) = window;
    // FALSE ends the enumeration at the first dialog found. EnumThreadWindows then returns FALSE
    // as well, which is why answer_dialog looks at the handle and not at the result.
    return FALSE;
}

// Runs inside the modal loop of the box, which dispatches the thread timer's messages. It notes
// caption, texts and log first and then posts the answer; posting lets this callback return before
// the dialog closes.
void CALLBACK answer_dialog(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), find_own_dialog, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog)
        return; // not up yet: the timer comes again
    // The timer has no window, so it is known by its id alone. Stopping it here gives one answer
    // for each show and leaves no timer to answer the next box.
    KillTimer(nullptr, id);
    if (!log_path.empty())
        log_when_answered = test_support::read_file(log_path);
    char caption[256] = "";
    GetWindowTextA(dialog, caption, sizeof caption);
    seen_caption = caption;
    seen_text.clear();
    EnumChildWindows(dialog, collect_text, 0);
    switch (answer_how) {
    case Answer::Button:
        // A button press arrives as WM_COMMAND with the button's id in the low word and 0,
        // BN_CLICKED, in the high word, so the bare id is enough.
        PostMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(answer_button), 0);
        break;
    case Answer::Escape:
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0); // what the dialog manager makes of Escape
        break;
    case Answer::Enter: {
        // The dialog reports its default button in the low word, valid only if the high word is
        // DC_HASDEFID. A dialog without one gets IDOK, as Enter would give.
        const LRESULT id_default = SendMessageA(dialog, DM_GETDEFID, 0, 0);
        PostMessageA(dialog, WM_COMMAND, HIWORD(id_default) == DC_HASDEFID ? LOWORD(id_default) : IDOK, 0);
        break;
    }
    }
}

// Starts the real window layer for each test with an ini file of its own and takes it down again.
// A test fills a PiMsgDialog, calls show, which blocks until the timer has answered, and then
// looks at the queue and the seen texts.
class Dialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        wc_globals_reset();
        pi_inq_reset();
        wc_event_set_exit(record_exit);
        const std::string ini = dir.file("dialogs.ini");
        // This title is what the tests expect in the caption of a box with a blank title and in
        // the title of the output window.
        test_support::write_file(ini, "[Vantorell Options]\r\nFrameTitle=Records\r\n");
        ASSERT_EQ(wc_set_ini_name(ini.c_str()), 0);
        // 0 is SW_HIDE. Tests that need the frame on the screen call ShowWindow themselves.
        wc_globals()->show_command = 0;
        int argc = 1;
        char program[] = "vntrun32";
        char *vector[] = {program, nullptr};
        char **argv = vector;
        PiStartRecord record{&argc, &argv};
        ASSERT_EQ(mw_startup(&record), 0);
        // Pressing Yes is expected to queue 'y', the first letter of the word set here.
        sm_pset(P_YES, "yes");
        sm_pset(P_NO, "no");
        // An error box answered with OK is expected to queue this key.
        sm_option(ER_ACK_KEY, 0x10d);
    }
    void TearDown() override
    {
        wc_msgbox_set_calls(nullptr, nullptr);
        wc_filebox_set_calls(nullptr, nullptr);
        // The log lies in dir, whose destructor runs only after TearDown, so the file is closed
        // first.
        wc_gui_log_open(nullptr);
        log_path.clear();
        wc_output_set_limit(0);
        sm_manager_running = 0;
        mw_shutdown();
        wc_event_set_exit(nullptr);
        pi_set_driver(nullptr);
        pi_inq_reset();
        wc_globals_reset();
    }
    // The timer has to be armed before the call, because wc_message_box does not return until the
    // box is answered. With a null window SetTimer makes an id of its own, which reaches
    // answer_dialog as its id argument. If no dialog is up after 100 ms, the timer fires again.
    int show(int kind, PiMsgDialog &d, Answer how, int button = 0)
    {
        answer_how = how;
        answer_button = button;
        SetTimer(nullptr, 0, 100, answer_dialog);
        return wc_message_box(kind, &d);
    }
    test_support::TempDir dir;
};

// The record holds plain pointers, so the text must outlive it. The kind a test varies is the
// first argument of show, not this field.
PiMsgDialog standard(const char *text)
{
    PiMsgDialog d{};
    d.kind = 1;
    d.text = const_cast<char *>(text);
    d.title = const_cast<char *>("");
    return d;
}

// Makes a box with the caller's own buttons. The labels are static because the record points at
// them after the function has returned.
PiMsgDialog own(const char *text, int buttons)
{
    static char labels[7][8] = {"&One", "&Two", "Th&ree", "Four", "Five", "Six", "Seven"};
    PiMsgDialog d = standard(text);
    d.own_buttons = 1;
    d.title = const_cast<char *>("Own buttons");
    d.default_button = 0;
    // At most five buttons are filled, so a request for seven gives five. Button 0 answers '1' and
    // button 2 answers '3'.
    for (int i = 0; i < 5 && i < buttons; i++)
        d.buttons[i] = PiMsgDialogButton{1, '0' + i + 1, 1, labels[i]};
    return d;
}

TEST_F(Dialogs, StandardBoxAnswersQueueTheirKeys)
{
    PiMsgDialog question = standard("Save the record?");
    // The return value only says that the box was handled; the user's answer comes through the
    // input queue.
    EXPECT_EQ(show(5, question, Answer::Button, IDYES), 0);
    EXPECT_EQ(queued(), std::vector<int>{'y'});
    EXPECT_NE(seen_text.find("Save the record?"), std::string::npos) << seen_text;
    PiMsgDialog error = standard("Weight out of range");
    show(2, error, Answer::Button, IDOK);
    EXPECT_EQ(queued(), std::vector<int>{0x10d});
    // The frame is enabled again afterwards.
    EXPECT_TRUE(IsWindowEnabled(wc_frame_hwnd()));
    EXPECT_FALSE(wc_globals()->flags & 0x1000u);
}

TEST_F(Dialogs, ABlankTitleIsTheFramesTitle)
{
    // The transaction manager asks its questions with the title " ".
    PiMsgDialog question = standard("Discard all changes?");
    question.title = const_cast<char *>(" ");
    show(4, question, Answer::Button, IDOK);
    EXPECT_EQ(seen_caption, "Records");
    PiMsgDialog titled = standard("Weight out of range");
    titled.title = const_cast<char *>("Weight");
    show(2, titled, Answer::Button, IDOK);
    EXPECT_EQ(seen_caption, "Weight");
    queued();
}

TEST_F(Dialogs, OwnButtonsAnswerTheirIdentifierAndEscapeAnswersTwo)
{
    PiMsgDialog d = own("Choose one", 3);
    // The ids pressed count from 1, so 3 is the third button, whose record holds '3'. Escape sends
    // IDCANCEL, which is 2 and so answers like the second button.
    show(1, d, Answer::Button, 3);
    EXPECT_EQ(queued(), std::vector<int>{'3'});
    EXPECT_NE(seen_text.find("Choose one"), std::string::npos) << seen_text;
    EXPECT_NE(seen_text.find("Th&ree"), std::string::npos) << seen_text;
    show(1, d, Answer::Escape);
    EXPECT_EQ(queued(), std::vector<int>{'2'});
    // The default counts from 0: index 2 is the third button, and Enter answers '3'.
    d.default_button = 2;
    show(1, d, Answer::Enter);
    EXPECT_EQ(queued(), std::vector<int>{'3'});
}

// The last line of the log about the box, "" when it has none.
std::string box_line(const std::string &log)
{
    // The leading line feed makes the match begin a line, and at + 1 steps over it. In "a\nmsgbox
    // x\nb" the match is at 1 and the next line feed at 10, so 8 characters from 2 on are taken.
    // Without a closing line feed the count is huge and substr stops at the end of the log.
    const std::size_t at = log.rfind("\nmsgbox ");
    return at == std::string::npos ? std::string() : log.substr(at + 1, log.find('\n', at + 1) - at - 1);
}

// The dialog manager shows a modal box only once its loop finds no message waiting, after the
// box was activated: the GUI tests wait for the box to be on the screen, so the log must say so.
TEST_F(Dialogs, TheWindowLogHasTheBoxOnceItIsOnTheScreen)
{
    log_path = dir.file("gui.log");
    wc_gui_log_open(log_path.c_str());
    wc_dialogs_log_install();
    ShowWindow(wc_frame_hwnd(), SW_SHOW);
    struct Case {
        bool own;
        int kind;
    };
    for (const Case c : {Case{false, 2}, Case{true, 1}}) {
        SCOPED_TRACE(c.own ? "own buttons" : "standard box");
        PiMsgDialog d = c.own ? own("Choose one", 2) : standard("Look");
        // Emptied for each case, so a log that was not read cannot pass with the lines of the box
        // before.
        log_when_answered.clear();
        show(c.kind, d, Answer::Escape);
        const std::string line = box_line(log_when_answered);
        EXPECT_NE(line.find(" visible"), std::string::npos) << log_when_answered;
        EXPECT_EQ(line.find(" hidden"), std::string::npos) << line;
        queued();
    }
}

TEST_F(Dialogs, SevenButtonsAndAHugeTextAreCutByRule)
{
    // Uncut, 20000 characters of two bytes each would take 40000 bytes of the template.
    const std::string huge(20000, 'w');
    PiMsgDialog d = own(huge.c_str(), 7);
    show(1, d, Answer::Escape);
    EXPECT_EQ(queued(), std::vector<int>{'2'});
    size_t size = 0;
    const uint8_t *bytes = wc_msgbox_last_template(&size);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(size % 4, 0u);
    // In a DLGTEMPLATE the item count follows the two 32-bit style words, so it is the 16-bit
    // number at byte 8, low byte first.
    const uint16_t items = static_cast<uint16_t>(bytes[8] | (bytes[9] << 8));
    EXPECT_EQ(items, 1 + 5); // the text and five buttons
    // The text item carries at most the builder's limit.
    EXPECT_LT(size, 2 * WC_MSGDLG_MAX_TEXT + 2048);
}

std::string box_text;
// Takes the place of the plain message box: keeps the text and answers OK without showing a
// window.
int WINAPI record_box(HWND, LPCSTR text, LPCSTR, UINT)
{
    box_text = text ? text : "";
    return IDOK;
}
// -1 is how DialogBoxIndirectParam reports that it could not make the dialog.
INT_PTR WINAPI failing_dialog(HINSTANCE, LPCDLGTEMPLATEA, HWND, DLGPROC, LPARAM) { return -1; }

TEST_F(Dialogs, AFailingDialogShowsTheTextAndStillQueuesAnAnswer)
{
    wc_msgbox_set_calls(failing_dialog, record_box);
    PiMsgDialog d = own("Cannot lay this out", 3);
    // Index 1 is the second button, so '2' is expected. The IDOK of record_box is 1 and would give
    // '1' if it were taken for a button id.
    d.default_button = 1;
    // Called directly and not through show: no dialog comes up, so a timer would find nothing to
    // answer and keep running.
    EXPECT_EQ(wc_message_box(1, &d), 0);
    EXPECT_EQ(box_text, "Cannot lay this out");
    EXPECT_EQ(queued(), std::vector<int>{'2'}); // the default button
}

TEST_F(Dialogs, FocusComesBackAfterTheBox)
{
    ShowWindow(wc_frame_hwnd(), SW_SHOW);
    SetForegroundWindow(wc_frame_hwnd());
    SetFocus(wc_client_hwnd());
    // Read back after SetFocus, so the comparison holds for whichever window really has the focus
    // before the box.
    HWND before = GetFocus();
    PiMsgDialog d = standard("Look");
    show(3, d, Answer::Button, IDOK);
    EXPECT_EQ(GetFocus(), before);
}

TEST_F(Dialogs, OutputWindowShowsWholeTextsWithOneLineEndEach)
{
    sm_manager_running = 1;
    const std::string long_text(600, 'L');
    EXPECT_EQ(wc_output_printf("%s", long_text.c_str()), 600);
    // 31 counts the formatted text before its line ends are changed: 6 for "first\r", 7 for
    // "second\n", 7 for "third\r\n" and 11 for "fourth 100%". The window then shows 33 characters,
    // since a lone CR or LF becomes CR LF.
    EXPECT_EQ(wc_output_printf("first\rsecond\nthird\r\nfourth %s", "100%"), 31);
    // Handles events until none are left, so that the edit control is read after the text has
    // reached it.
    while (wc_event_flush(0)) {
    }
    HWND edit = wc_output_edit();
    ASSERT_TRUE(edit);
    char title[128] = "";
    GetWindowTextA(GetParent(edit), title, sizeof title);
    EXPECT_STREQ(title, "Output Messages From Records"); // the application's name is the frame title
    // One byte more than the length, for the NUL that GetWindowTextA writes; the resize below cuts
    // it off again.
    std::string text(static_cast<size_t>(GetWindowTextLengthA(edit)) + 1, '\0');
    GetWindowTextA(edit, text.data(), static_cast<int>(text.size()));
    text.resize(std::strlen(text.c_str()));
    EXPECT_EQ(text, long_text + "first\r\nsecond\r\nthird\r\nfourth 100%");
    // Deferred text is shown as it is, '%' and all.
    wc_output_defer("50% done\n");
    while (wc_event_flush(0)) {
    }
    text.assign(static_cast<size_t>(GetWindowTextLengthA(edit)) + 1, '\0');
    GetWindowTextA(edit, text.data(), static_cast<int>(text.size()));
    EXPECT_NE(text.find("50% done\r\n"), std::string::npos);
    EXPECT_STREQ(wc_output_deferred(), "");
}

TEST_F(Dialogs, AFullOutputWindowDropsTheOldestFifthAndKeepsTheNewest)
{
    sm_manager_running = 1;
    wc_output_set_limit(1000);
    for (int i = 0; i < 12; i++) {
        wc_output_printf("line %02d %s\n", i, std::string(90, 'a' + i).c_str());
        while (wc_event_flush(0)) {
        }
    }
    HWND edit = wc_output_edit();
    ASSERT_TRUE(edit);
    std::string text(2048, '\0');
    GetWindowTextA(edit, text.data(), 2048);
    text.resize(std::strlen(text.c_str()));
    EXPECT_LE(text.size(), 1000u);
    EXPECT_EQ(text.find("line 00"), std::string::npos); // the oldest went
    EXPECT_NE(text.find("line 11 " + std::string(90, 'l') + "\r\n"), std::string::npos); // the newest whole
}

TEST_F(Dialogs, OutsideScreenModeTheQuitFlagDropsTheText)
{
    sm_manager_running = 0;
    wc_globals()->flags |= WC_FLAG_QUIT;
    // The length of the text is returned although it is dropped, and no output window is made for
    // it.
    EXPECT_EQ(wc_output_printf("%s", "dropped"), 7);
    EXPECT_EQ(wc_output_edit(), nullptr);
    wc_globals()->flags &= ~WC_FLAG_QUIT;
}

std::string chosen_path = "C:\\data\\x.txt";
std::string seen_filters;
DWORD seen_flags = 0;
BOOL WINAPI answer_open(LPOPENFILENAMEA ofn)
{
    // The filter list has NULs between its parts, so it is copied by count and not as a C string.
    seen_filters.assign(ofn->lpstrFilter, 64);
    seen_flags = ofn->Flags;
    std::strcpy(ofn->lpstrFile, chosen_path.c_str());
    return TRUE;
}
BOOL WINAPI cancel_open(LPOPENFILENAMEA) { return FALSE; }

TEST_F(Dialogs, OpenBoxAnsweredCancelledAndAnInitialNameTooLong)
{
    wc_filebox_set_calls(answer_open, answer_open);
    SmFileBoxRequest request{};
    request.start = "C:\\";
    request.filter = "*.lib";
    EXPECT_EQ(mw_file_box(FB_OPEN, &request), 0);
    ASSERT_TRUE(request.path && request.directory);
    EXPECT_STREQ(request.path, "C:\\data\\x.txt");
    EXPECT_STREQ(request.directory, "C:\\data");
    EXPECT_TRUE(seen_flags & OFN_FILEMUSTEXIST);
    // The 25 bytes are the description (17), a NUL, the pattern (5), a NUL and the "A" that begins
    // the next filter.
    EXPECT_EQ(seen_filters.substr(0, 25), std::string("Libraries (*.lib)\0*.lib\0A", 25));
    EXPECT_EQ(wc_filebox_filters(), ""); // the defaults go again
    // Path and directory are blocks of the caller's after a successful box, each freed with
    // sm_ffree.
    sm_ffree(request.path);
    sm_ffree(request.directory);

    wc_filebox_set_calls(cancel_open, cancel_open);
    SmFileBoxRequest cancelled{};
    // A cancelled box has an answer of its own and leaves both pointers null, so there is nothing
    // to free.
    EXPECT_EQ(mw_file_box(FB_SAVE, &cancelled), -16);
    EXPECT_EQ(cancelled.path, nullptr);
    EXPECT_EQ(cancelled.directory, nullptr);

    const std::string long_name(300, 'n');
    SmFileBoxRequest too_long{};
    too_long.filter = long_name.c_str();
    // The name is longer than MAX_PATH, 260. The box function still set would cancel and give -16,
    // so -1 shows that the name itself was refused.
    EXPECT_EQ(mw_file_box(FB_OPEN, &too_long), -1);
    EXPECT_EQ(too_long.path, nullptr);
    EXPECT_TRUE(IsWindowEnabled(wc_frame_hwnd()));
}

std::vector<int> option_states;
// Plays the file dialog and its user: lets the hook add its option boxes, clicks them and notes
// the state word after each click.
BOOL WINAPI click_options(LPOPENFILENAMEA ofn)
{
    // The hook's window inside the dialog, as the Explorer-style dialog makes it.
    HWND dialog = CreateWindowExA(0, "STATIC", "dialog", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    HWND hook = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, dialog, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    // The hook gets the child window, but the option boxes are looked for in its parent, the
    // dialog, under the ids 16 and 32.
    mw_file_dialog_hook_proc(hook, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(ofn));
    const int *word = reinterpret_cast<const int *>(ofn->lCustData);
    option_states.push_back(*word);
    option_states.push_back(GetDlgItem(dialog, 16) && GetDlgItem(dialog, 32) ? 1 : 0);
    // The clicks go to a plain STATIC window, so the word can change only if the hook has taken
    // over its messages. SendMessage returns after the click is handled, so the word can be read
    // at once.
    for (int id : {16, 32, 32}) {
        SendMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(id), 0);
        option_states.push_back(*word);
    }
    DestroyWindow(dialog);
    std::strcpy(ofn->lpstrFile, "C:\\x.txt");
    return TRUE;
}

TEST_F(Dialogs, OptionBoxesHoldTheStateOfTheBoxClickedLast)
{
    filebox_set_labels("&Read only", "Keep & share");
    wc_filebox_set_calls(click_options, click_options);
    SmFileBoxRequest request{};
    request.filter = "*.txt";
    EXPECT_EQ(mw_file_box(FB_OPEN | FB_BUTTON1 | FB_BUTTON2, &request), 0);
    // Both boxes shown, the word cleared; 16 checked, then 32, then 32 unchecked again.
    EXPECT_EQ(option_states, (std::vector<int>{0, 1, 16, 32, 0}));
    EXPECT_EQ(request.buttons, 0);
    // The backslash goes with the file name even at the root of a drive.
    EXPECT_STREQ(request.directory, "C:");
    sm_ffree(request.path);
    sm_ffree(request.directory);
    filebox_set_labels(nullptr, nullptr);
}

} // namespace
