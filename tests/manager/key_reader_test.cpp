// Key reading: raw sequences from the terminal become logical keys through a key file, with the
// video file's time-out deciding an open sequence on a driven clock; push-back, ABORT, the key
// option table's immediate actions, timers and the end of input.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/hooks/hooks_internal.h"
#include "foundation/hooks/pi_hooks.h"
#include "foundation/test_support.h"
#include "manager/display/sm_display.h"
#include "manager/input/edit_modes.h"
#include "manager/term/keysets.h"
#include "manager/term/sm_keys.h"
#include "manager/term/term_file_write.h"
#include "manager/term/video_key_setup.h"
#include "platform/term/term_record.h"
#include "vnt/sm_install.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_os.h"

namespace {

// An escape sequence of three characters that a five-character one continues.
const char kKeySource[] = R"(
EXIT    \e
UARR    \e[A
PF1     \e[A1~
XMIT    \e[2~
ABORT   ^]
NL      ^M
LP      ^P
ALTX    \ex
)";

std::string compiled_keys(const std::string &source)
{
    return test_support::written_bytes([&](KFILE *out) {
        char error[128] = "";
        return sm_keyfile_compile(source.data(), source.size(), out, error, sizeof error);
    });
}

std::string compiled_video(const std::string &source)
{
    return test_support::written_bytes([&](KFILE *out) {
        char error[128] = "";
        return sm_videofile_compile(source.data(), source.size(), out, error, sizeof error);
    });
}

struct Input {
    std::string bytes;
    int after; // tenths after the previous input
};

class KeyReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        sm_install_forget_all();
        sm_keys_forget();
        sm_keyset_free_all();
        term_record_install();
        std::string video = compiled_video("lines = bytes: 24\ncolumns = bytes: 80\n"
                                           "key_timeout = bytes: 3\n");
        ASSERT_EQ(sm_vinit(video.data(), static_cast<long>(video.size())), 0);
        std::string keys = compiled_keys(kKeySource);
        ASSERT_EQ(sm_keyinit(keys.data(), static_cast<long>(keys.size())), 0);
    }
    void TearDown() override
    {
        term_record_uninstall();
        sm_keys_forget();
        sm_keyset_free_all();
        sm_video_file_forget();
        sm_install_forget_all();
    }
    static std::vector<int> read_all(const std::vector<Input> &script)
    {
        for (const Input &input : script)
            term_record_input(input.bytes, input.after);
        std::vector<int> keys;
        for (int key = sm_getkey(); key != ABORT; key = sm_getkey())
            keys.push_back(key); // the end of the scripted input reads as ABORT
        return keys;
    }
};

TEST_F(KeyReader, SequencesBecomeKeysAndTheTimeOutDecidesOpenOnes)
{
    struct Case {
        const char *what;
        std::vector<Input> script;
        std::vector<int> keys;
    };
    const Case cases[] = {
        {"the shorter sequence when nothing follows", {{"\x1b[A", 0}}, {UARR}},
        {"the longer sequence when it continues", {{"\x1b[A1~", 0}}, {SM_PF(1)}},
        {"the shorter one when the next character continues nothing", {{"\x1b[Ax", 0}},
         {UARR, 'x'}},
        {"a broken-off longer one gives the shorter and the rest", {{"\x1b[A1x", 0}},
         {UARR, '1', 'x'}},
        {"the longer one completed within the time-out", {{"\x1b[A", 0}, {"1~", 2}}, {SM_PF(1)}},
        {"the time-out passed before the rest came", {{"\x1b[A", 0}, {"1~", 4}},
         {UARR, '1', '~'}},
        {"ESC alone after the time-out", {{"\x1b", 0}}, {EXIT}},
        {"ESC then a character that continues nothing", {{"\x1b", 0}, {"q", 1}}, {EXIT, 'q'}},
        {"ESC then a late character", {{"\x1b", 0}, {"[", 5}}, {EXIT, '['}},
        {"an open prefix waits for its end", {{"\x1b[", 0}, {"2~", 9}}, {XMIT}},
        {"printable characters pass", {{"ab", 0}}, {'a', 'b'}},
        {"control characters translate", {{"\r\t", 0}}, {NL, '\t'}},
        {"characters above 127", {{"\xe9", 0}}, {0xe9}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sm_key_reset();
        EXPECT_EQ(read_all(c.script), c.keys);
    }
}

// A sequence a terminal sends whole (its characters arriving together) that matches no entry
// is read to its end and dropped with one bell: it is neither ESC nor stray characters. Typed
// by hand, with a pause after the ESC, ESC and the characters stay what they are.
TEST_F(KeyReader, AnUnknownSequenceIsReadWholeAndDroppedWithTheBell)
{
    struct Case {
        const char *what;
        std::vector<Input> script;
        std::vector<int> keys;
        long bells;
    };
    const Case cases[] = {
        {"Ctrl-Up", {{"\x1b[1;5A", 0}}, {}, 1},
        {"Shift-F5 and a character after it", {{"\x1b[15;2~x", 0}}, {'x'}, 1},
        {"Alt-1", {{"\x1b" "1", 0}}, {}, 1},
        {"SS3 of another terminal", {{"\x1bOQ", 0}}, {}, 1},
        {"the Linux console's F2", {{"\x1b[[B", 0}}, {}, 1},
        {"two in a row, then a known one", {{"\x1b[1;5H\x1b[1;2H\x1b[A", 0}}, {UARR}, 2},
        {"one broken off by the next sequence", {{"\x1b[1;\x1b[A", 0}}, {UARR}, 1},
        {"ESC ESC stays two ESCs", {{"\x1b\x1b", 0}}, {EXIT, EXIT}, 0},
        {"ESC typed, then a character", {{"\x1b", 0}, {"1", 1}}, {EXIT, '1'}, 0},
        {"ESC typed, then a bracket and more", {{"\x1b", 0}, {"[1;5A", 2}}, {EXIT, '[', '1', ';', '5', 'A'}, 0},
        {"a known sequence", {{"\x1b[2~", 0}}, {XMIT}, 0},
        {"Alt-x that the key file names", {{"\x1bx", 0}}, {SM_ALT_LETTER('X')}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sm_key_reset();
        long before = sm_bell_count();
        EXPECT_EQ(read_all(c.script), c.keys);
        EXPECT_EQ(sm_bell_count() - before, c.bells);
    }
}

TEST_F(KeyReader, TheTimeOutIsWaitedOnTheDrivenClock)
{
    term_record_input("\x1b");
    term_record_events();
    int before = term_record_clock();
    EXPECT_EQ(sm_getkey(), EXIT);
    EXPECT_EQ(term_record_clock() - before, 3);
    std::vector<std::string> events = term_record_events();
    EXPECT_NE(std::find(events.begin(), events.end(), "wait 3"), events.end());
}

int pushed_during_wait;
int push_back_on_time_out()
{
    if (pushed_during_wait)
        sm_ungetkey(pushed_during_wait);
    pushed_during_wait = 0;
    return 0;
}

TEST_F(KeyReader, AKeyPushedBackWhileASequenceIsOpenComesFirst)
{
    // The time-out function runs while the reader waits for the rest of "\e[".
    FuncEntry entry{"push", SM_FUNC(push_back_on_time_out), SM_LANG_C, 2, 0, 0};
    int count = 1;
    sm_install(SM_HOOK_TIMEOUT, &entry, &count);
    pushed_during_wait = 'z';
    term_record_input("\x1b[");
    term_record_input("A", 5);
    EXPECT_EQ(sm_getkey(), 'z');
    EXPECT_EQ(sm_getkey(), UARR);
}

TEST_F(KeyReader, UngetKeyIsLastInFirstOut)
{
    EXPECT_EQ(sm_ungetkey('a'), 'a');
    sm_ungetkey('b');
    for (int i = 0; i < 40; i++) // past the static part of the stack
        sm_ungetkey(XMIT);
    for (int i = 0; i < 40; i++)
        EXPECT_EQ(sm_getkey(), XMIT);
    EXPECT_EQ(sm_getkey(), 'b');
    EXPECT_EQ(sm_getkey(), 'a');
}

TEST_F(KeyReader, AbortIsIgnoredUntilEnabledThenStaysPending)
{
    term_record_input("\x1d" "a" "b");
    EXPECT_EQ(sm_getkey(), 'a'); // the abort key is disabled at first
    EXPECT_EQ(sm_isabort(0), -1);
    sm_ungetkey(ABORT);
    EXPECT_EQ(sm_getkey(), ABORT);
    EXPECT_EQ(sm_getkey(), ABORT); // pending until cleared, though 'b' waits
    EXPECT_EQ(sm_isabort(-2), 1);
    EXPECT_EQ(sm_isabort(0), 1);
    EXPECT_EQ(sm_getkey(), 'b');
    term_record_input("\x1d");
    EXPECT_EQ(sm_getkey(), ABORT); // from the terminal, through the key file
    sm_isabort(-1);
}

TEST_F(KeyReader, ImmediateActionsFollowTheOptionTable)
{
    struct Case {
        const char *what;
        int routing;
        bool toggles;
        bool returned;
    };
    const Case cases[] = {
        {"EXECUTE toggles only", EXECUTE, true, false},
        {"EXECUTE and RETURN do both", EXECUTE | RETURN, true, true},
        {"RETURN returns only", RETURN, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sm_keyoption(INS, KEY_ROUTING, c.routing);
        int mode = sm_insert_mode();
        sm_ungetkey('x');
        sm_ungetkey(INS);
        EXPECT_EQ(sm_getkey(), c.returned ? static_cast<int>(INS) : 'x');
        EXPECT_EQ(sm_insert_mode() != mode, c.toggles);
        if (c.returned) {
            EXPECT_EQ(sm_getkey(), 'x');
        }
    }
}

// LP acted on prints the screen image through the print command; routed RETURN only it is
// handed back and prints nothing.
TEST_F(KeyReader, ThePrintKeyPrintsTheScreenImage)
{
#ifdef _WIN32
    GTEST_SKIP() << "the print command here is a POSIX copy; under Wine the copy made no file (not yet traced)";
#endif
    test_support::TempDir dir;
    test_support::Settings settings;
    const std::string printed = dir.file("printed.txt");
    settings.set(SM_OS_LPRINT, "cp %s " + printed);
    term_record_input("\x10" "a");
    EXPECT_EQ(sm_getkey(), 'a'); // LP itself is not returned
    EXPECT_TRUE(std::filesystem::exists(printed));
    std::filesystem::remove(printed);
    sm_keyoption(LP, KEY_ROUTING, RETURN);
    term_record_input("\x10");
    EXPECT_EQ(sm_getkey(), LP);
    EXPECT_FALSE(std::filesystem::exists(printed));
}

std::vector<long> busy_requests;
int record_busy_cursor(int request, long argument, void *)
{
    if (request == PI_CTL_WAIT_CURSOR)
        busy_requests.push_back(argument);
    return 0;
}

// A busy cursor is off while a key is awaited; with a window system it comes back after a key
// that starts work, not after one that only edits or moves in the field.
TEST_F(KeyReader, TheBusyCursorComesBackAfterAKeyThatStartsWork)
{
    pi_set_control_hook(record_busy_cursor);
    struct Case {
        int key;
        std::vector<long> requests;
    } cases[] = {{XMIT, {1, 2}}, {LARR, {1}}, {'a', {1}}};
    for (const Case &c : cases) {
        busy_requests.clear();
        sm_delay_cursor(1);
        sm_ungetkey(c.key);
        EXPECT_EQ(sm_getkey(), c.key);
        EXPECT_EQ(busy_requests, c.requests) << c.key;
        sm_delay_cursor(0);
    }
    pi_set_control_hook(nullptr);
}

TEST_F(KeyReader, KeyOptionModes)
{
    EXPECT_EQ(sm_keyoption(300, KEY_GROUP, 0xff), 0x00);
    EXPECT_EQ(sm_keyoption(300, KEY_GROUP, 0), 0xfc);
    EXPECT_EQ(sm_keyoption(300, KEY_ROUTING, -1), EXECUTE); // the routing bits stayed
    EXPECT_EQ(sm_keyoption(' ', KEY_GROUP, 0), 0x14);
    EXPECT_EQ(sm_keyoption(TAB, KEY_ROUTING, RETURN), EXECUTE);
    EXPECT_EQ(sm_keyoption(TAB, KEY_XLATE, BACK), TAB);
    EXPECT_EQ(sm_key_remap(TAB), BACK);
    EXPECT_EQ(sm_keyoption('a', KEY_XLATE, 1), -1); // a character has no remap
    EXPECT_EQ(sm_keyoption(325, KEY_ROUTING, 1), -1);
    EXPECT_EQ(sm_keyoption(-1, KEY_ROUTING, 1), -1);
    EXPECT_EQ(sm_keyoption(TAB, 3, 1), -1);
    sm_keyopt_init(); // a new video file brings the defaults back
    EXPECT_EQ(sm_key_remap(TAB), TAB);
    EXPECT_EQ(sm_keyoption(TAB, KEY_ROUTING, -1), EXECUTE);
}

TEST_F(KeyReader, KeyHitWaitsWithoutTakingTheKey)
{
    term_record_input("k", 4);
    EXPECT_EQ(sm_keyhit(2), 0);
    EXPECT_EQ(sm_keyhit(5), 1);
    EXPECT_EQ(term_record_clock(), 4);
    EXPECT_EQ(sm_getkey(), 'k');
}

std::vector<int> timer_calls;
int timer_stops(int reason)
{
    timer_calls.push_back(reason);
    return -1;
}

TEST_F(KeyReader, ATimerFunctionThatStopsIsNotCalledAgainInTheSameWait)
{
    // A timer function every tenth of a second; it answers -1 the first time.
    FuncEntry entry{"t", SM_FUNC(timer_stops), SM_LANG_C, 0, 1, 0};
    int count = 1;
    sm_install(SM_LIST_TIMER, &entry, &count);
    timer_calls.clear();
    term_record_input("k", 10);
    EXPECT_EQ(sm_getkey(), 'k');
    // Called once when its period ended, then told (1) that a key arrived after it ran.
    EXPECT_EQ(timer_calls, (std::vector<int>{0, 1}));
    term_record_input("m", 10);
    EXPECT_EQ(sm_getkey(), 'm');
    EXPECT_EQ(timer_calls, (std::vector<int>{0, 1, 0, 1})); // armed again for the next wait
}

TEST_F(KeyReader, TimersLetGoOfTheirFunctionsWhenTheHooksAreForgotten)
{
    FuncEntry entry{"t", SM_FUNC(timer_stops), SM_LANG_C, 0, 1, 0};
    int count = 1;
    sm_install(SM_LIST_TIMER, &entry, &count);
    sm_install_forget_all(); // as a test fixture's tear-down does, with the key reader left as it is
    timer_calls.clear();
    term_record_input("k", 10);
    EXPECT_EQ(sm_getkey(), 'k');
    EXPECT_TRUE(timer_calls.empty()); // no timer is left behind over the freed list
}

TEST_F(KeyReader, TheEndOfInputReadsAsAbort)
{
    EXPECT_EQ(sm_getkey(), ABORT);
    EXPECT_EQ(sm_isabort(-2), -1); // without making an abort pending
}

} // namespace
