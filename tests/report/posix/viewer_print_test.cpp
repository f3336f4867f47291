// Printing from the viewer for real: the spool command is a script the shell runs (the I/O hook
// hands commands to the shell as the terminal does), and what it is given is PostScript that
// ghostscript reads; printing to a file writes the text driver's output there.
#include "foundation/hooks/pi_hooks.h"
#include "foundation/os/os_host.h"
#include "manager/windows/window_stack.h"
#include "present/core/pi_control.h"
#include "present/record/pi_record.h"
#include "screen/objects/sm_screen.h"
#include "tests/report/postscript_support.h"
#include "tests/report/viewer_support.h"
#include "vnt/pi_driver.h"
#include "vnt/pi_io.h"
#include "vnt/rw_hooks.h"

#include <vector>

namespace rw_test {
namespace {

PiIoHook viewer_kept_io_hook = nullptr;

int viewer_shell_io(int code, long argument, void *data)
{
    if (code == PI_IO_COMMAND)
        return os_shell_command(static_cast<const char *>(data));
    return viewer_kept_io_hook ? viewer_kept_io_hook(code, argument, data) : 0;
}

class RwViewerPrint : public RwViewerTest {
protected:
    void SetUp() override
    {
        RwViewerTest::SetUp();
        viewer_kept_io_hook = pi_get_io_hook();
        pi_set_io_hook(viewer_shell_io);
    }
    void TearDown() override
    {
        pi_set_io_hook(viewer_kept_io_hook);
        RwViewerTest::TearDown();
    }
};

TEST_F(RwViewerPrint, PrintingGoesToTheSpoolCommandOrAFile)
{
    const std::string file = write_pages("two.rwm", 2);
    ASSERT_EQ(rw_view_open(file.c_str(), 0, nullptr), 0);
    // The spool command is a script that keeps what it is given.
    const std::string kept = dir_.file("kept.ps");
    const std::string script = dir_.file("spool.sh");
    test_support::write_file(script, "#!/bin/sh\ncp \"$1\" '" + kept + "'\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    RwPrintSettings &settings = rw_print_settings();
    settings.driver = "Laser";
    settings.output_driver = rw_print_driver_for(settings.driver);
    settings.spool_command = script;
    rw_print_layout_update(&settings);
    EXPECT_EQ(sm_rw_view_print(), 0);
    const std::string postscript = read_bytes(kept);
    EXPECT_EQ(postscript.rfind("%!PS", 0), 0u);
    EXPECT_NE(postscript.find("Page 2"), std::string::npos);
    expect_ghostscript_reads(dir_, kept);
    EXPECT_FALSE(std::filesystem::exists(settings.output_file)) << "the temporary output goes once spooled";

    // To a file the user names in the dialog: the Generic Printer's text.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    settings.driver.clear();
    settings.output_driver = rw_print_driver_for(settings.driver);
    settings.print_to_file = 1;
    const std::string typed = "printed.txt";
    sm_ungetkey(SM_PF(10));
    for (auto c = typed.rbegin(); c != typed.rend(); ++c)
        sm_ungetkey(*c);
    EXPECT_EQ(sm_rw_view_print(), 0);
    const std::string text = read_bytes(dir_.file(typed));
    std::filesystem::current_path(before);
    EXPECT_NE(text.find("Page 1"), std::string::npos) << text;
    EXPECT_NE(text.find("Page 2"), std::string::npos) << text;
    EXPECT_EQ(text.find("%!PS"), std::string::npos);
    settings.print_to_file = 0;

    // From page 5 to page 3 shows 5 and 5.
    settings.from_page = 5;
    settings.to_page = 3;
    ASSERT_EQ(rw_report_screen_open("rwviewpd", RW_OPEN_VISIBLE), 0);
    sm_rw_view_printer_entry("rwviewpd", K_ENTRY);
    EXPECT_EQ(rw_field_text("frompage"), "5");
    EXPECT_EQ(rw_field_text("topage"), "5");
    sm_close_screen();
}

// A window system keeps each chart as a picture drawn once: a print marks the charts of every
// open screen to be drawn afresh, and does nothing of the kind without the platform.
TEST_F(RwViewerPrint, PrintingUnderAWindowSystemMarksTheChartsOfEveryOpenScreen)
{
    const std::string file = write_pages("one.rwm", 1);
    ASSERT_EQ(rw_view_open(file.c_str(), 0, nullptr), 0);
    std::vector<void *> open;
    for (SmScreen *window = sm_top_window; window; window = window->below)
        open.push_back(window);
    ASSERT_FALSE(open.empty());
    RwPrintSettings &settings = rw_print_settings();
    settings.driver.clear();
    settings.output_driver = rw_print_driver_for(settings.driver);
    settings.spool_file = dir_.file("printed.txt");

    ASSERT_TRUE(pi_record_install());
    const PiControlHook kept_control = pi_set_control_hook(pi_control_hook);
    std::vector<void *> marked;
    pi_record_on(PI_OP_CHARTS_CHANGED, [&marked](intptr_t, void *data) {
        marked.push_back(data);
        return 0;
    });
    const RwGuiHook kept = rw_mw_gui_hook;
    EXPECT_EQ(sm_rw_view_print(), 0);
    EXPECT_TRUE(marked.empty()) << "no platform, no window pictures";
    rw_mw_gui_hook = [](unsigned, int, void *) { return 0; };
    EXPECT_EQ(sm_rw_view_print(), 0);
    rw_mw_gui_hook = kept;
    pi_set_control_hook(kept_control);
    pi_record_uninstall();
    EXPECT_EQ(marked, open);
    EXPECT_NE(read_bytes(settings.spool_file).find("Page 1"), std::string::npos) << "and the page printed";
    settings.spool_file.clear();
}

// A printer that cannot be opened (its output cannot be written) ends the print; the viewer keeps its file, its pages and the
// page it shows.
TEST_F(RwViewerPrint, APrinterThatCannotBeOpenedLeavesTheViewAsItWas)
{
    const std::string file = write_pages("three.rwm", 3);
    ASSERT_EQ(rw_view_open(file.c_str(), 0, nullptr), 0);
    RwViewer &viewer = rw_viewer();
    RwmView *view = viewer.view;
    ASSERT_EQ(sm_rw_view_menu("view_nextpage"), 0);
    const int current = viewer.current;
    ASSERT_EQ(current, 2);
    RwPrintSettings &settings = rw_print_settings();
    settings.driver.clear();
    settings.output_driver = rw_print_driver_for(settings.driver);
    settings.spool_file = dir_.file("no-such-folder/printed.txt");
    EXPECT_EQ(sm_rw_view_print(), -1);
    settings.spool_file.clear();
    EXPECT_EQ(rw_view_current(), view);
    EXPECT_EQ(viewer.file, file);
    EXPECT_EQ(viewer.count, 3);
    EXPECT_EQ(viewer.current, current);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(rw_mtf_page_info(view, 0), 3);
}

} // namespace
} // namespace rw_test
