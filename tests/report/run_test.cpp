// Running reports end to end: report screens written as sources, run by request texts into text
// files and onto the recording driver; parameters, missing fields and reports, run-control
// statuses, headers and footers, area heights, markers, subreports and their budgets, the
// running mark, metafiles played back, and several of these runs again to PostScript.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "report/run/rw_run.h"
#include "report/wizard/rw_wizard.h"
#include "tests/report/postscript_support.h"
#include "tests/report/report_sources.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_install.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_os.h"
#include "vnt/sm_rw.h"

namespace rw_test {
namespace {

// Fixture for the tests below. A run reaches a test in three ways: the text file that run_text
// reads back, the recording driver's log that flow() picks through, and the messages collected in
// shown(). The log and the messages are shared lists that outlive a single run, so a test that
// runs more than one case clears the list it is about to look at.
class RwRuns : public TreeTest {
protected:
    // The base tree is set up before any driver is registered, and TearDown goes the other way
    // round, freeing the drivers while the base tree still stands. The recording driver is added
    // under the name that requests give as driver=recording. Its log is emptied here because
    // entries from the previous test would otherwise show up in flow().
    void SetUp() override
    {
        TreeTest::SetUp();
        rw_drv_register_all();
        rw_drv_register("recording", recording_driver);
        driver_log().clear();
    }
    void TearDown() override
    {
        rw_drv_free_all();
        TreeTest::TearDown();
    }
    // Runs a request into a text file: the result and the file's text.
    std::pair<int, std::string> run_text(const std::string &request, const char *name = "out.txt")
    {
        // The caller's request comes first, so report arguments such as ("Ann") stay next to the
        // report's name and the options follow them. With overwrite among the options, one test
        // can run several requests into the same out.txt and each result holds the text of its own
        // run.
        const std::string out = dir_.file(name);
        const int result = sm_rw_runreport((request + " driver=text overwrite output=" + out).c_str());
        return {result, shown_text(read_bytes(out))};
    }
    // Looks for a part of a message, in every entry collected since the last clear and not just in
    // the newest. A message left by an earlier case would therefore satisfy a later check, which
    // is why loops over cases clear shown() first.
    bool shown_message(const std::string &text)
    {
        for (const Shown &entry : shown())
            if (entry.text.find(text) != std::string::npos)
                return true;
        return false;
    }
    test_support::TempDir dir_;
};

// A named box closes an area: "body" is the rows above the box, 0 and 1, and the box's own row
// does not print. The field starts at column 5, one past the blank after "Dear", which gives "Dear
// Ann". The second report asks for an area that is not there before it prints "body", so the text
// of "body" in its output proves that the run went on.
const char kLetter[] = "screen height=6 width=40\n"
                       "  report \"letter\"\n"
                       "    parameter \"who\"\n"
                       "    format\n"
                       "      instance\n"
                       "        print area=\"body\"\n"
                       "  report \"other\"\n"
                       "    format\n"
                       "      instance\n"
                       "        print area=\"nosuch\"\n"
                       "        print area=\"body\"\n"
                       "label start_row=0 start_column=0 text=\"Dear\"\n"
                       "field 1 start_row=0 start_column=5 length=10\n"
                       "  edit name \"who\"\n"
                       "label start_row=1 start_column=0 text=\"Thank you.\"\n"
                       "box start_row=2 start_column=0 end_row=2 end_column=39 flags=0x0020\n"
                       "  edit name \"body\"\n";

TEST_F(RwRuns, AnInstanceReportPrintsItsAreaWithItsParameters)
{
    register_source("letter", kLetter);
    auto [result, text] = run_text("letter (\"Ann\")");
    EXPECT_EQ(result, 0) << (shown().empty() ? "" : shown().back().text);
    EXPECT_EQ(text, "Dear Ann\nThank you.\n");
    // The argument is an expression worked out before it reaches the field: 2003+1 arrives as
    // 2004. Here the report is named after the "!", while the request before gave the file alone;
    // both run the same report.
    std::tie(result, text) = run_text("letter!letter (2003+1)");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(text, "Dear 2004\nThank you.\n");
    // This has to stand before the next run, whose missing area adds a message although its result
    // is still 0.
    EXPECT_TRUE(shown().empty());

    // An area the screen does not have is said and the run goes on.
    std::tie(result, text) = run_text("letter!other");
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(shown_message("Area not found in report-format screen."));
    // Report "other" declares no parameter, so the field stays empty and the line ends right after
    // "Dear", with no trailing blanks.
    EXPECT_EQ(text, "Dear\nThank you.\n");
    shown().clear();
    std::tie(result, text) = run_text("letter!nosuch");
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(shown_message("Named report not found."));
    // Counted after the failed run on purpose: a run that stops early must give back its run,
    // session and report handles just as the successful ones before it did.
    EXPECT_EQ(rw_handle_list_length(RW_HANDLE_RUN), 0);
    EXPECT_EQ(rw_handle_list_length(RW_HANDLE_SESSION), 0);
    EXPECT_EQ(rw_handle_list_length(RW_HANDLE_REPORT), 0);
}

TEST_F(RwRuns, ArgumentTextsBecomeValues)
{
    struct Case {
        const char *text;
        std::vector<std::string> values;
    };
    // Within parentheses the commas separate expressions, so 2*3 becomes "6", while a comma inside
    // quotes belongs to its value. Without parentheses blanks separate the words and quotes hold a
    // word together. An empty text and empty parentheses both give no values.
    const Case cases[] = {
        {"(1, 'a b', 2*3)", {"1", "a b", "6"}},
        {"  (\"x,y\")  ", {"x,y"}},
        {"a 'b c' d", {"a", "b c", "d"}},
        {"", {}},
        {"()", {}},
    };
    for (const Case &c : cases) {
        RwCellStack *values = rw_args_list(c.text);
        std::vector<std::string> got;
        // The list is linked through next and an empty one is a null pointer, so the loop body is
        // skipped for the last two cases. Each value is copied into a std::string here, because
        // the comparison comes after the list has been freed.
        for (RwCellStack *cell = values; cell; cell = cell->next)
            got.push_back(static_cast<const char *>(rw_cell_ptr(cell)));
        rw_args_free(values);
        EXPECT_EQ(got, c.values) << c.text;
    }
    // The first expression is good and the second breaks off after its operator. The check is on
    // the message alone; what the returned list holds is left open, but it is still handed back to
    // rw_args_free.
    RwCellStack *values = rw_args_list("(1, 2+)");
    EXPECT_TRUE(shown_message("Error occurred in report parameter evaluation."));
    rw_args_free(values);
}

TEST_F(RwRuns, AMissingParameterFieldStopsTheRun)
{
    std::string source = kLetter;
    // The 15 characters replaced are exactly the text parameter "who", quotes included. The field
    // on the screen keeps the name "who", so the parameter "whom" has nowhere to go. If that line
    // of kLetter is reworded, find gives npos and replace throws std::out_of_range.
    source.replace(source.find("parameter \"who\""), 15, "parameter \"whom\"");
    register_source("letter", source);
    const auto [result, text] = run_text("letter (1)");
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(shown_message("Parameter destination field not found."));
    EXPECT_EQ(text, "");
}

} // namespace
} // namespace rw_test

namespace rw_test {
namespace {

// The drawn texts with their positions and the ends of pages, from the recording driver's log.
std::vector<std::string> flow()
{
    // rfind with position 0 tests whether the entry begins with the text. A log entry starts with
    // one digit and a blank, which substr(2) drops, so "6 draw H @0" becomes "draw H @0". The
    // prefixes compared and the 2 must change together if the entries ever get another form.
    std::vector<std::string> out;
    for (const std::string &entry : driver_log())
        if (entry.rfind("6 draw", 0) == 0 || entry.rfind("4 end page", 0) == 0)
            out.push_back(entry.substr(2));
    return out;
}

// Heights to keep in mind for the expected positions: "head" is one line, "body" two (rows 2 and
// 3, between the boxes at rows 1 and 4) and "foot" one. The end_page stands between the third and
// the fourth body, so one run shows a break for want of room and a break on request.
const char kPaged[] = "screen height=8 width=40\n"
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
                      "label start_row=0 start_column=0 text=\"H\"\n"
                      "box start_row=1 start_column=0 end_row=1 end_column=39 flags=0x0020\n"
                      "  edit name \"head\"\n"
                      "label start_row=2 start_column=0 text=\"b1\"\n"
                      "label start_row=3 start_column=0 text=\"b2\"\n"
                      "box start_row=4 start_column=0 end_row=4 end_column=39 flags=0x0020\n"
                      "  edit name \"body\"\n"
                      "label start_row=5 start_column=0 text=\"F\"\n"
                      "box start_row=6 start_column=0 end_row=6 end_column=39 flags=0x0020\n"
                      "  edit name \"foot\"\n";

TEST_F(RwRuns, PagesBreakWithTheirHeadersAndFootersAtTheirFoot)
{
    register_source("paged", kPaged);
    EXPECT_EQ(sm_rw_runreport(("paged driver=recording lines=6 output=" + dir_.file("x")).c_str()), 0);
    // Six lines of 240 twips make a page of 1440. The header takes 0 to 240 and two bodies reach
    // 1200, where the footer needs the last line, so the third body moves on. On the second page
    // end_page comes when the text has reached 720, yet the footer still goes to 1200. The last
    // page gets its footer too, but the run ends without an "end page" entry.
    EXPECT_EQ(flow(), (std::vector<std::string>{
                          "draw H @0", "draw b1 @240", "draw b2 @480", "draw b1 @720", "draw b2 @960",
                          "draw F @1200", "end page @1440",                      // the third area does not fit
                          "draw H @0", "draw b1 @240", "draw b2 @480", "draw F @1200", "end page @1440", // end_page
                          "draw H @0", "draw b1 @240", "draw b2 @480", "draw F @1200"}));
    // Without a page length: no break, no footer; only the end_page action starts a page.
    driver_log().clear();
    EXPECT_EQ(sm_rw_runreport(("paged driver=recording lines=0 output=" + dir_.file("x") + " overwrite").c_str()), 0);
    // Three bodies of 480 after a header of 240 reach 1680, where end_page closes the page. The
    // header is drawn again on the new page, so headers do not depend on a page length as footers
    // do.
    EXPECT_EQ(flow(), (std::vector<std::string>{"draw H @0", "draw b1 @240", "draw b2 @480", "draw b1 @720",
                                                "draw b2 @960", "draw b1 @1200", "draw b2 @1440", "end page @1680",
                                                "draw H @0", "draw b1 @240", "draw b2 @480"}));
}

// A footer of two areas, the first ending with a blank line and the second starting with one:
// the blank lines meet (the page advances to the second area's top, which the first's bottom
// already reached), so the footer is as tall as it prints and ends at the page's foot.
const char kFooterGaps[] = "screen height=10 width=40\n"
                           "  report \"gaps\"\n"
                           "    format\n"
                           "      page_footer\n"
                           "        print area=\"f1\"\n"
                           "        print area=\"f2\"\n"
                           "      instance\n"
                           "        print area=\"body\"\n"
                           "        print area=\"body\"\n"
                           "        print area=\"body\"\n"
                           "        print area=\"body\"\n"
                           "label start_row=0 start_column=0 text=\"b\"\n"
                           "box start_row=1 start_column=0 end_row=1 end_column=39 flags=0x0020\n"
                           "  edit name \"body\"\n"
                           "label start_row=2 start_column=0 text=\"F1\"\n"
                           "box start_row=4 start_column=0 end_row=4 end_column=39 flags=0x0020\n"
                           "  edit name \"f1\"\n"
                           "label start_row=6 start_column=0 text=\"F2\"\n"
                           "box start_row=7 start_column=0 end_row=7 end_column=39 flags=0x0020\n"
                           "  edit name \"f2\"\n";

// Areas f1 and f2 are two lines each, four when simply added up. Reserving four would leave room
// for two body lines and end the footer short of the page's foot. With the shared blank line at
// 960 the footer runs from 720 to 1440. The fourth body line goes to a second page, where the
// footer stands at the same places.
TEST_F(RwRuns, FooterAreasWhoseBlankLinesMeetEndAtThePagesFoot)
{
    register_source("gaps", kFooterGaps);
    EXPECT_EQ(sm_rw_runreport(("gaps driver=recording lines=6 output=" + dir_.file("x")).c_str()), 0);
    // Three footer lines (F1, the blank lines met, F2) at the foot of six: three body lines.
    EXPECT_EQ(flow(), (std::vector<std::string>{"draw b @0", "draw b @240", "draw b @480", "draw F1 @720",
                                                "draw F2 @1200", "end page @1440", "draw b @0", "draw F1 @720",
                                                "draw F2 @1200"}));
}

// Runs appending to one text file on a 6-line page, in this process and as from a new one (the
// position carried between runs forgotten): every run starts a page of its own, so every page
// keeps its length; without a form feed between pages, blank lines fill the open one.
TEST_F(RwRuns, AppendingRunsKeepEveryPageItsLength)
{
    register_source("paged", kPaged);
    register_source("letter", kLetter);
    const std::string out = dir_.file("appended.txt");
    struct Case {
        const char *name;
        const char *request;
        // The text expected between the two runs' outputs. The letter fills two of the six lines,
        // so without a form feed four newlines complete its page: 2 + 4 = 6. In the "paged" case
        // the last page already ends with its footer at the foot, and a form feed alone separates
        // the runs.
        std::string expected; // the second run's output follows the first's
    } cases[] = {
        {"footer at the foot", "paged lines=6", "\\f"},
        {"open last page", "letter (\"Lee\") lines=6", "\\f"},
        {"open last page, feed lines", "letter (\"Lee\") lines=6 feedlines=0", "\n\n\n\n"},
    };
    for (const Case &c : cases) {
        for (bool new_process : {false, true}) {
            // Neither overwrite nor append is in the base, since the two runs of a pass differ in
            // just that word. The overwriting run starts the file afresh, so what the previous
            // pass appended does not count. Its text is read before the second run and serves as
            // both halves of the expected file.
            const std::string base = std::string(c.request) + " driver=text output=" + out;
            ASSERT_EQ(sm_rw_runreport((base + " overwrite").c_str()), 0) << c.name;
            const std::string first = shown_text(read_bytes(out));
            // With the carried position dropped, the appending run must produce the same bytes
            // without it. The reset belongs between the two runs; placed before the first one, it
            // would leave that run's position to be carried over.
            if (new_process)
                rw_carry_reset();
            ASSERT_EQ(sm_rw_runreport((base + " append").c_str()), 0) << c.name;
            EXPECT_EQ(shown_text(read_bytes(out)), first + c.expected + first) << c.name << (new_process ? " (new process)" : "");
        }
    }
}

// A report screen drawn for a window system (its cells and places in pixels kept with it) printed
// in characters: the text driver lays the report out in character cells, and what the drawing
// puts on a layout area's line stays out of the area, as it does under the window system; the
// PostScript driver places items as the screen's characters say.
const char kDrawn[] = "screen height=4 width=40\n"
                      "  edit pi_flags:44 \"10\"\n"
                      "  edit pi_flags:45 \"20\"\n"
                      "  report \"drawn\"\n"
                      "    format\n"
                      "      instance\n"
                      "        print area=\"body\"\n"
                      "label start_row=0 start_column=0 text=\"kept\"\n"
                      "  edit pi_flags:41 \"0\"\n  edit pi_flags:42 \"0\"\n  edit pi_flags:39 \"40\"\n  edit pi_flags:40 \"20\"\n"
                      "label start_row=1 start_column=0 text=\"online\"\n"
                      "  edit pi_flags:41 \"0\"\n  edit pi_flags:42 \"60\"\n  edit pi_flags:39 \"60\"\n  edit pi_flags:40 \"20\"\n"
                      "box start_row=2 start_column=0 end_row=2 end_column=39 flags=0x0020\n"
                      "  edit name \"body\"\n"
                      "  edit pi_flags:42 \"60\"\n";

TEST_F(RwRuns, ADrawingForAWindowSystemPrintedAsTextLeavesOutWhatItsAreasClip)
{
    register_source("drawn", kDrawn);
    auto [result, text] = run_text("drawn");
    EXPECT_EQ(result, 0) << (shown().empty() ? "" : shown().back().text);
    // The area keeps its height of two lines although the label of the second is left out, hence
    // the second newline with nothing before it.
    EXPECT_EQ(text, "kept\n\n") << "the area's second line stays, empty";
    const std::string ps = dir_.file("drawn.ps");
    ASSERT_EQ(sm_rw_runreport(("drawn driver=postscript overwrite output=" + ps).c_str()), 0);
    const std::string document = read_bytes(ps);
    // PostScript writes literal strings in parentheses, so the search is for a label drawn as one
    // whole string and not for its letters placed one by one.
    EXPECT_NE(document.find("(kept)"), std::string::npos);
    EXPECT_NE(document.find("(online)"), std::string::npos) << "laid out in the screen's characters";
}

TEST_F(RwRuns, MarkersNameTheAreasOfOlderScreens)
{
    // There are no boxes here: a row belongs to "totals" when it carries the text <<totals. The
    // marker may be a label of its own, as on row 0, or the tail of a label with other text, as on
    // row 2. Row 1 has none and drops out without leaving a blank line, so "Sum" follows "Total"
    // directly.
    register_source("marked", "screen height=4 width=40\n"
                              "  report \"m\"\n"
                              "    format\n"
                              "      instance\n"
                              "        print area=\"totals\"\n"
                              "label start_row=0 start_column=0 text=\"Total\"\n"
                              "label start_row=0 start_column=30 text=\"<<totals\"\n"
                              "label start_row=1 start_column=0 text=\"other\"\n"
                              "label start_row=2 start_column=0 text=\"Sum <<totals\"\n");
    const auto [result, text] = run_text("marked");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(text, "Total\nSum\n") << "the markers never print";
}

// No report here is called "nested", so a request with the file's name alone runs "main", the
// first one. The invocation "sub" has no file part and finds the report in its caller's own file.
// Two prints of the two-line area "s" make the subreport four lines high. Several tests build
// variants by replacing text in this source, so its wording and spacing matter to them.
const char kNested[] = "screen height=8 width=40\n"
                       "  report \"main\"\n"
                       "    format\n"
                       "      instance\n"
                       "        print area=\"top\"\n"
                       "        subreport report_invocation=\"sub\" report_reserve_lines=\"10\"\n"
                       "        print area=\"top\"\n"
                       "  report \"sub\"\n"
                       "    format\n"
                       "      instance\n"
                       "        print area=\"s\"\n"
                       "        print area=\"s\"\n"
                       "label start_row=0 start_column=0 text=\"top\"\n"
                       "box start_row=1 start_column=0 end_row=1 end_column=39 flags=0x0020\n"
                       "  edit name \"top\"\n"
                       "label start_row=2 start_column=0 text=\"s1\"\n"
                       "label start_row=3 start_column=0 text=\"s2\"\n"
                       "box start_row=4 start_column=0 end_row=4 end_column=39 flags=0x0020\n"
                       "  edit name \"s\"\n";

TEST_F(RwRuns, ASubreportFillsTheHeightItReserves)
{
    register_source("nested", kNested);
    EXPECT_EQ(sm_rw_runreport(("nested driver=recording output=" + dir_.file("x")).c_str()), 0)
        << (shown().empty() ? "" : shown().back().text);
    // 10 lines of 240 twips: its 4 lines, then 6 blank ones.
    EXPECT_EQ(flow(), (std::vector<std::string>{"draw top @0", "draw s1 @240", "draw s2 @480", "draw s1 @720",
                                                "draw s2 @960", "draw top @2640"}));
    EXPECT_EQ(rw_handle_list_length(RW_HANDLE_RUN), 0);
    EXPECT_EQ(rw_handle_list_length(RW_HANDLE_REPORT), 0);
}

// A subreport whose request fails without a word (a value that is no number) leaves the rest of
// its caller's instance to run; one naming a report that is not there says so and stops it.
TEST_F(RwRuns, ASubreportRequestThatFailsQuietlyLeavesTheCallerRunning)
{
    const struct Case {
        const char *file;
        const char *invocation;
        int result;
        std::vector<std::string> flow;
    } cases[] = {
        {"quiet", "sub lines=x", 0, {"draw top @0", "draw top @240"}},
        {"missing", "nosuch", -1, {"draw top @0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.invocation);
        std::string source = kNested;
        const std::string from = "report_invocation=\"sub\"";
        source.replace(source.find(from), from.size(), std::string("report_invocation=\"") + c.invocation + "\"");
        register_source(c.file, source);
        driver_log().clear();
        EXPECT_EQ(sm_rw_runreport((std::string(c.file) + " driver=recording overwrite output=" + dir_.file("x")).c_str()),
                  c.result);
        EXPECT_EQ(flow(), c.flow);
    }
}

} // namespace
} // namespace rw_test

namespace rw_test {
namespace {

// The installed function receives nothing but a string, so the test and answer_call meet in this
// static value: the test sets it before a run and the function returns it as the status. The list
// in marks() carries what the function saw back the other way.
int &answer()
{
    static int value = 0;
    return value;
}

std::vector<int> &marks()
{
    static std::vector<int> list;
    return list;
}

// An installed function for call actions: notes the running mark, answers what the test set.
int answer_call(const char *)
{
    marks().push_back(rw_run_marked());
    return answer();
}

// The call stands between two areas of the first instance, and a second instance follows. The
// number of "B" lines thus tells how far a status reaches: two when nothing is stopped, one when
// the first instance is cut short, none when the second instance is dropped too.
const char kCalls[] = "screen height=4 width=40\n"
                      "  report \"calls\"\n"
                      "    format\n"
                      "      instance\n"
                      "        print area=\"a\"\n"
                      "        call_status function_call=\"answer_call\"\n"
                      "        print area=\"b\"\n"
                      "      instance\n"
                      "        print area=\"b\"\n"
                      "label start_row=0 start_column=0 text=\"A\"\n"
                      "box start_row=1 start_column=0 end_row=1 end_column=39 flags=0x0020\n"
                      "  edit name \"a\"\n"
                      "label start_row=2 start_column=0 text=\"B\"\n"
                      "box start_row=3 start_column=0 end_row=3 end_column=39 flags=0x0020\n"
                      "  edit name \"b\"\n";

TEST_F(RwRuns, CallResultsStopRowsReportsOrTheRun)
{
    register_source("calls", kCalls);
    FuncEntry entry{"answer_call", SM_FUNC(answer_call), SM_LANG_C, 0, 0, 0};
    // The installed name must be the one written in the source's function_call, as that text is
    // how the action finds the function. The count is passed by address and therefore needs a
    // variable.
    int count = 1;
    sm_install(SM_LIST_CONTROL, &entry, &count);
    struct Case {
        int answer;
        int result;
        const char *text;
        bool abnormal;
    };
    // For status 2 the text is "A\nB\n": the first instance loses its "B" and the second still
    // prints its own. Statuses 4 and 5 give the same text and result here, because a run of a
    // single report has no caller in which they could differ.
    const Case cases[] = {
        {0, 0, "A\nB\nB\n", false},  // carry on
        {2, 0, "A\nB\n", false},     // the rest of this Instance's actions
        {4, 0, "A\n", false},        // the rest of the report
        {5, 0, "A\n", false},        // everything, and the run still succeeds
        {-1, -1, "A\n", true},       // abort: "Abnormal termination." as nothing else was shown
    };
    for (const Case &c : cases) {
        shown().clear();
        marks().clear();
        answer() = c.answer;
        // Sets the mark to 0 and keeps the former value. With a known 0 before the run, the 1
        // noted during the call and the 0 found afterwards can both be put down to the run itself.
        // The former value is restored at the end of each pass.
        const int before = rw_run_mark(0);
        const auto [result, text] = run_text("calls");
        EXPECT_EQ(result, c.result) << c.answer;
        EXPECT_EQ(text, c.text) << c.answer;
        EXPECT_EQ(shown_message("Abnormal termination."), c.abnormal) << c.answer;
        // One element also means that the call action ran exactly once, whatever status it
        // returned.
        EXPECT_EQ(marks(), std::vector<int>{1}) << "marked while it runs";
        EXPECT_EQ(rw_run_marked(), 0) << "and the mark put back after";
        rw_run_mark(before);
    }
}

TEST_F(RwRuns, TheRwrunStatementTakesItsOperandAsTheOutputFile)
{
    register_source("letter", kLetter);
    const std::string out = dir_.file("rwrun.txt");
    const std::string request = "letter!letter(\"Eve\") " + out;
    // The second argument chooses the statement: with 0 the word after the report's arguments is
    // taken as the output file, with 1 the very same text is refused. The cast is there because
    // the function takes a non-const char pointer.
    EXPECT_EQ(sm_rw_ctrl(RW_OP_RUN, 0, const_cast<char *>(request.c_str()), -9), 0);
    EXPECT_EQ(shown_text(read_bytes(out)), "Dear Eve\nThank you.\n");
    EXPECT_EQ(sm_rw_ctrl(RW_OP_RUN, 1, const_cast<char *>(request.c_str()), -9), -1)
        << "runreport takes no operand";
    EXPECT_TRUE(shown_message("Unrecognized argument."));
}

} // namespace
} // namespace rw_test

namespace rw_test {
namespace {

TEST_F(RwRuns, ScriptStatementsPutEachRunsResultInTheReturnVariable)
{
    register_source("letter", kLetter);
    test_support::Settings settings;
    // The script is written into the temporary folder, so the search path has to point there
    // before sm_kslpublic can find "rwscript" by its bare name.
    settings.set(SM_OS_PATH, dir_.path());
    // A name in the working folder: a statement's text is colon-expanded and takes backslashes
    // as escapes, which a Windows path has.
    const std::string out = "rw_script_test.txt";
    // Each procedure makes st its return variable, runs one statement and returns st, so the value
    // of sm_kslcall is the statement's own result. The two bad ones fail for different reasons: a
    // report that is not there, and an option that is not known. The good runreport needs
    // overwrite, since the rwrun before it has already written the same file.
    test_support::write_file(dir_.file("rwscript.ksl"),
                             "proc good_rwrun\nvars st\nretvar st\nrwrun letter(\"Kim\") " + out +
                                 "\nreturn st\n"
                                 "proc bad_rwrun\nvars st\nretvar st\nrwrun nosuch\nreturn st\n"
                                 "proc good_runreport\nvars st\nretvar st\nrunreport letter(\"Lee\") driver=text "
                                 "overwrite output=" + out + "\nreturn st\n"
                                 "proc bad_runreport\nvars st\nretvar st\nrunreport letter driver=text nosuchoption\n"
                                 "return st\n");
    ASSERT_EQ(sm_kslpublic("rwscript"), 0);
    EXPECT_EQ(sm_kslcall("good_rwrun"), 0);
    EXPECT_EQ(shown_text(read_bytes(out)), "Dear Kim\nThank you.\n");
    EXPECT_EQ(sm_kslcall("bad_rwrun"), -1);
    EXPECT_EQ(sm_kslcall("good_runreport"), 0);
    EXPECT_EQ(shown_text(read_bytes(out)), "Dear Lee\nThank you.\n");
    EXPECT_EQ(sm_kslcall("bad_runreport"), -1);
    sm_kslunload("rwscript");
    // The output lies in the working folder and not under dir_, so the test has to delete it
    // itself.
    std::remove(out.c_str());
}

} // namespace
} // namespace rw_test

namespace rw_test {
namespace {

TEST_F(RwRuns, APlayedMetafileGivesThePagesADirectRunGives)
{
    register_source("paged", kPaged);
    const std::string metafile = dir_.file("paged.rwm");
    // The same page on both drivers (the metafile driver has margins of its own).
    const std::string page = "paged lines=6 topmargin=0 bottommargin=0 leftmargin=0 rightmargin=0";
    // One request text serves the metafile run and the direct run; they differ in driver and
    // output alone. Played pages that differ from the direct ones can then be blamed on the
    // recording or the playing.
    ASSERT_EQ(sm_rw_runreport((page + " driver=rwmetafile output=" + metafile).c_str()), 0);
    const auto [result, direct] = run_text(page);
    ASSERT_EQ(result, 0);
    const std::string played = dir_.file("played.txt");
    EXPECT_EQ(sm_rw_play_metafile((metafile + " frompage=2 topage=3 driver=text output=" + played).c_str()), 0)
        << (shown().empty() ? "" : shown().back().text);
    // The direct run's pages 2 and 3.
    const std::size_t second = direct.find("\\f") + 2;
    EXPECT_EQ(shown_text(read_bytes(played)), direct.substr(second));
    EXPECT_EQ(sm_rw_play_metafile((dir_.file("nosuch.rwm") + " driver=text output=" + played).c_str()), -1);
    EXPECT_EQ(sm_rw_play_metafile((metafile + " view").c_str()), -1) << "the viewer's screen is in no open library";
}

} // namespace
} // namespace rw_test

namespace rw_test {
namespace {

std::vector<int> &report_counts()
{
    static std::vector<int> list;
    return list;
}

// Called from within a subreport to count the reports open at that moment. The list's length gives
// the slots to go through, and a slot may answer null, so the length alone would not do as the
// count. A handle is built with the list's kind above bit 24 and the slot's index below, so slot 2
// becomes (kind << 24) | 2.
int count_reports(const char *)
{
    int open = 0;
    for (int i = 0; i < rw_handle_list_length(RW_HANDLE_REPORT); i++)
        if (rw_handle_get(RW_HANDLE_REPORT, (static_cast<RwHandle>(RW_HANDLE_REPORT) << 24) | static_cast<RwHandle>(i)))
            open++;
    report_counts().push_back(open);
    return 0;
}

// Gives kNested another invocation and takes its reserved height away, so what follows the
// subreport comes right after its last line. The extra text goes in before the first print of "s"
// and so becomes the first action of "sub"; a length of 0 makes replace insert. A searched text
// that is no longer in kNested makes replace throw.
std::string nested_with(const std::string &invocation, const std::string &extra = std::string())
{
    std::string source = kNested;
    source.replace(source.find("report_invocation=\"sub\" report_reserve_lines=\"10\""),
                   std::strlen("report_invocation=\"sub\" report_reserve_lines=\"10\""),
                   "report_invocation=\"" + invocation + "\"");
    if (!extra.empty())
        source.replace(source.find("        print area=\"s\"\n"), 0, extra);
    return source;
}

TEST_F(RwRuns, ClosepageStartsASubreportOnANewPageOfTheSharedDevice)
{
    register_source("nested", nested_with("sub closepage"));
    EXPECT_EQ(sm_rw_runreport(("nested driver=recording output=" + dir_.file("x")).c_str()), 0);
    // The page ends at 240, after the caller's first line, and the subreport begins at 0 on the
    // next. Its four lines reach 960, where the caller goes on: closepage breaks before the
    // subreport, not after it, and both reports draw into one log.
    EXPECT_EQ(flow(), (std::vector<std::string>{"draw top @0", "end page @240", "draw s1 @0", "draw s2 @240",
                                                "draw s1 @480", "draw s2 @720", "draw top @960"}));
}

TEST_F(RwRuns, AReportOpenInTheRunChainIsNotOpenedAgain)
{
    // The invocation names the caller's own file in full, as it would name another one. The count
    // is taken while "main" waits for "sub", and it is 1 although two reports of the file are in
    // progress.
    register_source("nested", nested_with("nested!sub", "        call_status function_call=\"count_reports\"\n"));
    FuncEntry entry{"count_reports", SM_FUNC(count_reports), SM_LANG_C, 0, 0, 0};
    int count = 1;
    sm_install(SM_LIST_CONTROL, &entry, &count);
    report_counts().clear();
    EXPECT_EQ(sm_rw_runreport(("nested driver=recording output=" + dir_.file("x")).c_str()), 0);
    EXPECT_EQ(report_counts(), std::vector<int>{1});
    EXPECT_EQ(rw_handle_list_length(RW_HANDLE_REPORT), 0);
    // The six are the two "top" lines and the four lines of "sub": nothing is lost and no page end
    // comes between them.
    EXPECT_EQ(flow().size(), 6u);
}

TEST_F(RwRuns, AHeaderTallerThanThePageIsWarnedOnceAndTheRunGoesOn)
{
    // The header area is three lines high and the page in the request has two, so no page can hold
    // it.
    register_source("tall", "screen height=6 width=40\n"
                            "  report \"tall\"\n"
                            "    format\n"
                            "      page_header\n"
                            "        print area=\"head\"\n"
                            "      instance\n"
                            "        print area=\"body\"\n"
                            "        print area=\"body\"\n"
                            "label start_row=0 start_column=0 text=\"H1\"\n"
                            "label start_row=1 start_column=0 text=\"H2\"\n"
                            "label start_row=2 start_column=0 text=\"H3\"\n"
                            "box start_row=3 start_column=0 end_row=3 end_column=39 flags=0x0020\n"
                            "  edit name \"head\"\n"
                            "label start_row=4 start_column=0 text=\"b\"\n"
                            "box start_row=5 start_column=0 end_row=5 end_column=39 flags=0x0020\n"
                            "  edit name \"body\"\n");
    EXPECT_EQ(sm_rw_runreport(("tall lines=2 showwarnings driver=recording output=" + dir_.file("x")).c_str()), 0);
    // The header does not fit for either of the two body lines, yet one warning is expected. The
    // comparison adds 1 for each matching message, so a repeated warning would be counted.
    int warned = 0;
    for (const Shown &entry : shown())
        warned += entry.text.find("Page header or footer cannot fit on page.") != std::string::npos;
    EXPECT_EQ(warned, 1);
    const auto drawn = flow();
    // Three header lines on pages of two lines end one line down a page, and that is where both
    // body lines are drawn, at 240.
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "draw b @240"), 2) << "each body line after its header";
}

} // namespace
} // namespace rw_test

namespace rw_test {
namespace {

const char kKept[] = "screen height=6 width=40\n"
                     "  report \"kept\"\n"
                     "    format\n"
                     "      instance\n"
                     "        print area=\"one\"\n"
                     "        print area=\"one\"\n"
                     "        print area=\"three\" area_keep_on_page=1\n"
                     "        print area=\"three\"\n"
                     "label start_row=0 start_column=0 text=\"a\"\n"
                     "box start_row=1 start_column=0 end_row=1 end_column=39 flags=0x0020\n"
                     "  edit name \"one\"\n"
                     "label start_row=2 start_column=0 text=\"k1\"\n"
                     "label start_row=3 start_column=0 text=\"k2\"\n"
                     "label start_row=4 start_column=0 text=\"k3\"\n"
                     "box start_row=5 start_column=0 end_row=5 end_column=39 flags=0x0020\n"
                     "  edit name \"three\"\n";

TEST_F(RwRuns, AKeepTogetherAreaMovesWholeToTheNextPage)
{
    register_source("kept", kKept);
    EXPECT_EQ(sm_rw_runreport(("kept lines=4 driver=recording output=" + dir_.file("x")).c_str()), 0);
    // Kept: the block moves whole; not kept: the same lines break where the page is full.
    EXPECT_EQ(flow(), (std::vector<std::string>{"draw a @0", "draw a @240", "end page @480", "draw k1 @0",
                                                "draw k2 @240", "draw k3 @480", "draw k1 @720", "end page @960",
                                                "draw k2 @0", "draw k3 @240"}));
}

} // namespace
} // namespace rw_test

namespace rw_test {
namespace {

// Three reports deep: "main" reserves 3 lines for "outer", which prints nothing itself and
// reserves 10 for "inner", which prints two. The reserve inside is deliberately larger than the
// one around it.
const char kCapped[] = "screen height=6 width=40\n"
                       "  report \"main\"\n"
                       "    format\n"
                       "      instance\n"
                       "        print area=\"top\"\n"
                       "        subreport report_invocation=\"outer\" report_reserve_lines=\"3\"\n"
                       "        print area=\"top\"\n"
                       "  report \"outer\"\n"
                       "    format\n"
                       "      instance\n"
                       "        subreport report_invocation=\"inner\" report_reserve_lines=\"10\"\n"
                       "  report \"inner\"\n"
                       "    format\n"
                       "      instance\n"
                       "        print area=\"s\"\n"
                       "label start_row=0 start_column=0 text=\"top\"\n"
                       "box start_row=1 start_column=0 end_row=1 end_column=39 flags=0x0020\n"
                       "  edit name \"top\"\n"
                       "label start_row=2 start_column=0 text=\"s1\"\n"
                       "label start_row=3 start_column=0 text=\"s2\"\n"
                       "box start_row=4 start_column=0 end_row=4 end_column=39 flags=0x0020\n"
                       "  edit name \"s\"\n";

TEST_F(RwRuns, ANestedSubreportIsCappedByTheHeightLeftToItsCaller)
{
    register_source("capped", kCapped);
    EXPECT_EQ(sm_rw_runreport(("capped driver=recording output=" + dir_.file("x")).c_str()), 0);
    // The inner run may take the 3 lines its caller reserved, not the 10 it asks for.
    EXPECT_EQ(flow(), (std::vector<std::string>{"draw top @0", "draw s1 @240", "draw s2 @480", "draw top @960"}));
}

} // namespace
} // namespace rw_test

namespace rw_test {
namespace {

// The runs above again to PostScript: a letter with its parameter, pages with their headers and
// footers, a block kept whole and a capped subreport print the pages and the words their text
// runs print (the same request, margins 0 for both drivers).
TEST_F(RwRuns, RunsPrintToPostScriptWhatTheyPrintAsText)
{
    struct Case {
        const char *name;
        const char *source;
        const char *request;
    };
    // A case's name is the one its source is registered under, so the request has to begin with
    // it. The capped report takes five lines in all, one "top", three reserved and another "top",
    // and so fits on one page of eight.
    const Case cases[] = {
        {"letter", kLetter, "letter (\"Ann\")"},
        {"paged", kPaged, "paged lines=6"},
        {"kept", kKept, "kept lines=4"},
        {"capped", kCapped, "capped lines=8"},
    };
    for (const Case &c : cases) {
        register_source(c.name, c.source);
        expect_postscript_run_like_text(dir_, c.name, c.request);
    }
}

} // namespace
} // namespace rw_test
