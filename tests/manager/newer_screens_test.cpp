// A screen file written by a newer runtime (version word above 7.x) opens only when the user
// says so in a message box whose default is not to; files of this runtime open unasked.
#include "tests/manager/display_support.h"

#include "manager/term/sm_keys.h"
#include "vnt/pi_driver.h"
#include "manager/windows/window_open.h"
#include "vnt/sm_msgbox.h"

#include <deque>
#include <string>
#include <vector>

using display_test::DisplayFixture;
using display_test::screen_image;

namespace {

// A tiny screen image gets its version word patched, is opened as a window, and the result, the
// window on top and the number of questions are checked. Keys come from a scripted device and
// questions are recorded by the control hook, so the message box runs without a user. Both queues
// are at file level because the callbacks are plain functions.
std::deque<int> answers;
std::vector<std::string> asked;

int scripted_device(int wait)
{
    // A read with no wait gets nothing and leaves the scripted keys in place for a read that
    // waits.
    if (wait == 0 || answers.empty())
        return 0;
    int key = answers.front();
    answers.pop_front();
    return key;
}

int recording_control(int request, long, void *data)
{
    if (request == 1536)
        asked.push_back(static_cast<PiMessageBoxRecord *>(data)->text);
    return 0;
}

struct NewerScreens : DisplayFixture {
    void SetUp() override
    {
        DisplayFixture::SetUp();
        answers.clear();
        asked.clear();
        sm_key_reset();
        sm_key_device(scripted_device);
        pi_set_control_hook(recording_control);
    }
    void TearDown() override
    {
        sm_key_device(nullptr);
        DisplayFixture::TearDown();
    }
    static std::string image(int version)
    {
        SmScreen *s = screen_new(nullptr, 5, 20);
        s->default_attr = 7;
        std::string bytes = screen_image(s);
        screen_free(s);
        // The version word sits at bytes 6 and 7, high byte first: 0x0800 becomes 08 00. The rest
        // stays as this runtime wrote it, so an accepted file can still load.
        bytes[6] = static_cast<char>(version >> 8);
        bytes[7] = static_cast<char>(version & 0xff);
        return bytes;
    }
    static int open(const std::string &bytes)
    {
        KFILE *file = kw_mem_open_buffer(bytes.data(), static_cast<long>(bytes.size()));
        int result = sm_window_from_file(file, -1, -1, "future");
        kw_close(file, 0);
        return result;
    }
};

TEST_F(NewerScreens, OpenOnlyWhenTheUserAgrees)
{
    struct Case {
        int version;
        std::vector<int> keys;
        int result;
        bool asks;
    };
    const Case cases[] = {
        {0x0800, {}, -1, true},               // the default button declines
        {0x0800, {'2'}, -1, true},            // Cancel
        {0x0900, {'1'}, 0, true},             // OK
        {KW_VERSION_WORD, {}, 0, false},      // this runtime's own files
        {0x0700, {}, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        // The 0x0900 case leaves a window open; if it stayed, the next case would find a top
        // window even when its own open failed.
        while (sm_top_window)
            sm_close_screen();
        asked.clear();
        answers.assign(c.keys.begin(), c.keys.end());
        EXPECT_EQ(open(image(c.version)), c.result);
        EXPECT_EQ(sm_top_window != nullptr, c.result == 0);
        EXPECT_EQ(asked.size(), c.asks ? 1u : 0u);
    }
}

} // namespace
