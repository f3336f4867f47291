// Report requests: the name forms of the first word, the option table with its four key=value
// spellings and pass-through texts, the conflicts that refuse a request, mode 5's one operand,
// RWOPTIONS, requests for a middleware server, and texts that must not be read past.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "report/run/rw_run.h"
#include "report/viewer/rw_viewer.h"
#include "tests/report/output_support.h"
#include "vnt/sm_middleware.h"
#include "vnt/sm_rw.h"
#include "vnt/sm_setup.h"

namespace {

using namespace rw_test;

// Successive calls of parse fill the same request_. Each parse starts afresh: file is null again
// after a subreport name, although the parse before it had set one, so a test can read the members
// after each call without freeing between them.
class RwRequests : public OutputTest {
protected:
    // The member is value-initialised, so rw_request_free first meets a request of null pointers,
    // and each test starts from the state that call leaves behind.
    void SetUp() override
    {
        OutputTest::SetUp();
        rw_request_free(&request_);
    }
    void TearDown() override
    {
        rw_request_free(&request_);
        OutputTest::TearDown();
    }
    // Runs the two stages a request goes through. The splitter is expected to answer 0 even for
    // texts that are refused later. The parser's answer is returned: 0 for an accepted request, 1
    // for an unknown word or a number it cannot take, 2 for a missing value, a conflict or an
    // empty text.
    int parse(const std::string &text, int flags = RW_SPLIT_REQUEST, int single_is_report = 0)
    {
        std::vector<std::string> words;
        EXPECT_EQ(rw_args_split(text.c_str(), flags, words), 0);
        return rw_args_parse(words, &request_, single_is_report);
    }
    // Building a std::string from a null pointer is undefined, so null becomes "(null)". That also
    // keeps an option that was not given apart from one holding an empty text.
    static std::string s(const char *text) { return text ? text : "(null)"; }
    RwRunRequest request_{};
};

TEST_F(RwRequests, NamesArgumentsAndOptionsComeApart)
{
    ASSERT_EQ(parse("sales.rpt!monthly (2003, 'A B') driver=text output=out.txt"), 0);
    EXPECT_EQ(s(request_.file), "sales.rpt");
    EXPECT_EQ(s(request_.report), "monthly");
    EXPECT_EQ(s(request_.args), "(2003, 'A B')");
    EXPECT_EQ(s(request_.driver), "text");
    EXPECT_EQ(s(request_.output), "out.txt");
    // Options passed on are quoted again word by word, each with a space before it, while the
    // request member further down keeps only the name and the arguments.
    EXPECT_EQ(s(request_.output_options), " \"driver=text\" \"output=out.txt\"");
    EXPECT_EQ(s(request_.layout_options), "");
    EXPECT_EQ(s(request_.request), "sales.rpt!monthly (2003, 'A B')");

    ASSERT_EQ(parse("monthly@sales.rpt"), 0);
    EXPECT_EQ(s(request_.file), "sales.rpt");
    EXPECT_EQ(s(request_.report), "monthly");
    ASSERT_EQ(parse("'my sales.rpt'!monthly"), 0);
    EXPECT_EQ(s(request_.file), "my sales.rpt");
    ASSERT_EQ(parse("monthly", RW_SPLIT_NESTED, 1), 0);
    EXPECT_EQ(s(request_.file), "(null)") << "a subreport's single name is a report of the same file";
    EXPECT_EQ(s(request_.report), "monthly");
}

// What the report browser asks for comes apart into the file, the report and the arguments it
// was built from (one double-quoted word); a file name a user puts in double quotes stays whole.
TEST_F(RwRequests, TheBrowsersRequestsComeApartAsTheyWereBuilt)
{
    // The first members are what the browser is given, the parsed_ ones what must come back. A
    // report called "(main)" comes back as no report name at all, hence "(null)" in those rows.
    struct Case {
        std::string file, report;
        std::vector<std::string> args;
        std::string parsed_file, parsed_report, parsed_args;
    } cases[] = {
        {"/d/reports", "note", {}, "/d/reports", "note", "(null)"},
        {"a b.lib", "(main)", {}, "a b.lib", "(null)", "(null)"},
        {"my reports.lib", "sales", {"1996", "\"x\""}, "my reports.lib", "sales", "(1996,\"x\")"},
        {"it's.lib", "sales", {}, "it's.lib", "sales", "(null)"},
        {"say \"hi\".lib", "sales", {"1"}, "say \"hi\".lib", "sales", "(1)"},
        {"C:\\reports\\x.lib", "(main)", {}, "C:\\reports\\x.lib", "(null)", "(null)"},
        {"my 'best' \"q\".lib", "(main)", {}, "my 'best' \"q\".lib", "(null)", "(null)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        RwBrowser browser;
        browser.file = c.file;
        browser.report = c.report;
        // Each argument is quoted on its own before the request is built. The values 1996 and "x"
        // come back as one text, (1996,"x"), with the quotes of the second still in it.
        for (const std::string &arg : c.args)
            browser.args.push_back(rw_browse_quote(arg));
        // Destination 2 makes the built request ask for printing, which the check of print at the
        // end of the loop relies on.
        browser.destination = 2;
        ASSERT_EQ(parse(rw_browse_request(&browser)), 0);
        EXPECT_EQ(s(request_.file), c.parsed_file);
        EXPECT_EQ(s(request_.report), c.parsed_report);
        EXPECT_EQ(s(request_.args), c.parsed_args);
        EXPECT_TRUE(request_.print);
    }
    ASSERT_EQ(parse("\"my file.lib\" view"), 0);
    EXPECT_EQ(s(request_.file), "my file.lib");
    EXPECT_EQ(s(request_.report), "(null)");
}

TEST_F(RwRequests, OptionsTakeTheirValuesInEverySpelling)
{
    // A null output means that only the result is compared, because the request was not accepted
    // and its members say nothing useful.
    struct Case {
        const char *text;
        int result;
        const char *output;
    };
    const Case cases[] = {
        {"r output=x", 0, "x"},       {"r output = x", 0, "x"}, {"r output= x", 0, "x"},
        {"r output =x", 0, "x"},      {"r OUTPUT=x", 0, "x"},   {"r outp=x", 1, nullptr},
        {"r output", 2, nullptr},     {"r output =", 2, nullptr}, {"r output='a b'", 0, "a b"},
    };
    for (const Case &c : cases) {
        // Cleared for each spelling, so that the count below belongs to this one alone: one
        // message for the unknown word (result 1), none for a missing value (result 2).
        shown().clear();
        EXPECT_EQ(parse(c.text), c.result) << c.text;
        if (c.output) {
            EXPECT_EQ(s(request_.output), c.output) << c.text;
        }
        EXPECT_EQ(shown().size(), c.result == 1 ? 1u : 0u) << c.text;
    }
    ASSERT_EQ(parse("r outp=x"), 1);
    EXPECT_NE(shown().back().text.find("outp=x"), std::string::npos) << "the word is named";

    ASSERT_EQ(parse("r printer=lp1 print"), 0);
    EXPECT_EQ(s(request_.printer), "lp1");
    EXPECT_EQ(request_.print, 1);
    EXPECT_EQ(request_.printtofile, 0);
    ASSERT_EQ(parse("r lines=10 columns=80 landscape closepage feedlines=3 fixedlength frompage=2"), 0);
    // Paper sizes are kept in thousandths, so 10 lines become 10000 and 80 columns become 80000.
    // The units are packed into one flag word, the height's shifted up by RW_UNITS_HEIGHT and the
    // width's in the low bits.
    EXPECT_EQ(request_.layout.paper_height, 10000);
    EXPECT_EQ(request_.layout.paper_width, 80000);
    EXPECT_EQ(request_.layout.unit_flags, (RW_UNIT_CELLS << RW_UNITS_HEIGHT) | RW_UNIT_CELLS);
    EXPECT_EQ(request_.layout.orientation, 1);
    EXPECT_EQ(request_.closepage, 1);
    EXPECT_EQ(request_.frompage, 2);
    // An option that was not given reads -1 here, which keeps it apart from a real page number.
    EXPECT_EQ(request_.topage, -1);
    ASSERT_NE(request_.layout.settings, nullptr);
    const auto *text = reinterpret_cast<const RwTextSettings *>(request_.layout.settings);
    EXPECT_EQ(text->feed_lines, 3);
    EXPECT_EQ(text->fixed_length, 1);
    // Of the seven options in this request just lines, columns and closepage are passed on as
    // layout text. The first two are quoted as key=value words and closepage stands bare.
    EXPECT_EQ(s(request_.layout_options), " \"lines=10\" \"columns=80\" closepage");
}

TEST_F(RwRequests, ConflictingOptionsRefuseTheRequestWithoutAMessage)
{
    const char *const refused[] = {
        "r overwrite append",         "r portrait landscape", "r showwarnings nowarnings",
        "r fixedlength varlength",    "r _url output=x",      "r _svc spool=lp",
        "r _url view print printtofile remote async overwrite append",
    };
    for (const char *text : refused)
        EXPECT_EQ(parse(text), 2) << text;
    // The values fail as numbers, not as conflicts, hence 1 and not 2. For instance 555555555
    // lines in thousandths would be 555555555000, far above the 2147483647 that a 32-bit int
    // holds.
    for (const char *bad : {"r lines=abc", "r lines=555555555", "r columns=-99999999999", "r frompage=99999999999"})
        EXPECT_EQ(parse(bad), 1) << bad;
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(parse(""), 2);
    EXPECT_EQ(parse("r remote async _url"), 0);
    EXPECT_EQ(request_.remote, 1);
    EXPECT_EQ(request_.async, 0) << "a web caller never runs asynchronously";
    // Naming a service is enough to make the request remote, without the word itself.
    EXPECT_EQ(parse("r service=billing"), 0);
    EXPECT_EQ(request_.remote, 1);
}

// Stands in for the environment and answers for RWOPTIONS alone. The text is a static array
// because the hook hands out a char pointer that must outlive the call.
char *rwoptions_environment(const char *name)
{
    static char value[] = "driver=postscript nowarnings";
    return std::strcmp(name, "RWOPTIONS") == 0 ? value : nullptr;
}

TEST_F(RwRequests, RwrunTakesOneOperandAfterTheNameAndRwoptionsBeforeIt)
{
    SmGetenvHook previous = sm_set_getenv_hook(rwoptions_environment);
    // RW_SPLIT_OPTIONS brings in the words of RWOPTIONS ahead of the request's own, and
    // RW_SPLIT_ONE lets one bare word after the name stand for the output file.
    const int flags = RW_SPLIT_REQUEST | RW_SPLIT_OPTIONS | RW_SPLIT_ONE;
    ASSERT_EQ(parse("r driver=text", flags), 0);
    EXPECT_EQ(s(request_.driver), "text") << "the request's own word comes later and wins";
    // The word nowarnings from RWOPTIONS is stored as 1. Without it the member stays -1, as the
    // last parse of this test shows.
    EXPECT_EQ(request_.warnings, 1);
    ASSERT_EQ(parse("r out.txt", flags), 0);
    EXPECT_EQ(s(request_.output), "out.txt");
    shown().clear();
    ASSERT_EQ(parse("r out.txt extra", flags), 0);
    EXPECT_EQ(shown().size(), 1u) << "a further word is refused and dropped";
    ASSERT_EQ(parse("r driver=text", RW_SPLIT_REQUEST), 0);
    EXPECT_EQ(request_.warnings, -1) << "RWOPTIONS only where asked for";
    sm_set_getenv_hook(previous);
}

std::vector<std::string> &hook_records()
{
    static std::vector<std::string> records;
    return records;
}

// Joins the members of a run with "|" so that one comparison covers them all. The texts must not
// be null, since they go straight into strings; options that were not given arrive empty.
// Answering 0 is what makes sm_rw_runreport succeed.
int recording_middleware(int code, int, void *data)
{
    if (code == SM_MW_RUN_REPORT) {
        const auto *run = static_cast<const SmMwReportRun *>(data);
        hook_records().push_back(std::string(run->service) + "|" + run->request + "|" + run->output_options + "|" +
                                 run->layout_options + "|" + std::to_string(run->async));
    }
    return 0;
}

TEST_F(RwRequests, RemoteRequestsGoToTheMiddlewareServer)
{
    // No middleware hook is set yet, so the remote request fails with a message instead of being
    // run locally.
    EXPECT_EQ(sm_rw_runreport("sales.rpt remote output=x"), -1);
    ASSERT_FALSE(shown().empty());
    EXPECT_NE(shown().back().text.find("Remote arg specified when not in 3-tier version."), std::string::npos);
    hook_records().clear();
    SmMiddlewareHook previous = sm_set_middleware_hook(recording_middleware);
    EXPECT_EQ(sm_rw_runreport("sales.rpt!m (1) remote async output=x closepage"), 0);
    EXPECT_EQ(sm_rw_runreport("sales.rpt service=billing"), 0);
    sm_set_middleware_hook(previous);
    // The first request names no service and gets sm_run_report; the second carries its own
    // service, no options and async 0, which gives "billing|sales.rpt|||0".
    EXPECT_EQ(hook_records(), (std::vector<std::string>{"sm_run_report|sales.rpt!m (1)| \"output=x\"| closepage|1",
                                                        "billing|sales.rpt|||0"}));
}

TEST_F(RwRequests, BadRequestTextsGetAClearResultAndOpenNothing)
{
    const std::string first(100000, 'a');
    std::string many = "r";
    for (int i = 0; i < 10000; i++)
        many += " print";
    const std::string texts[] = {"r 'unbalanced", "r \"x output=y", "r trailing\\", "r (1, 'a", "\\", "'",
                                 "(", "r output=\\", first, first + " driver=text", many, "r\t\t", "!", "@"};
    for (const std::string &text : texts) {
        std::vector<std::string> words;
        // Open quotes, a trailing backslash and lone punctuation must all pass the splitter with
        // 0. What the parser then answers is left open; the loop only demands that it comes back.
        ASSERT_EQ(rw_args_split(text.c_str(), RW_SPLIT_REQUEST, words), 0);
        rw_args_parse(words, &request_, 0);
    }
    ASSERT_EQ(parse(first), 0);
    EXPECT_EQ(std::strlen(request_.file), first.size());
    ASSERT_EQ(parse(many), 0);
    EXPECT_EQ(request_.print, 1);
    // A request that does not parse opens no output file.
    const std::string out = dir_.file("never.txt");
    // The unknown word outp stands after a valid output option, so the output name has already
    // been read when the request is refused.
    EXPECT_EQ(sm_rw_runreport(("nosuch output=" + out + " outp=1").c_str()), -1);
    EXPECT_FALSE(std::ifstream(out).good());
}

} // namespace
