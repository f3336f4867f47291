// Whole reports run to HTML: the web properties of a report's objects reach the document (a link
// filled from the row's data by colon expansion, script lines, the report's head markup), and a
// subreport on a device opened from its caller's continues the caller's document.
#include "tests/report/html_support.h"

#include "vnt/sm_rw.h"

namespace rw_test {
namespace {

// Runs whole reports from screen source to an HTML file and examines the document that results.
// Each test registers a source under a name, starts it with a request line that names the html
// driver and the output file, and reads the file back with its line ends made uniform. Exact
// pieces of the markup are compared first; the external checkers then read the same file as a
// whole.
class RwHtmlRuns : public HtmlTest {};

// The label links to the patient's page: its link names the parameter field, and the value a
// user typed there holds a quote and an event handler.
const char kLinked[] = "screen height=3 width=40\n"
                       "  edit pi_values:46 \"<META NAME=x>\"\n"
                       "  report \"linked\"\n"
                       "    parameter \"who\"\n"
                       "    format\n"
                       "      instance\n"
                       "        print area=\"body\"\n"
                       "label start_row=0 start_column=0 text=\"Patient\"\n"
                       "  edit pi_values:31 \":who\"\n"
                       "  edit pi_values:32 \"var shown = 1;\"\n"
                       "field 1 start_row=0 start_column=10 length=24\n"
                       "  edit name \"who\"\n"
                       "box start_row=1 start_column=0 end_row=1 end_column=39 flags=0x0020\n"
                       "  edit name \"body\"\n";

TEST_F(RwHtmlRuns, ALinkFilledFromDataStaysOneAttribute)
{
    register_source("linked", kLinked);
    // The quoted argument fills the parameter "who", and with it the field of that name. Its value
    // holds two double quotes, either of which would end the HREF attribute if written as it is.
    const std::string request = "linked ('x\" onclick=\"alert(1)') driver=html overwrite nocancel output=" + output_;
    // On failure the last message shown is printed, as the return value alone does not give the
    // cause.
    ASSERT_EQ(sm_rw_runreport(request.c_str()), 0) << (shown().empty() ? "" : shown().back().text);
    const std::string text = html_text(output_);
    // The colon expansion puts the value into the link, and its quotes must become &quot; after
    // that step; escaping the property text ":who" beforehand would miss them. The script comes
    // before the anchor it belongs to.
    EXPECT_NE(text.find("<SCRIPT>\nvar shown = 1;\n</SCRIPT>\n<A HREF=\"x&quot; onclick=&quot;alert(1)\">"),
              std::string::npos)
        << text;
    // In the cell's text the space also becomes &nbsp;, which the link's value does not get.
    EXPECT_NE(text.find(">x&quot;&nbsp;onclick=&quot;alert(1)</TD>"), std::string::npos) << "the field's text, escaped";
    // Head markup is copied as markup, so its angle brackets stay.
    EXPECT_NE(text.find("<HEAD><TITLE>linked</TITLE> <META NAME=x> </HEAD>"), std::string::npos) << "the report's head markup";
    // The checker is given the value with plain quotes, as it should read once the entities are
    // decoded, and the attribute name that must not appear. Without VNT_PYTHON the helper answers
    // status 0, and the comparisons above carry the test.
    const CheckRun check =
        html_check(dir_, output_, {"--attr", "A", "HREF", "x\" onclick=\"alert(1)", "--no-attr", "onclick"});
    EXPECT_EQ(check.status, 0) << check.out;
}

// The main report prints one area before and one after its subreport, so the caller's output has
// to go on once the subreport is done.
const char kNested[] = "screen height=8 width=40\n"
                       "  report \"main\"\n"
                       "    format\n"
                       "      instance\n"
                       "        print area=\"top\"\n"
                       "        subreport report_invocation=\"sub closepage\"\n"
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

TEST_F(RwHtmlRuns, ASubreportOnAnOpenedDeviceContinuesTheDocument)
{
    register_source("nested", kNested);
    // The areas come to six lines, two of one line and two of two, well under 20, so a full page
    // is not what starts page 2.
    const std::string request = "nested lines=20 driver=html overwrite nocancel output=" + output_;
    ASSERT_EQ(sm_rw_runreport(request.c_str()), 0) << (shown().empty() ? "" : shown().back().text);
    const std::string text = html_text(output_);
    // A subreport that began a document of its own would bring a second head, body end and page
    // index into the file.
    EXPECT_EQ(count_of(text, "<HEAD>"), 1) << text;
    EXPECT_EQ(count_of(text, "</BODY>"), 1);
    EXPECT_EQ(count_of(text, "<A NAME=\"ROINDEX\">"), 1);
    EXPECT_NE(text.find("<A NAME=\"ROPAGE2\"><HR>"), std::string::npos) << "the subreport's page is page 2\n" << text;
    EXPECT_NE(text.find("<A HREF=\"#ROPAGE1\"><IMG ALT=\"Top\" SRC=\"rwwebtop.gif\""), std::string::npos);
    // The images are members of the library the fixture opens and must end up beside the document
    // for its links to work.
    EXPECT_TRUE(sm_file_exists(dir_.file("rwwebtop.gif").c_str())) << "images of the subreport's pages are copied too";
    const CheckRun check = html_check(dir_, output_);
    EXPECT_EQ(check.status, 0) << check.out;
    // The list is also empty where xmllint is not installed.
    EXPECT_EQ(xmllint_complaints(dir_, output_), std::vector<std::string>{});
}

} // namespace
} // namespace rw_test
