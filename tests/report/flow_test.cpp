// How a run places an area's lines: the layout height of an area shared out over its lines (or
// a whole line each on devices that ask for it), a shrinking page footer measured line by line
// and set at the page's foot, RWOPTIONS left as it was after an "rwrun" with subreports, and
// the page flow of whole runs written by the text driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/hooks/pi_hooks.h"
#include "manager/windows/window_open.h"
#include "report/run/rw_run.h"
#include "tests/report/output_support.h"
#include "tests/report/report_sources.h"
#include "tests/support/golden.h"
#include "vnt/sm_field.h"
#include "vnt/sm_os.h"
#include "vnt/sm_rw.h"

namespace rw_test {
namespace {

// A device that asks for a whole line per screen line (capability query 12) when told to.
bool &whole_lines()
{
    static bool on = false;
    return on;
}

int whole_line_driver(RwHandle device, int op, void *record)
{
    if (op == RW_OP_QUERY_READ_4096)
        return whole_lines() ? 1 : 0;
    return recording_driver(device, op, record);
}

class RwFlow : public TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        rw_drv_register_all();
        rw_drv_register("recording", whole_line_driver);
        driver_log().clear();
        whole_lines() = false;
    }
    void TearDown() override
    {
        pi_set_control_hook(nullptr);
        rw_drv_free_all();
        TreeTest::TearDown();
    }
    // The drawn texts with their positions and the ends of pages.
    static std::vector<std::string> flow()
    {
        std::vector<std::string> out;
        for (const std::string &entry : driver_log())
            if (entry.rfind("6 draw", 0) == 0 || entry.rfind("4 end page", 0) == 0)
                out.push_back(entry.substr(2));
        return out;
    }
    int run(const std::string &request)
    {
        return sm_rw_runreport((request + " driver=recording overwrite output=" + dir_.file("x")).c_str());
    }
    std::string last_shown() const { return shown().empty() ? std::string() : shown().back().text; }
    test_support::TempDir dir_;
};

// A screen laid out in pixels: cells 10 by 20 pixels, so a line is 20 pixels and a pixel is
// five hundredths of a line.
const char kPixelCells[] = "screen height=20 width=40\n"
                            "  edit pi_flags:44 \"10\"\n"
                            "  edit pi_flags:45 \"20\"\n";

// A field with a text at a pixel top and height.
std::string pixel_text(int number, int top, int height, const std::string &text)
{
    return "field " + std::to_string(number) + " start_row=" + std::to_string(top / 20) +
           " start_column=1 length=5\n  edit pi_flags:39 \"50\"\n  edit pi_flags:40 \"" + std::to_string(height) +
           "\"\n  edit pi_flags:41 \"10\"\n  edit pi_flags:42 \"" + std::to_string(top) + "\"\n  value 1 \"" + text +
           "\"\n";
}

std::string layout_area(const char *name, int top)
{
    return "box start_row=" + std::to_string(top / 20) + " start_column=0 end_row=" + std::to_string(top / 20) +
           " end_column=39 flags=0x0020\n  edit pi_flags:42 \"" + std::to_string(top) + "\"\n  edit name \"" + name +
           "\"\n";
}

TEST_F(RwFlow, AnAreaSharesItsLayoutHeightOverItsLinesUnlessTheDeviceWantsWholeLines)
{
    // Four lines over three and a half lines of layout height: the fourth line's text sits in
    // the top half of the line the area ends on.
    pi_set_control_hook(pixel_layout);
    register_source("shared", std::string(kPixelCells) +
                                  "  report \"shared\"\n"
                                  "    format\n"
                                  "      instance\n"
                                  "        print area=\"body\"\n"
                                  "        print area=\"body\"\n" +
                                  pixel_text(1, 0, 20, "l1") + pixel_text(2, 20, 20, "l2") +
                                  pixel_text(3, 40, 20, "l3") + pixel_text(4, 60, 10, "l4") + layout_area("body", 70));
    struct Case {
        bool whole;
        std::vector<std::string> drawn;
    };
    const Case cases[] = {
        // 100, 100, 100 and 50 hundredths of a 240-twip line: the next print starts half a line
        // after the fourth.
        {false, {"draw l1 @0", "draw l2 @240", "draw l3 @480", "draw l4 @720", "draw l1 @840", "draw l2 @1080",
                 "draw l3 @1320", "draw l4 @1560"}},
        {true, {"draw l1 @0", "draw l2 @240", "draw l3 @480", "draw l4 @720", "draw l1 @960", "draw l2 @1200",
                "draw l3 @1440", "draw l4 @1680"}},
    };
    for (const Case &c : cases) {
        whole_lines() = c.whole;
        driver_log().clear();
        EXPECT_EQ(run("shared lines=0"), 0) << last_shown();
        EXPECT_EQ(flow(), c.drawn) << (c.whole ? "whole lines" : "shared height");
    }
}

TEST_F(RwFlow, AShrinkingPageFooterIsMeasuredLineByLineAndEndsAtThePagesFoot)
{
    // The footer's three lines: a text "f0" a line and a fifth tall; on the next line its hidden
    // rest (to 20) and "f1" from 60, half a line tall, so that its own hidden rest runs to 10 on
    // the third line, where "f2" starts at 40. Shrunk, the lines are 100, 60 and 70 hundredths;
    // each line shrinks from a whole line, not from what the line before came to.
    pi_set_control_hook(pixel_layout);
    register_source("foot", std::string(kPixelCells) +
                                "  report \"foot\"\n"
                                "    format\n"
                                "      page_footer\n"
                                "        print area=\"foot\" area_shrink=1\n"
                                "      instance\n"
                                "        print area=\"body\"\n"
                                "        print area=\"body\"\n"
                                "        print area=\"body\"\n" +
                                pixel_text(1, 0, 24, "f0") + pixel_text(2, 32, 10, "f1") + pixel_text(3, 48, 2, "f2") +
                                layout_area("foot", 60) + pixel_text(4, 80, 20, "b") + layout_area("body", 100));
    EXPECT_EQ(run("foot lines=6"), 0) << last_shown();
    // A page of 1440 twips: the footer takes 230 hundredths of 240 twips (552) and starts at 888;
    // its lines are 240, 144 and 168 twips high, and the page ends right below the last.
    // (The hidden rests are drawn with the line they fall on.)
    EXPECT_EQ(flow(), (std::vector<std::string>{"draw b @0", "draw b @240", "draw b @480", "draw f0 @888",
                                                "draw f1 @1128", "draw f0 @1128", "draw f2 @1272", "draw f1 @1272"}));
}

const char kWithOptions[] = "screen height=4 width=40\n"
                            "field 1 start_row=0 start_column=0 length=38\n"
                            "  edit name \"RWOPTIONS\"\n";

const char kOuter[] = "screen height=6 width=40\n"
                      "  report \"outer\"\n"
                      "    format\n"
                      "      instance\n"
                      "        print area=\"top\"\n"
                      "        subreport report_invocation=\"inner\"\n"
                      "        print area=\"top\"\n"
                      "  report \"inner\"\n"
                      "    format\n"
                      "      instance\n"
                      "        print area=\"in\"\n"
                      "label start_row=0 start_column=0 text=\"top\"\n"
                      "box start_row=1 start_column=0 end_row=1 end_column=39 flags=0x0020\n"
                      "  edit name \"top\"\n"
                      "label start_row=2 start_column=0 text=\"in\"\n"
                      "box start_row=3 start_column=0 end_row=3 end_column=39 flags=0x0020\n"
                      "  edit name \"in\"\n";

TEST_F(RwFlow, AnRwrunLeavesTheRwoptionsFieldAsItWas)
{
    register_source("outer", kOuter);
    register_source("form", kWithOptions);
    ASSERT_EQ(sm_r_window("form", 0, 0), 0);
    SmScreen *form = sm_cur_screen;
    const std::string out = dir_.file("rwrun.txt");
    // The field's options apply before the request's own operand; once the run and its
    // subreport (which takes the options afresh) have ended, the field holds its text again.
    for (const char *options : {"driver=text overwrite", "overwrite driver=text nowarnings"}) {
        ASSERT_EQ(sm_n_putfield("RWOPTIONS", options), 0);
        const std::string request = "outer " + out;
        EXPECT_EQ(sm_rw_ctrl(RW_OP_RUN, 0, const_cast<char *>(request.c_str()), -9), 0) << last_shown();
        EXPECT_EQ(shown_text(read_bytes(out)), "top\nin\ntop\n");
        ASSERT_EQ(sm_cur_screen, form);
        const char *now = sm_n_fptr("RWOPTIONS");
        EXPECT_STREQ(now ? now : "", options);
    }
}

// One screen with a report for each way a page ends: headers and footers with an end_page,
// keep-together areas that fit, that do not and that are taller than a page, a header as tall
// as the page.
const char kFlow[] = "screen height=14 width=40\n"
                     "  report \"paged\"\n"
                     "    format\n"
                     "      page_header\n"
                     "        print area=\"head\"\n"
                     "      page_footer\n"
                     "        print area=\"foot\"\n"
                     "      instance\n"
                     "        print area=\"body\"\n"
                     "        print area=\"body\"\n"
                     "        print area=\"body\"\n"
                     "        end_page\n"
                     "        print area=\"body\"\n"
                     "  report \"kept\"\n"
                     "    format\n"
                     "      instance\n"
                     "        print area=\"one\"\n"
                     "        print area=\"one\"\n"
                     "        print area=\"one\"\n"
                     "        print area=\"body\" area_keep_on_page=1\n"
                     "        print area=\"body\"\n"
                     "        print area=\"one\"\n"
                     "        print area=\"one\"\n"
                     "        print area=\"body\" area_keep_on_page=1\n"
                     "  report \"taller\"\n"
                     "    format\n"
                     "      instance\n"
                     "        print area=\"one\"\n"
                     "        print area=\"three\" area_keep_on_page=1\n"
                     "        print area=\"one\"\n"
                     "  report \"tall\"\n"
                     "    format\n"
                     "      page_header\n"
                     "        print area=\"head\"\n"
                     "        print area=\"head\"\n"
                     "      instance\n"
                     "        print area=\"one\"\n"
                     "        print area=\"one\"\n"
                     "label start_row=0 start_column=0 text=\"Head\"\n"
                     "box start_row=1 start_column=0 end_row=1 end_column=39 flags=0x0020\n"
                     "  edit name \"head\"\n"
                     "label start_row=2 start_column=0 text=\"body 1\"\n"
                     "label start_row=3 start_column=4 text=\"body 2\"\n"
                     "box start_row=4 start_column=0 end_row=4 end_column=39 flags=0x0020\n"
                     "  edit name \"body\"\n"
                     "label start_row=5 start_column=20 text=\"Foot\"\n"
                     "box start_row=6 start_column=0 end_row=6 end_column=39 flags=0x0020\n"
                     "  edit name \"foot\"\n"
                     "label start_row=7 start_column=2 text=\"one\"\n"
                     "box start_row=8 start_column=0 end_row=8 end_column=39 flags=0x0020\n"
                     "  edit name \"one\"\n"
                     "label start_row=9 start_column=0 text=\"t1\"\n"
                     "label start_row=10 start_column=0 text=\"t2\"\n"
                     "label start_row=11 start_column=0 text=\"t3\"\n"
                     "box start_row=12 start_column=0 end_row=12 end_column=39 flags=0x0020\n"
                     "  edit name \"three\"\n";

TEST_F(RwFlow, PagesFlowInTextAsTheGoldenShows)
{
    register_source("flow", kFlow);
    const std::string out = dir_.file("flow.txt");
    struct Case {
        const char *title;
        const char *request;
    };
    const Case cases[] = {
        {"no page length: one endless page, no footer", "flow!paged lines=0"},
        {"six lines a page: footers at the foot", "flow!paged lines=6"},
        {"a keep-together area that fits stays, one that does not moves whole", "flow!kept lines=5"},
        {"a keep-together area taller than a page starts on a page of its own and breaks", "flow!taller lines=2"},
        {"a header as tall as the page: the body goes on a page of its own", "flow!tall lines=2 nowarnings"},
    };
    std::string listing;
    for (const Case &c : cases) {
        EXPECT_EQ(sm_rw_runreport((std::string(c.request) + " overwrite driver=text output=" + out).c_str()), 0)
            << c.request << last_shown();
        listing += std::string("== ") + c.title + "\n" + shown_text(read_bytes(out)) + "\n";
    }
    test_support::expect_golden("report", "run_page_flow", listing);
}

TEST_F(RwFlow, AHeaderAsTallAsThePageLeavesTheBodyAPageOfItsOwn)
{
    register_source("flow", kFlow);
    EXPECT_EQ(run("flow!tall lines=2 showwarnings"), 0) << last_shown();
    // No line is lost below the foot: the warning once, and the body on the next page.
    EXPECT_EQ(flow(), (std::vector<std::string>{"draw Head @0", "draw Head @240", "end page @480", "draw one @0",
                                                "draw one @240"}));
    int warned = 0;
    for (const Shown &entry : shown())
        warned += entry.text.find("Page header or footer cannot fit on page.") != std::string::npos;
    EXPECT_EQ(warned, 1);
}

} // namespace
} // namespace rw_test
