// What a run does around the report: the busy cursor while it runs (put back after, also when
// the run fails), and which screen is current for the report's calls when a subreport comes from
// another report file: the subreport's own while it runs, its caller's once it has ended, and
// its own again when it runs a second time (its file is not opened again).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manager/display/sm_display.h"
#include "report/run/rw_run.h"
#include "screen/objects/open_screens.h"
#include "tests/report/output_support.h"
#include "tests/report/report_sources.h"
#include "vnt/sm_install.h"
#include "vnt/sm_rw.h"

namespace rw_test {
namespace {

std::vector<std::string> &screens_seen()
{
    static std::vector<std::string> list;
    return list;
}

// A call action's function: notes the current screen and the busy cursor.
int note_screen(const char *)
{
    screens_seen().push_back(std::string(sm_cur_screen && sm_cur_screen->name ? sm_cur_screen->name : "-") + " busy " +
                     std::to_string(sm_delay_cursor_state()));
    return 0;
}

class RwRunScreens : public TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        rw_drv_register_all();
        FuncEntry entry{"note_screen", SM_FUNC(note_screen), SM_LANG_C, 0, 0, 0};
        int count = 1;
        sm_install(SM_LIST_CONTROL, &entry, &count);
        screens_seen().clear();
    }
    void TearDown() override
    {
        rw_drv_free_all();
        TreeTest::TearDown();
    }
    std::pair<int, std::string> run_text(const std::string &request)
    {
        const std::string out = dir_.file("out.txt");
        const int result = sm_rw_runreport((request + " driver=text overwrite output=" + out).c_str());
        return {result, shown_text(read_bytes(out))};
    }
    test_support::TempDir dir_;
};

const char kCaller[] = "screen height=4 width=40\n"
                       "  report \"caller\"\n"
                       "    format\n"
                       "      instance\n"
                       "        call_status function_call=\"note_screen\"\n"
                       "        subreport report_invocation=\"callee!inner\"\n"
                       "        call_status function_call=\"note_screen\"\n"
                       "        subreport report_invocation=\"callee!inner\"\n"
                       "        print area=\"c\"\n"
                       "label start_row=0 start_column=0 text=\"caller\"\n"
                       "box start_row=1 start_column=0 end_row=1 end_column=39 flags=0x0020\n"
                       "  edit name \"c\"\n";

const char kCallee[] = "screen height=4 width=40\n"
                       "  report \"inner\"\n"
                       "    format\n"
                       "      instance\n"
                       "        call_status function_call=\"note_screen\"\n"
                       "        print area=\"i\"\n"
                       "label start_row=0 start_column=0 text=\"callee\"\n"
                       "box start_row=1 start_column=0 end_row=1 end_column=39 flags=0x0020\n"
                       "  edit name \"i\"\n";

TEST_F(RwRunScreens, ACallerFindsItsOwnScreenCurrentAfterASubreportOfAnotherFile)
{
    register_source("caller", kCaller);
    register_source("callee", kCallee);
    ASSERT_EQ(sm_delay_cursor(0), 0);
    const auto [result, text] = run_text("caller");
    EXPECT_EQ(result, 0) << (shown().empty() ? "" : shown().back().text);
    // A subreport of another report ends its page.
    EXPECT_EQ(text.substr(0, 7), "callee\n");
    EXPECT_EQ(text.substr(text.size() - 9), "\\fcaller\n");
    EXPECT_EQ(screens_seen(), (std::vector<std::string>{"caller busy 1", "callee busy 1", "caller busy 1", "callee busy 1"}));
    EXPECT_EQ(sm_delay_cursor_state(), 0) << "the cursor as it was";
    EXPECT_EQ(sm_top_window, nullptr) << "every report screen closed";
    EXPECT_EQ(rw_handle_list_length(RW_HANDLE_REPORT), 0);
}

TEST_F(RwRunScreens, AFailedRunSaysWhyAndPutsTheCursorBack)
{
    register_source("callee", kCallee);
    for (const char *request : {"callee!nosuch", "nosuchfile"}) {
        shown().clear();
        EXPECT_EQ(run_text(request).first, -1) << request;
        EXPECT_NE(shown().back().text.find("Named report not found."), std::string::npos) << request;
        EXPECT_EQ(sm_delay_cursor_state(), 0) << request;
    }
    EXPECT_EQ(sm_top_window, nullptr);
}

} // namespace
} // namespace rw_test
