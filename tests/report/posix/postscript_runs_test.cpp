// Whole reports run to PostScript: ghostscript reads what a run writes and finds in it the words
// the text driver prints for the same request, in the same order, page after page.
#include <algorithm>
#include <cctype>

#include "tests/report/chart_support.h"
#include "tests/report/postscript_support.h"
#include "tests/report/report_sources.h"
#include "vnt/sm_rw.h"

namespace rw_test {
namespace {

// Both output files of a run, text and PostScript, go in dir_, which ghostscript also uses for its
// captured output. The drivers are registered for each test and freed after it, so a test here can
// name driver=text or driver=postscript without setup of its own.
class RwPostScriptRuns : public TreeTest {
protected:
    void SetUp() override
    {
        // The base fixture comes up before the drivers are registered, and TearDown undoes the two
        // in the opposite order.
        TreeTest::SetUp();
        rw_drv_register_all();
    }
    void TearDown() override
    {
        rw_drv_free_all();
        TreeTest::TearDown();
    }
    test_support::TempDir dir_;
};

// The header text holds parentheses and a backslash, which have a meaning of their own inside a
// PostScript string, so it comes back intact only if the driver escapes them. The instance prints
// the body three times, forces a page end, then prints it once more, so the run has a requested
// page break whatever the page length.
const char kPagedLetter[] = "screen height=9 width=40\n"
                            "  report \"letters\"\n"
                            "    parameter \"who\"\n"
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
                            "label start_row=0 start_column=0 text=\"Clinic (North) \\\\ list\"\n"
                            "box start_row=1 start_column=0 end_row=1 end_column=39 flags=0x0020\n"
                            "  edit name \"head\"\n"
                            "label start_row=2 start_column=0 text=\"Dear\"\n"
                            "field 1 start_row=2 start_column=5 length=10\n"
                            "  edit name \"who\"\n"
                            "label start_row=3 start_column=0 text=\"Thank you.\"\n"
                            "box start_row=4 start_column=0 end_row=4 end_column=39 flags=0x0020\n"
                            "  edit name \"body\"\n"
                            "label start_row=5 start_column=0 text=\"Page end\"\n"
                            "box start_row=6 start_column=0 end_row=6 end_column=39 flags=0x0020\n"
                            "  edit name \"foot\"\n";

TEST_F(RwPostScriptRuns, AReportRunToPostScriptHoldsWhatItsTextRunPrints)
{
    register_source("letters", kPagedLetter);
    // Both rounds register nothing new and write the same two file names; the overwrite keyword in
    // the request lets the second round replace the first one's output.
    for (const char *lines : {"lines=6", "lines=0"}) {
        // The same page for both drivers: each has margins of its own where none are given.
        const std::string request = std::string("letters (\"Ann\") ") + lines +
                                    " topmargin=0 bottommargin=0 leftmargin=0 rightmargin=0 overwrite nocancel";
        const std::string text_file = dir_.file("out.txt"), ps_file = dir_.file("out.ps");
        // The text run is the reference: no expected words are written in the test, so both
        // requests must differ only in driver and output.
        ASSERT_EQ(sm_rw_runreport((request + " driver=text output=" + text_file).c_str()), 0);
        ASSERT_EQ(sm_rw_runreport((request + " driver=postscript output=" + ps_file).c_str()), 0);
        expect_ghostscript_reads(dir_, ps_file);
        // The txtwrite device extracts the document's text, and "-" sends it to standard output,
        // which run_ghostscript captures and returns as run.out.
        const GhostscriptRun run = run_ghostscript(dir_, {"-sDEVICE=txtwrite", "-sOutputFile=-", ps_file});
        ASSERT_EQ(run.status, 0) << run.err;
        // Splitting into words drops column spacing and page breaks, which the two outputs lay out
        // differently; only the words and their order are compared.
        const std::vector<std::string> expected = words_of(shown_text(read_bytes(text_file)));
        const std::vector<std::string> got = words_of(run.out);
        // Without this, two empty outputs would compare equal and the test would pass on nothing.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(got, expected) << lines << "\n" << run.out;
        const std::string document = read_bytes(ps_file);
        // "Clinic" stands only in the page header, so its count is the number of pages: two
        // headers require "%%Pages: 2" directly before the end-of-file line.
        const int pages = int(std::count(expected.begin(), expected.end(), "Clinic"));
        EXPECT_NE(document.find("%%Pages: " + std::to_string(pages) + "\n%%EOF\n"), std::string::npos) << lines;
    }
}

// A report that runs another inside its page: on the same device, or, with closepage, on a new
// page of a device that continues the caller's stream and page count.
const char kNestedSource[] = "screen height=8 width=40\n"
                             "  report \"main\"\n"
                             "    format\n"
                             "      instance\n"
                             "        print area=\"top\"\n"
                             "        subreport report_invocation=\"INVOCATION\"\n"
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

TEST_F(RwPostScriptRuns, ASubreportContinuesTheCallersDocument)
{
    for (const char *invocation : {"sub", "sub closepage"}) {
        std::string source = kNestedSource;
        // The 10 is the length of the placeholder "INVOCATION"; the two must change together.
        source.replace(source.find("INVOCATION"), 10, invocation);
        // Each variant gets its own report name, and so its own source and output files. Making a
        // std::string of "sub" compares the characters rather than the pointers.
        const std::string name = invocation == std::string("sub") ? "nested" : "closing";
        register_source(name.c_str(), source);
        const std::string request = name + " lines=20 topmargin=0 bottommargin=0 leftmargin=0 rightmargin=0 overwrite nocancel";
        const std::string text_file = dir_.file(name + ".txt"), ps_file = dir_.file(name + ".ps");
        ASSERT_EQ(sm_rw_runreport((request + " driver=text output=" + text_file).c_str()), 0);
        ASSERT_EQ(sm_rw_runreport((request + " driver=postscript output=" + ps_file).c_str()), 0);
        // This checks the page count as well as the words: the form feeds in the text output plus
        // one must equal the document's %%Pages figure.
        expect_postscript_holds(dir_, ps_file, shown_text(read_bytes(text_file)), invocation);
        const std::string document = read_bytes(ps_file);
        std::size_t trailers = 0;
        // The search resumes one past the last match; resuming at the match itself would find it
        // again for ever.
        for (std::size_t at = document.find("%%Trailer"); at != std::string::npos; at = document.find("%%Trailer", at + 1))
            trailers++;
        EXPECT_EQ(trailers, 1u) << "only the device that opened the stream ends it";
    }
}

// A chart prints in a PostScript report: the chart library's drawing fills the chart's rectangle
// (dark pixels across and down it, rendered at 72 dots an inch) and nothing lies in a band around
// it. The rectangle, in points from the page's top left: the quarter-inch margins, then the box's
// lines through the middle of its cells (columns of 144 twips, lines of 240).
TEST_F(RwPostScriptRuns, AChartFillsItsRectangleAndNothingAroundIt)
{
    // A named local, so that it lasts until the test returns and covers the report run.
    ChartLibraryOn charts;
    register_source("charted", charted_report());
    const std::string ps = dir_.file("chart.ps");
    ASSERT_EQ(sm_rw_runreport(("charted driver=postscript overwrite nocancel output=" + ps).c_str()), 0)
        << (shown().empty() ? "" : shown().back().text);
    const std::string document = read_bytes(ps);
    EXPECT_NE(document.find("150 neg 862 neg translate"), std::string::npos);
    EXPECT_NE(document.find(" rectfill\n"), std::string::npos) << "the chart's own drawing is in the document";
    expect_ghostscript_reads(dir_, ps);
    // Twips divided by 20 are points, and the half cell reaches the middle of the box's line: left
    // is 18 + 75.6 = 93.6, right 381.6, top 48 and bottom 132. At 72 dots an inch these are pixel
    // positions too.
    const double left = 18 + 10.5 * 144 / 20, right = 18 + 50.5 * 144 / 20;
    const double top = 18 + 2.5 * 240 / 20, bottom = 18 + 9.5 * 240 / 20;

    const GhostscriptRun run = run_ghostscript(dir_, {"-sDEVICE=pgmraw", "-r72", "-sOutputFile=" + dir_.file("chart.pgm"), ps});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string pgm = read_bytes(dir_.file("chart.pgm"));
    int width = 0, height = 0;
    // Starts past the two-character format mark that opens a PGM file.
    std::size_t at = 2;
    for (int *number : {&width, &height}) {
        // Skips blanks and comments before a number. A comment jumps to its newline, which the
        // next turn skips as a blank.
        while (at < pgm.size() && (pgm[at] == '#' || std::isspace(static_cast<unsigned char>(pgm[at]))))
            at = pgm[at] == '#' ? pgm.find('\n', at) : at + 1;
        // stoi reports how many characters it consumed, so from "612 792" it takes 3 and the
        // position stops right after the number.
        std::size_t used = 0;
        *number = std::stoi(pgm.substr(at, 8), &used);
        at += used;
    }
    at = pgm.find('\n', pgm.find_first_not_of(" \t\r\n", at)) + 1; // past the maximum grey
    // One byte for each pixel must remain. This confirms the header was parsed properly and keeps
    // the indexing in dark() within the data.
    ASSERT_EQ(pgm.size() - at, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Positions off the page count as not dark, so the band may run past an edge. The cast
    // matters: where char is signed, light values of 128 and up would turn negative and pass as
    // dark.
    auto dark = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height &&
               static_cast<unsigned char>(pgm[at + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                               static_cast<std::size_t>(x)]) < 128;
    };
    // The extremes start inverted, so high_x is still -1 if no dark pixel is found.
    int low_x = width, high_x = -1, low_y = height, high_y = -1;
    // Scans strictly inside the edges: x from 94 to 380, y from 49 to 131.
    for (int y = int(top) + 1; y < int(bottom); y++)
        for (int x = int(left) + 1; x < int(right); x++)
            if (dark(x, y)) {
                low_x = std::min(low_x, x), high_x = std::max(high_x, x);
                low_y = std::min(low_y, y), high_y = std::max(high_y, y);
            }
    ASSERT_GE(high_x, 0) << "nothing dark inside the chart's rectangle";
    // With these edges the dark pixels must spread over at least 144 across and 28 down, so a lone
    // mark or a single line does not pass for a chart.
    EXPECT_GE(high_x - low_x, (right - left) / 2) << "the drawing spans the chart across";
    EXPECT_GE(high_y - low_y, (bottom - top) / 3) << "and down";
    const int band = 20;
    for (int y = int(top) - band; y <= int(bottom) + band; y++)
        for (int x = int(left) - band; x <= int(right) + band; x++) {
            // Two pixels of tolerance allow for the thickness and rounding of lines on the edge: x
            // = 92 is still accepted, x = 91 is outside.
            const bool outside = x < left - 2 || x > right + 2 || y < top - 2 || y > bottom + 2;
            if (outside && dark(x, y)) {
                ADD_FAILURE() << "dark at " << x << "," << y << " outside the chart's rectangle";
                // Stops at the first stray pixel, so a misplaced drawing gives one failure instead
                // of one for each pixel.
                return;
            }
        }
}

} // namespace
} // namespace rw_test
