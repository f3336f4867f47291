// Report lines of screen sources: the structure under the screen and the placement of fields
// and display texts, compiled into report files and printed back, their errors, and records that
// keep their stored form because no lines would give it back.
#include <string>
#include <vector>

#include "tests/report/report_sources.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_field.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_rw.h"

namespace rw_test {
namespace {

// Sources in printed form: what scrdump prints of what scrc makes of them.
const char *const kPrinted[] = {
    R"src(screen height=10 width=40 numflds=1 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
  edit title "Invoices"
  include "inv_head"
  report "invoices"
    parameter "year"
    format layout_lines="66" layout_fixedlength=0 layout_orientation=0 floating_foooter=1
      page_header
        print area="head" area_justification=0 area_shrink=0 area_keep_on_page=0
      detail "rows" detail_type=15 sql_statement="select * from inv where year = :year" one_per_page=0 use_default_cursor=0
        print area="row" area_justification=0 area_shrink=0 area_keep_on_page=0
        group "by_customer" break_on="customer" group_repeat=0 one_per_page=0 group_keep_on_page=0 group_running_header=0 one_detail_footer=1
          edit comments "break per customer"
          group_header
            print area="cust_head" area_justification=0 area_shrink=0 area_keep_on_page=0
          group_footer
            print area="cust_foot" area_justification=0 area_shrink=0 area_keep_on_page=0
      instance "totals" detail_type=0
        print area="total" area_justification=0 area_shrink=0 area_keep_on_page=1
        call function_call="tally()"
        subreport report_invocation="lib!detail" indent="2" report_keep_on_page=0 report_use_caller_layout=0 report_use_caller_groups=1
        end_page
field 1 start_row=1 start_column=1 length=10 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "amount"
  placement align=4 role=total source="inv_amount" reset="by_customer" second="" group=9999
label start_row=0 start_column=0 attrib=0x0007 text="Amount"
  placement align=0 role=plain source="" reset="" second="" group=9999
)src",
    // A copied subtree: details at the top, an action of a type without a word, unnamed bits.
    R"src(screen height=4 width=20 numflds=0 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0 report_trim=1
  detail "rows" detail_type=15 sql_statement="select 1" one_per_page=0 use_default_cursor=0
    print area="row" area_justification=0 area_shrink=0 area_keep_on_page=0 flags=0x00000004
    group "g" break_on="x" group_repeat=0 one_per_page=0 group_keep_on_page=0 group_running_header=0 one_detail_footer=1 flags=0x00000080
      group_footer
        print area="gf" area_justification=0 area_shrink=0 area_keep_on_page=0
  detail "more" detail_type=16 cursor_and_using="c1 :a" one_per_page=0
    action action_type=24 area="odd"
)src",
    // A stream the lines would not give back (a format-level group, item kind 10) keeps its
    // records, as does a placement record cut short.
    R"src(screen height=4 width=20 numflds=1 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
  edit edit61 raw "\x00\x01\x00\x00\x00\x00\x00\x00\x00\x02r\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x0a\x00\x00\x00\x00\x00\x00\x00\x02g\x00\x00\x05\x00\x04\x00\x00\x00\x00\x00\x02d\x00\x00"
  edit edit0 raw ""
field 1 start_row=1 start_column=1 length=10 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit edit61 raw "\x00\x04"
)src",
    // The report-trim byte is kept as stored, whatever it holds.
    R"src(screen height=4 width=20 numflds=0 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0 report_trim=114
  report "r"
    format layout_fixedlength=0 layout_orientation=0 floating_foooter=0
)src",
};

// Each source is compiled into a memory file, and that file is then held against the same text.
// The texts above are therefore kept in the printer's own form, with settings spelled out even
// where they equal the default. A source that leaves settings out needs the dump and second
// compile of the next test instead.
TEST_F(TreeTest, PrintedReportSourcesCompileAndPrintBack)
{
    for (const char *source : kPrinted) {
        KFILE *file = kw_mem_new();
        std::string error;
        // A failed compile ends the test here with its own error text, because the check below
        // would have no finished file to work on.
        ASSERT_EQ(screen_source_compile(source, file, &error), 0) << error;
        std::string message;
        EXPECT_EQ(screen_source_check(source, file, &message), 0) << message;
        kw_close(file, 0);
    }
    // The first two are report files, the third (no tree read from its records) a plain screen.
    EXPECT_EQ(static_cast<unsigned char>(compiled(kPrinted[0])[8]), 13);
    // Byte 8 of a compiled image is the file's kind, 13 for a report file. The kind depends on
    // whether a tree could be read, not on whether edit61 records are present: this source carries
    // such records on both the screen and its field and still counts as a plain screen.
    EXPECT_EQ(static_cast<unsigned char>(compiled(kPrinted[2])[8]), KW_KIND_SCREEN);
}

// Compiles a source with hardly any settings and looks at the tree read back from the compiled
// image, so the defaults checked are those that survive storing. The word that opens a line also
// decides values: "detail" gives the variant and "print" the action type, though neither setting
// is written.
TEST_F(TreeTest, SettingsLeftOutTakeTheirDefaults)
{
    // The detail's source kind follows the name its source is given under.
    const std::string own = "screen height=4 width=20\n"
                            "  report\n"
                            "    format\n"
                            "      detail cursor_and_using=\"c1\"\n"
                            "        print area=\"row\"\n";
    SmScreen *screen = read(compiled(own));
    const RwNode *detail = rw_screen_tree(screen)->formats->details;
    // No detail_type is given. Naming the source cursor_and_using is what makes it a cursor;
    // sql_statement would have stood for another source kind on the same attribute.
    EXPECT_EQ(rw_node_get_int(detail, RW_ATTR_DETAIL_TYPE), RW_SOURCE_CURSOR);
    EXPECT_EQ(rw_node_get_int(detail, RW_ATTR_DETAIL_VARIANT), RW_DETAIL_VARIANT_DETAIL);
    EXPECT_EQ(rw_node_get_int(detail->actions, RW_ATTR_ACTION_TYPE), RW_ACTION_PRINT);
    std::string printed;
    KFILE *file = kw_mem_new();
    // The image is kept as a string because it is needed twice: as the content of the memory file
    // that is dumped, and as the bytes the second compile is compared with.
    const std::string image = compiled(own);
    kw_write(file, image.data(), static_cast<long>(image.size()));
    ASSERT_EQ(screen_source_dump(file, &printed), 0);
    kw_close(file, 0);
    // The printed text differs from the short source, since the defaults are now written out, so
    // the two texts cannot be compared. Comparing the images shows that leaving a setting out and
    // writing its default mean the same.
    EXPECT_EQ(compiled(printed), image) << "the printed form makes the same file";
}

TEST_F(TreeTest, ReportLineErrorsNameTheirLines)
{
    struct Case {
        const char *lines;
        const char *error;
    };
    const Case cases[] = {
        {"  report\n    detail sql_statement=\"x\"\n", "line 3: detail does not belong under report"},
        {"  report\n\tformat\n", "line 3: indent with blanks, not tabs"},
        {"  report\n    format layout_lines=\"1\" layout_lines=\"2\"\n", "line 3: repeated setting layout_lines"},
        {"  report\n    format area=\"x\"\n", "line 3: unknown setting area of format"},
        {"  report\n    format\n      detail sql_statement=\"a\" detail_root=\"b\"\n",
         "line 4: detail_root and sql_statement set the same attribute"},
        {"  report\n    format\n      page_header\n        print one\n", "line 5: expected name=value, got one"},
        {"  report\n    format\n      page_header\n      page_header\n", "line 5: page_header is given twice"},
        {"  report\n    format\n      page_header\n        group\n", "line 5: group does not belong under page_header"},
        {"  report\n    format layout_orientation=40000\n", "line 3: bad layout_orientation 40000"},
        {"  report\n    format\n      detail\n        action area=\"x\"\n", "line 5: action needs its action_type"},
        {"  report\n    edit title \"x\"\n", "line 3: edit title is not kept with a report node"},
        {"  report\n  bogus\n", "line 3: unknown bogus"},
        {"  include \"a\"\n", "line 2: a report structure needs more than its inclusions"},
        {"  report\n      format\n    format\n", "line 4: indented unlike the lines beside it"},
    };
    for (const Case &c : cases) {
        SmScreen *screen = nullptr;
        std::vector<std::string> errors;
        // The build must fail with -1 as well as leave a message; a message alongside a successful
        // return would not satisfy the test.
        EXPECT_EQ(screen_source_build_all(std::string("screen height=4 width=20\n") + c.lines, &screen, &errors, nullptr), -1)
            << c.lines;
        // Stops before front() is called on an empty list, which would be undefined.
        ASSERT_FALSE(errors.empty()) << c.lines;
        // Just the first error is compared. A build goes on after an error and may add more, and
        // this table leaves those open.
        EXPECT_EQ(errors.front(), c.error) << c.lines;
    }
    // A placement line's own errors, after a structure that failed, still are told.
    std::vector<std::string> errors;
    SmScreen *screen = nullptr;
    screen_source_build_all("screen height=4 width=20\n  report\n    bogus\nfield 1 start_row=1 start_column=1 length=4\n"
                            "  placement role=boss\nlabel start_row=2 start_column=1 text=\"x\"\n  placement align=99999\n",
                            &screen, &errors, nullptr);
    // Here the whole list is compared, so it also shows that the errors come in line order and
    // that the broken report structure adds no follow-up errors for the field and the label.
    EXPECT_EQ(errors, (std::vector<std::string>{"line 3: unknown bogus",
                                                "line 5: bad role boss (plain, counter, copy, history or total)",
                                                "line 7: bad align 99999"}));
}

TEST_F(TreeTest, WithoutTheReportWriterReportLinesAreUnknown)
{
    // Must come before the build, because report and placement lines are accepted or refused
    // according to this hook.
    sm_rw_set_ctrl_hook(nullptr);
    std::vector<std::string> errors;
    SmScreen *screen = nullptr;
    EXPECT_EQ(screen_source_build_all("screen height=4 width=20\n  edit title \"t\"\n  report\n    format\n"
                                      "field 1 start_row=1 start_column=1 length=4\n  placement align=1\n",
                                      &screen, &errors, nullptr),
              -1);
    EXPECT_EQ(errors, (std::vector<std::string>{"line 3: unknown report (report lines need the report writer)",
                                                "line 6: unknown placement (report lines need the report writer)"}));
}

} // namespace
} // namespace rw_test

namespace rw_test {
namespace {

TEST_F(TreeTest, TheSamplesPatientListIsAReport)
{
    // The library is taken from the build directory, so the sample data has to be built before
    // this test can run.
    const int number = sm_l_open(VNT_TEST_BINARY_DIR "/data/sample/sample.lib");
    ASSERT_GT(number, 0);
    // Opening the window makes the screen the current one, and the checks below reach it through
    // sm_cur_screen.
    ASSERT_EQ(sm_r_window("vnpatlist", 0, 0), 0);
    const RwNode *report = rw_screen_tree(sm_cur_screen);
    ASSERT_NE(report, nullptr);
    EXPECT_STREQ(report->name, "vnpatlist");
    const RwNode *format = report->formats;
    ASSERT_NE(format, nullptr);
    EXPECT_STREQ(rw_node_get_str(format->header_actions, RW_ATTR_ACTION_TEXT), "head");
    ASSERT_NE(format->main_detail, nullptr);
    EXPECT_STREQ(rw_node_get_str(format->main_detail, RW_ATTR_DETAIL_SOURCE),
                 "select num, family, given, born, phone, insured from patient order by family, given");
    // A heading for each initial letter: a group breaking on the family name's first character.
    ASSERT_NE(format->main_detail->groups, nullptr);
    EXPECT_STREQ(format->main_detail->groups->name, "initial");
    RwPlacement placement;
    // Field numbers start at 1 while the elements array starts at 0, hence the subtraction. The
    // placement belongs to the field's widget and not to the report tree.
    rw_placement_read(sm_cur_screen->elements[sm_n_fldno("page") - 1]->widget, &placement);
    EXPECT_EQ(placement.role, PV_RW_PAGE_NUMBER);
    // The window goes first and the library it was read from after it.
    sm_close_screen();
    sm_l_close(number);
}

} // namespace
} // namespace rw_test
