// Reports as a user meets them in a terminal (tmux, 80x24), on a small application of the test's
// own, compiled by scrc into the test's folder: a report of five pages whose rows come from a
// script function that stops on the first row of page 3 until the test lets it go (a file "go",
// or a key), so that a run can be seen and closed while it is going on; and the report browser
// (Report, Run a report...), which picks a report file in the file box and a report in it.
#include "sample_tmux.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The application's form: F9 runs the slow report in the viewer and writes what the run
// answered and how many rows the function was asked for into "outcome.txt". Its script module
// is the report's row function too: forty-eight rows, and on row 25 (in the middle of page 3) it
// writes "waiting.txt" and waits for the file "go" or a key.
const char kForm[] = R"src(screen height=10 width=60 numflds=0 attrib=0x0007 border_attrib=0x0007 border=1 border_style=1 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
  edit title "Slow"
  edit ksl_text "global made = 0"
  edit ksl_text "proc slow_row"
  edit ksl_text "vars h = -1"
  edit ksl_text "made = made + 1"
  edit ksl_text "if made > 48"
  edit ksl_text "  return 3"
  edit ksl_text "if made == 25"
  edit ksl_text "{"
  edit ksl_text "  h = sm_fio_open(\"waiting.txt\", \"w\")"
  edit ksl_text "  call sm_fio_puts(\"waiting\", h)"
  edit ksl_text "  call sm_fio_close(h)"
  edit ksl_text "  h = -1"
  edit ksl_text "  while h < 0 && sm_keyhit(5) == 0"
  edit ksl_text "    h = sm_fio_open(\"go\", \"r\")"
  edit ksl_text "  if h >= 0"
  edit ksl_text "    call sm_fio_close(h)"
  edit ksl_text "}"
  edit ksl_text "return 0"
  edit ksl_text "proc run_wide"
  edit ksl_text "runreport slowrep!wide view"
  edit ksl_text "return 0"
  edit ksl_text "proc run_slow"
  edit ksl_text "vars st h"
  edit ksl_text "made = 0"
  edit ksl_text "retvar st"
  edit ksl_text "runreport slowrep view"
  edit ksl_text "h = sm_fio_open(\"outcome.txt\", \"w\")"
  edit ksl_text "call sm_fio_puts(\"Run ended: \" ## st ## \", rows made: \" ## made, h)"
  edit ksl_text "call sm_fio_close(h)"
  edit ksl_text "return 0"
label start_row=2 start_column=2 attrib=0x0007 text="F9 runs the slow report"
control_string key=26881 text="^run_slow"
control_string key=26625 text="^run_wide"
)src";

// Three reports in one report screen: "slowrep" (its main report), twelve lines a page, a heading
// with the page number and then the function's rows; "note", one line; and "wide", one line of
// a page 100 columns wide whose right end an 80-column terminal cannot show at once.
const char kReports[] = R"src(screen height=8 width=100 numflds=1 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
  edit title "Slow report"
  report "slowrep"
    format page_size="80 x 12" layout_fixedlength=0 layout_orientation=0 floating_foooter=0
      page_header
        print area="head" area_justification=0 area_shrink=0 area_keep_on_page=0
      detail "rows" detail_type=31 sql_statement="slow_row()" one_per_page=0
        print area="row" area_justification=0 area_shrink=0 area_keep_on_page=0
  report "note"
    format page_size="80 x 12" layout_fixedlength=0 layout_orientation=0 floating_foooter=0
      instance "once" detail_type=0
        print area="note" area_justification=0 area_shrink=0 area_keep_on_page=0
  report "wide"
    format page_size="100 x 12" layout_fixedlength=0 layout_orientation=0 floating_foooter=0
      instance "once" detail_type=0
        print area="wide" area_justification=0 area_shrink=0 area_keep_on_page=0
field 1 start_row=0 start_column=18 length=4 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000f00 widget_type=1 hidden=0
  edit name "page"
  placement align=4 role=counter source="" reset="" second="" group=9999
label start_row=0 start_column=0 attrib=0x0007 text="Slow report, page"
label start_row=2 start_column=0 attrib=0x0007 text="A row of the slow report"
label start_row=4 start_column=0 attrib=0x0007 text="A note of one line"
label start_row=6 start_column=0 attrib=0x0007 text="The left edge"
label start_row=6 start_column=80 attrib=0x0007 text="RIGHT EDGE"
box start_row=1 start_column=0 end_row=1 end_column=39 attrib=0x0007 flags=0x0020
  edit name "head"
box start_row=3 start_column=0 end_row=3 end_column=39 attrib=0x0007 flags=0x0020
  edit name "row"
box start_row=5 start_column=0 end_row=5 end_column=39 attrib=0x0007 flags=0x0020
  edit name "note"
box start_row=7 start_column=0 end_row=7 end_column=99 attrib=0x0007 flags=0x0020
  edit name "wide"
)src";

class ReportTmux : public sample_tmux::SampleTmux {
protected:
    // The application's library (the form and the reports), the reports alone as a screen file
    // "reports" for the browser, and a folder of its own for the runtime's temporary files.
    void SetUp() override
    {
        SampleTmux::SetUp();
        if (IsSkipped())
            return;
        test_support::write_file(dir.file("slowmain.txt"), kForm);
        test_support::write_file(dir.file("slowrep.txt"), kReports);
        for (const std::vector<std::string> &arguments :
             {std::vector<std::string>{"--check", dir.file("slowmain.txt"), dir.file("slowrep.txt"), dir.file("slow.lib")},
              std::vector<std::string>{"--check", dir.file("slowrep.txt"), dir.file("reports")}})
            ASSERT_EQ(test_support::run_program(sample_tmux::kBuild + "/tools/scrc", arguments, {}, dir.file("scrc.out"),
                                                dir.file("scrc.err")),
                      0)
                << test_support::read_file(dir.file("scrc.err"));
        std::filesystem::create_directory(dir.file("tmp"));
        start(dir.file("status"), "80", "24", "slowmain", "cd '" + dir.path() + "' && TMP=" + dir.file("tmp"),
              dir.file("slow.lib"));
        ASSERT_TRUE(wait_for("F9 runs the slow report")) << pane();
    }
    bool temporary_files_left()
    {
        std::error_code error;
        return !std::filesystem::is_empty(dir.file("tmp"), error);
    }
};

// A run into the viewer shows its pages as they come, the status saying "(Running...)" after the
// page count, the viewer's key line inside its border; let go, it ends on "Page 1 of 5". Closed
// while it runs, the viewer stops the run after the row it was on: the run still counts as done
// (the script's runreport answers 0), and no more rows are asked for. Either way the temporary
// output goes with the viewer.
TEST_F(ReportTmux, ALiveRunShowsRunningUntilItEndsAndClosingTheViewerStopsIt)
{
    struct Case {
        const char *what;
        bool close;          // Esc while the run waits, instead of letting it go
        const char *outcome; // what the script wrote after the run
    } cases[] = {
        {"closed mid-run", true, "Run ended: 0, rows made: 25\n"},
        // The next run is whole: 48 rows and the call that said no more.
        {"run to its end", false, "Run ended: 0, rows made: 49\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const char *name : {"go", "waiting.txt", "outcome.txt"})
            std::filesystem::remove(dir.file(name));
        play({
            {{"F9"}, 23, "Page 1 of 2(Running...)"},
            {{}, 2, "F5/F6 page  F7/F8 first/last"},
            {{}, -1, "A row of the slow report"},
        });
        ASSERT_TRUE(wait_for_file(dir.file("waiting.txt"))) << pane();
        if (c.close) {
            play({{{"Escape"}, -1, "F9 runs the slow report"}});
            ASSERT_TRUE(wait_for_file(dir.file("outcome.txt"))) << pane();
        } else {
            test_support::write_file(dir.file("go"), "go");
            ASSERT_TRUE(wait_for_file(dir.file("outcome.txt"))) << pane();
            EXPECT_TRUE(wait_for_line(23, "Page 1 of 5")) << pane();
            EXPECT_EQ(line(23).find("Running"), std::string::npos) << pane();
            play({
                {{"F8"}, 23, "Page 5 of 5"},
                {{}, -1, "Slow report, page    5"},
                {{"Escape"}, -1, "F9 runs the slow report"},
            });
        }
        EXPECT_EQ(test_support::read_file(dir.file("outcome.txt")), c.outcome);
        EXPECT_FALSE(temporary_files_left());
    }
    ASSERT_TRUE(leave(dir.file("status"))) << pane();
    EXPECT_EQ(test_support::read_file(dir.file("status")), "0\n");
}

// Report, Run a report...: F2 picks the report file in the file box, chosen without a folder (the
// current one is put in front); Ctrl-W lists the file's reports under the report's field, and the
// one picked there ("note", not the file's main one) runs into the viewer with F10, whose page
// status stays on the message line.
TEST_F(ReportTmux, TheBrowserPicksAReportFileAndAReportAndRunsIt)
{
    play({
        {{"C-n", "Right", "Right", "Right", "Right", "Right"}, -1, "Run a report..."},
        {{"Enter"}, -1, "F2 file box  Ctrl-W reports  F10 runs  Esc closes"},
        {{"F2"}, -1, "Directory: " + dir.path()},
        {{"C-k", "-l", "reports", "Enter"}, -1, "Report file: " + dir.path() + "/reports"},
        {{}, -1, "Report:      (main)"},
        {{"C-t", "Down", "C-w"}, 7, "slowrep"},
        {{}, 8, "note"},
        {{"Down", "Down", "Enter"}, -1, "Report:      note"},
        {{"F10"}, -1, "A note of one line"},
        {{}, 23, "Page 1 of 1"},
    });
    EXPECT_EQ(pane().find("A row of the slow report"), std::string::npos) << pane();
    play({{{"Escape"}, -1, "F9 runs the slow report"}});
    EXPECT_FALSE(temporary_files_left());
    ASSERT_TRUE(leave(dir.file("status"))) << pane();
    EXPECT_EQ(test_support::read_file(dir.file("status")), "0\n");
}

// The browser runs a report whose rows come from a procedure of the form it was opened over (the
// slow report; "go" is there, so that it runs through): the run finds the form's procedure as
// a run from the form's own script does.
TEST_F(ReportTmux, TheBrowserRunsAReportWhoseRowsComeFromTheCallingForm)
{
    test_support::write_file(dir.file("go"), "go");
    play({
        {{"C-n", "Right", "Right", "Right", "Right", "Right"}, -1, "Run a report..."},
        {{"Enter"}, -1, "F2 file box  Ctrl-W reports  F10 runs  Esc closes"},
        {{"-l", dir.file("reports"), "F10"}, 23, "Page 1 of 5"},
        {{}, -1, "A row of the slow report"},
    });
    EXPECT_EQ(pane().find("Error occurred in function call"), std::string::npos) << pane();
    play({{{"Escape"}, -1, "F9 runs the slow report"}});
    ASSERT_TRUE(leave(dir.file("status"))) << pane();
}

// A page wider than an 80-column terminal moves sideways under the window: F12 brings its right
// end into view, F11 takes it back; the key line stays where it is.
TEST_F(ReportTmux, AWidePageScrollsSidewaysInAnEightyColumnTerminal)
{
    play({
        {{"F8"}, 23, "Page 1 of 1"},
        {{}, -1, "The left edge"},
    });
    EXPECT_EQ(pane().find("RIGHT EDGE"), std::string::npos) << "past the window's right side: " << pane();
    play({
        {{"F12"}, -1, "RIGHT EDGE"},
        {{}, 2, "F5/F6 page  F7/F8 first/last  F9-F12 scroll"},
    });
    EXPECT_EQ(pane().find("The left edge"), std::string::npos) << pane();
    play({
        {{"F11"}, -1, "The left edge"},
        {{"Escape"}, -1, "F9 runs the slow report"},
    });
    ASSERT_TRUE(leave(dir.file("status"))) << pane();
}

} // namespace
