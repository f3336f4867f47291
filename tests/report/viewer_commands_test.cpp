// The viewer's commands and the browser's screen, run headless over the report writer's own
// library: copying a page needs a clipboard driver, a picture is a box in a terminal, a file the
// viewer cannot read is named as such and leaves the view alone, and the arguments typed on the
// browser's screen reach the request in their places.
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/hooks/pi_hooks.h"
#include "ksl/exec/ksl_exec.h"
#include "present/core/pi_setup.h"
#include "present/record/pi_record.h"
#include "report/source/rw_source.h"
#include "tests/report/report_sources.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_formlist.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_qel.h"
#include "manager/messages/sm_msgline.h"
#include "manager/windows/window_open.h"
#include "report/core/rw_core.h"
#include "report/services/rw_services.h"
#include "vnt/sm_install.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_options.h"
#include "vnt/sm_rules.h"
#include "tests/report/viewer_support.h"

namespace rw_test {
namespace {

TEST_F(RwViewerTest, CopyingAPageNeedsAClipboardDriver)
{
    const std::string file = write_pages("three.rwm", 3);
    ASSERT_EQ(rw_view_open(file.c_str(), 2, nullptr), 0);
    rw_viewer().current = 2;
    // No clipboard driver here: the item is off and the command puts nothing anywhere.
    EXPECT_EQ(active("meta_edit", "edit_copy"), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(sm_rw_view_menu("edit_copy"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // With one (the window system's, here a recording driver under its name) the item is on at
    // start-up, and the command plays the current page alone to it.
    rw_drv_register("clipboard", recording_driver);
    rw_view_shutdown();
    rw_view_startup();
    EXPECT_EQ(active("meta_edit", "edit_copy"), 1);
    ASSERT_EQ(rw_view_open(file.c_str(), 2, nullptr), 0);
    rw_viewer().current = 2;
    driver_log().clear();
    EXPECT_EQ(sm_rw_view_menu("edit_copy"), 0);
    const std::vector<std::string> &log = driver_log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "1 open");
    EXPECT_EQ(log.back(), "2 close");
    int pages = 0;
    bool second = false, others = false;
    for (const std::string &entry : log) {
        pages += entry.rfind("5 begin page", 0) == 0;
        second = second || entry.rfind("6 draw Page 2", 0) == 0;
        others = others || entry.rfind("6 draw Page 1", 0) == 0 || entry.rfind("6 draw Page 3", 0) == 0;
    }
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(second);
    EXPECT_FALSE(others);
}

// A picture cannot be shown in a terminal: it is a box of its size where it lies on the page.
TEST_F(RwViewerTest, APictureIsABoxInCharacters)
{
    const std::string path = dir_.file("picture.rwm");
    const RwHandle device = open_device("rwmetafile", path);
    ASSERT_NE(device, 0u);
    RwLayout layout = session_layout(device);
    auto *content = static_cast<RwImageContent *>(rw_alloc(sizeof(RwImageContent)));
    auto *image = static_cast<RwImage *>(rw_alloc(sizeof(RwImage)));
    image->bytes_per_row = 1;
    image->rows = 2;
    image->width = 3;
    image->bits_per_pixel = 1;
    image->palette_entries = 2;
    image->palette = static_cast<unsigned char *>(rw_alloc(8));
    image->pixels = static_cast<unsigned char *>(rw_alloc(2));
    content->name = rw_strndup("logo.bmp", -1);
    content->image = image;
    RwItem *picture = rw_item_new();
    picture->flags = RW_ITEM_IMAGE;
    picture->content = content;
    picture->column = 20;
    picture->x = 2000;
    picture->width = 600;
    picture->height = 300;
    picture->cells = 6;
    picture->length = 6;
    picture->column_unit = layout.column_width;
    picture->line_unit = layout.line_height;
    Line line({text_item(layout, 0, 10, "Logo:"), picture});
    put_lines(device, layout, {&line});
    rw_device_release(device);

    ASSERT_EQ(rw_view_open(path.c_str(), 0, nullptr), 0);
    sm_rw_view_update();
    ASSERT_NE(sm_cur_screen, nullptr);
    int boxes = 0;
    for (SmArea *area = sm_cur_screen->areas; area; area = area->next) {
        boxes++;
        // Right of the text's column, the picture's six columns and three lines wide.
        EXPECT_GE(area->first_col, 20);
        EXPECT_EQ(area->last_col - area->first_col, 6);
        EXPECT_EQ(area->last_row - area->first_row, 3);
    }
    EXPECT_EQ(boxes, 1);
    bool text = false;
    for (SmLabel *label = sm_cur_screen->labels; label; label = label->next)
        text = text || std::string(label->text, label->length) == "Logo:";
    EXPECT_TRUE(text);
}

// Opened from the viewer, a file that is no metafile, or one cut short, is named as such; the
// view, its pages and its file stay as they were.
TEST_F(RwViewerTest, AFileItCannotReadIsNamedAndTheViewStays)
{
    const std::string good = write_pages("good.rwm", 3);
    const std::string bytes = read_bytes(good);
    ASSERT_EQ(rw_view_open(good.c_str(), 0, nullptr), 0);
    rw_viewer().current = 2;
    const std::string cases[] = {
        "not a metafile at all",
        std::string(4096, '\xff'),
        bytes.substr(0, 4),
        bytes.substr(0, bytes.size() / 3),
    };
    for (const std::string &junk : cases) {
        SCOPED_TRACE(junk.size());
        const std::string path = dir_.file("damaged.rwm");
        test_support::write_file(path, junk);
        testing::internal::CaptureStderr();
        const int opened = rw_view_open(path.c_str(), 2, nullptr);
        const std::string said = testing::internal::GetCapturedStderr();
        if (opened == 0) {
            // A file cut between pages reads as the pages it still holds: nothing beyond them.
            EXPECT_LE(rw_viewer().count, 3);
            sm_rw_view_update();
            ASSERT_EQ(rw_view_open(good.c_str(), 2, nullptr), 0);
            rw_viewer().current = 2;
            continue;
        }
        EXPECT_NE(said.find("Unrecognized File Format !"), std::string::npos) << said;
        EXPECT_EQ(rw_viewer().file, good);
        EXPECT_EQ(rw_viewer().count, 3);
        EXPECT_EQ(rw_viewer().current, 2);
        EXPECT_NE(rw_view_current(), nullptr);
    }
    EXPECT_EQ(read_bytes(good), bytes);
    EXPECT_STREQ(sm_cur_screen ? sm_cur_screen->name : "", "rwview");
}

// The arguments typed on the browser's screen go into the request in their places (an empty one
// stays, so that the next is not taken for it), and come back when the browser opens again; the
// report file's path goes whole, however long.
TEST_F(RwViewerTest, TheBrowsersArgumentsReachTheRequest)
{
    // A path longer than the field shows is kept whole.
    const std::string file = dir_.file(std::string(60, 'r') + ".lib");
    ASSERT_EQ(sm_r_at_cur("smrwrun"), 0);
    sm_n_putfield("smrwfile", file.c_str());
    sm_i_putfield("args", 1, "1996");
    sm_i_putfield("args", 2, "");
    sm_i_putfield("args", 3, "\"x\"");
    EXPECT_EQ(sm_isselected("sendgrp", 1), 1) << "the viewer, as the browser starts";
    EXPECT_EQ(sm_isselected("nowarnings", 1), 0);
    testing::internal::CaptureStderr();
    sm_rw_browse_run();
    testing::internal::GetCapturedStderr();
    const RwBrowser &browser = rw_browser();
    EXPECT_EQ(browser.args, (std::vector<std::string>{"1996", "", "\\\"x\\\""}));
    RwBrowser copy = browser;
    EXPECT_EQ(rw_browse_request(&copy), "\"" + file + "(1996,,\\\"x\\\")\" view");

    ASSERT_EQ(sm_r_at_cur("smrwrun"), 0);
    EXPECT_STREQ(sm_i_fptr("args", 1), "1996");
    EXPECT_STREQ(sm_i_fptr("args", 3), "\"x\"");
}

// The dialogs' check boxes and radio buttons show the settings and give back what the user picked.
TEST_F(RwViewerTest, TheDialogsChecksAndButtonsCarryTheSettings)
{
    RwPrintSettings &settings = rw_print_settings();
    struct Case {
        const char *screen;
        int (*entry)(const char *, int);
        int (*accept)();
        const char *group;
        int position;
        int RwPrintSettings::*setting;
        int off, on; // the setting with the item deselected and selected
    };
    const Case cases[] = {
        {"rwviewpd", sm_rw_view_printer_entry, sm_rw_view_printer_ok, "printtofile", 1, &RwPrintSettings::print_to_file, 0, 1},
        {"rwviewpd", sm_rw_view_printer_entry, sm_rw_view_printer_ok, "range", 2, &RwPrintSettings::page_range, 0, 1},
        {"rwviewps", sm_rw_view_printer_setup_entry, sm_rw_view_printer_setup_ok, "saveonexit", 1, &RwPrintSettings::save_on_exit, 0, 1},
        {"rwviewpl", sm_rw_view_page_setup_entry, sm_rw_view_page_setup_ok, "GOrient", 2, &RwPrintSettings::orientation, 0, 1},
    };
    for (const Case &c : cases) {
        for (const int value : {c.off, c.on, c.off}) {
            SCOPED_TRACE(std::string(c.group) + " " + std::to_string(value));
            settings.*c.setting = value;
            ASSERT_EQ(rw_report_screen_open(c.screen, RW_OPEN_VISIBLE), 0);
            c.entry(c.screen, K_ENTRY);
            EXPECT_EQ(sm_isselected(c.group, c.position), value == c.on ? 1 : 0);
            // The user turns it the other way (a radio button by picking the other one), and
            // the dialog is accepted.
            const bool radio = std::string(c.group) == "range" || std::string(c.group) == "GOrient";
            if (value != c.on)
                sm_select(c.group, c.position);
            else if (radio)
                sm_select(c.group, 3 - c.position);
            else
                sm_deselect(c.group, c.position);
            settings.*c.setting = -1;
            c.accept();
            EXPECT_EQ(settings.*c.setting, value == c.on ? c.off : c.on);
            while (sm_keyhit(0))
                sm_getkey();
            sm_close_screen();
        }
    }
}

// File, Print to file opens the print dialog with its box ticked (Esc here closes it). With no
// report viewed there is nothing to print: no dialog opens, and nothing is ticked.
TEST_F(RwViewerTest, PrintToFileTicksTheDialogsBox)
{
    rw_print_settings().print_to_file = 0;
    rw_view_close();
    EXPECT_EQ(sm_rw_view_printer_dialog("file"), 0);
    EXPECT_EQ(rw_print_settings().print_to_file, 0);
    EXPECT_EQ(sm_rw_view_print(), -1);
    const std::string file = write_pages("two.rwm", 2);
    ASSERT_EQ(rw_view_open(file.c_str(), 2, nullptr), 0);
    sm_ungetkey(EXIT);
    EXPECT_EQ(sm_rw_view_printer_dialog("file"), 0);
    EXPECT_EQ(rw_print_settings().print_to_file, 1);
    EXPECT_EQ(sm_wcount(), -1) << "the dialog is closed";
    rw_print_settings().print_to_file = 0;
}

// A print asked for while a run still writes the view waits for the run's end, then holds every
// page; when the view closes before the end (the run stops) nothing is printed. Opening another
// file meanwhile is refused. (A Save as waits for the end likewise: the sample's tmux tests save
// while the run stands at its first page.)
TEST_F(RwViewerTest, APrintAskedForWhileARunWritesTheViewWaitsForItsEnd)
{
    rw_drv_register("recording", recording_driver);
    struct Case {
        bool run_ends;
        int pages_printed;
        const char *message;
    };
    for (const Case &c : {Case{true, 2, ""}, Case{false, 0, "nothing was printed"}}) {
        SCOPED_TRACE(c.run_ends ? "run ends" : "view closes");
        RwPrintSettings &settings = rw_print_settings();
        settings.output_driver = "recording";
        settings.spool_file = dir_.file("spool.out"); // kept: no spool command takes it
        const std::string file = write_pages("live.rwm", 1);
        ASSERT_EQ(rw_view_open(file.c_str(), 1, nullptr), 0);
        EXPECT_EQ(rw_view_progress(1), 0);
        ASSERT_EQ(rw_viewer().suffix, "(Running...)");
        // Opening another file is refused meanwhile: it would take the view from the run.
        const int windows = sm_wcount();
        EXPECT_EQ(sm_rw_view_menu("file_open"), 0);
        EXPECT_EQ(sm_wcount(), windows) << "no file box";
        EXPECT_EQ(rw_viewer().temp, file);
        driver_log().clear();
        EXPECT_EQ(sm_rw_view_print(), 0);
        EXPECT_TRUE(driver_log().empty() || driver_log() == std::vector<std::string>{"1 open"});
        write_pages("live.rwm", 2); // the run writes its second page
        if (c.run_ends)
            EXPECT_EQ(rw_view_progress(3), 0);
        else
            rw_view_close();
        int pages = 0;
        for (const std::string &entry : driver_log())
            pages += entry.rfind("5 begin page", 0) == 0;
        EXPECT_EQ(pages, c.pages_printed);
        const char *shown = sm_msgline_current(nullptr);
        EXPECT_NE(std::string(shown ? shown : "").find(c.message), std::string::npos) << (shown ? shown : "");
        if (rw_viewer().detached && sm_top_window != rw_viewer().detached)
            rw_report_push(rw_viewer().detached); // the run's viewer goes with the other windows
        while (sm_top_window)
            sm_close_screen();
        while (sm_keyhit(0))
            sm_getkey();
        rw_view_close();
    }
}

// In a terminal the page moves under the window: scrolling down past the end of a page goes on
// at the top of the next one, scrolling up past its top goes back to the end of the one before;
// above the top of the first page the view goes round to its end, past the end of the last to
// its top. Up moves one line fewer than down. A page reached by its number shows from its top,
// and a file opened anew starts at the top of its first page.
TEST_F(RwViewerTest, ScrollingPastAPagesEndTurnsThePage)
{
    const std::string file = write_pages("two.rwm", 2);
    ASSERT_EQ(rw_view_open(file.c_str(), 0, nullptr), 0);
    sm_rw_view_update();
    RwViewer &viewer = rw_viewer();
    // A command as its key runs it: the viewer's binding of APP3 draws what it asked for.
    auto command = [](const char *name) {
        EXPECT_EQ(sm_rw_view_menu(name), 0);
        sm_rw_view_update();
    };
    command("view_scrollup");
    EXPECT_EQ(viewer.current, 1);
    EXPECT_GT(viewer.top_line, 0) << "above the first page: round to its end";
    const int first_end = viewer.top_line;
    command("view_scrollup");
    RwCharExtent extent{};
    ASSERT_TRUE(rw_view_char_extent(&extent));
    EXPECT_EQ(viewer.top_line, std::max(first_end - (extent.shown_rows - 1), 0)) << "one line fewer than shown";
    command("view_scrolldown");
    command("view_scrolldown");
    EXPECT_EQ(viewer.current, 2) << "past the end of the first page";
    command("view_prevpage");
    EXPECT_EQ(viewer.current, 1);
    EXPECT_EQ(viewer.top_line, 0);
    int presses = 0;
    while (viewer.current == 1 && presses < 20) {
        command("view_scrolldown");
        presses++;
    }
    EXPECT_EQ(viewer.current, 2);
    EXPECT_GT(presses, 1) << "a page is longer than the window";
    EXPECT_EQ(viewer.top_line, 0) << "the next page from its top";
    command("view_scrollup");
    EXPECT_EQ(viewer.current, 1);
    EXPECT_GT(viewer.top_line, 0) << "the page before from its end";
    const int end = viewer.top_line;
    command("view_scrolldown");
    EXPECT_EQ(viewer.current, 2);
    int down = 0;
    while (viewer.top_line != end && down < 20) {
        command("view_scrolldown");
        down++;
    }
    EXPECT_EQ(viewer.top_line, end);
    command("view_scrolldown");
    EXPECT_EQ(viewer.current, 2);
    EXPECT_EQ(viewer.top_line, 0) << "past the end of the last page: round to its top";
    // The page field: the page typed, from its top, also the page shown.
    sm_n_putfield("viewpage", "2");
    command("view_page");
    EXPECT_EQ(viewer.top_line, 0);
    // The key line stays on the screen's first row inside the border, whatever is shown.
    bool keys = false;
    for (SmLabel *label = sm_cur_screen->labels; label; label = label->next)
        keys = keys || (label->row == 1 && std::string(label->text, label->length).rfind("F5/F6", 0) == 0);
    EXPECT_TRUE(keys);
    command("view_scrolldown");
    EXPECT_GT(viewer.top_line, 0);
    ASSERT_EQ(rw_view_open(file.c_str(), 2, nullptr), 0);
    EXPECT_EQ(viewer.current, 1);
    EXPECT_EQ(viewer.top_line, 0) << "a file opened anew from the top of its first page";
    while (sm_keyhit(0))
        EXPECT_EQ(sm_getkey(), SM_APP(3)) << "only the updates are left to read";
}

// The key that closes a dialog of the Report menu is the dialog's: the menu's control string
// gets no key to hand to the screen beneath.
TEST_F(RwViewerTest, TheKeyThatClosesADialogStaysWithIt)
{
    for (const char *name : {"viewer", "smrwrun", "rwviewps"}) {
        SCOPED_TRACE(name);
        sm_ungetkey(EXIT);
        EXPECT_EQ(sm_rw_browse_menu(name), 0);
        EXPECT_EQ(sm_wcount(), -1) << "the dialog is closed";
        EXPECT_FALSE(sm_keyhit(0));
    }
}

// A script being stopped starts no report from the browser; once it is not, the same request runs.
TEST_F(RwViewerTest, AStoppingScriptStartsNoReport)
{
    RwBrowser &browser = rw_browser();
    browser.file = dir_.file("nosuch.lib");
    browser.destination = 1;
    ksl_stop_state(1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(sm_rw_browse_start(0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ksl_stop_state(-1);
    EXPECT_NE(sm_rw_browse_start(0), 0) << "the missing file fails the run";
}

void install_control(FuncEntry entry)
{
    int count = 1;
    sm_install(SM_LIST_CONTROL, &entry, &count);
}

std::vector<std::string> &noted()
{
    static std::vector<std::string> list;
    return list;
}

// A call action of the report: notes the field "who" as the run sees it.
int note_who(const char *)
{
    const char *who = sm_n_fptr("who");
    noted().push_back(who ? who : "(none)");
    return 0;
}

// The screen editor's hook: notes the control strings it gets.
int editor_hook(const char *text)
{
    noted().push_back(text ? text : "");
    return 0;
}

// Started with 1, the browser runs the screen shown as the report file, as it stands (what was
// typed into it is what the report sees): the screen is hidden and loses its binding of
// AUTO_KEY, its report is viewed in the viewer (the nested loop holds the user there; Esc closes
// it), and CLAPP then ends the session that showed the screen.
TEST_F(RwViewerTest, StartedWith1TheScreenShownIsTheReport)
{
    rw_source_install();
    install_control({"note_who", SM_FUNC(note_who), SM_LANG_C, 0, 0, 0});
    noted().clear();
    const std::string image = compiled("screen height=3 width=40\n"
                                       "  report \"selfrep\"\n"
                                       "    format\n"
                                       "      instance\n"
                                       "        print area=\"a\"\n"
                                       "        call function_call=\"note_who\"\n"
                                       "label start_row=0 start_column=0 text=\"The screen as its report\"\n"
                                       "field 1 start_row=0 start_column=26 length=10\n"
                                       "  edit name \"who\"\n"
                                       "box start_row=1 start_column=0 end_row=1 end_column=39 flags=0x0020\n"
                                       "  edit name \"a\"\n"
                                       "control_string key=32767 text=\"^nothing_to_run\"\n");
    ASSERT_EQ(sm_formlist_add("selfrep", image.data(), static_cast<long>(image.size())), 0);
    ASSERT_EQ(sm_r_window("selfrep", 0, 0), 0);
    SmScreen *report_screen = sm_cur_screen;
    sm_n_putfield("who", "TYPEDNAME");
    ASSERT_NE(sm_getqctrl(AUTO_KEY, 0), nullptr);
    RwBrowser &browser = rw_browser();
    browser.file = "another.lib";
    browser.destination = 1;
    // Esc closes the viewer once its page is up.
    sm_ungetkey(EXIT);
    EXPECT_EQ(sm_rw_browse_start(1), 0) << (shown().empty() ? "" : shown().back().text);
    EXPECT_EQ(browser.file, "selfrep");
    EXPECT_EQ(sm_cur_screen, report_screen) << "the viewer closed over it";
    EXPECT_EQ(sm_prop_get_int(PR_CURSCREEN, PR_HIDDEN), 1);
    EXPECT_EQ(sm_getqctrl(AUTO_KEY, 0), nullptr);
    EXPECT_EQ(rw_viewer().view, nullptr);
    EXPECT_EQ(noted(), (std::vector<std::string>{"TYPEDNAME"}));
    ASSERT_TRUE(sm_keyhit(0));
    EXPECT_EQ(sm_getkey(), CLAPP);
}

// In the screen editor (its flag set) the browser tells the editor's hook of its entry ("0") and
// hands its run to the hook ("1") instead of running the report; the report file it shows is the
// editor's.
TEST_F(RwViewerTest, InTheScreenEditorTheBrowserTellsTheEditorsHook)
{
    install_control({"sm_rw_editor_hook", SM_FUNC(editor_hook), SM_LANG_C, 0, 0, 0});
    noted().clear();
    RwBrowser &browser = rw_browser();
    browser.file = dir_.file("kept.lib");
    const int editor = sm_inquire(I_INXFORM);
    sm_iset(I_INXFORM, 1);
    ASSERT_EQ(sm_r_at_cur("smrwrun"), 0);
    EXPECT_EQ(noted(), (std::vector<std::string>{"sm_rw_editor_hook 0"}));
    EXPECT_STREQ(sm_n_fptr("smrwfile"), "") << "the browser's own file is not put in";
    sm_n_putfield("smrwfile", dir_.file("edited.lib").c_str());
    testing::internal::CaptureStderr();
    sm_rw_browse_run();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(noted(), (std::vector<std::string>{"sm_rw_editor_hook 0", "sm_rw_editor_hook 1"}));
    EXPECT_EQ(browser.file, dir_.file("edited.lib"));
    sm_iset(I_INXFORM, editor);
}

// A window system that answers 5 to the system query sets the printer up itself: the Report
// menus lose their printer set-up, and the browser's screen hides its own; any other keeps them.
TEST_F(RwViewerTest, AWindowSystemOfItsOwnPrinterSetUpHasNoneOfTheBrowsers)
{
    auto items = [](const char *menu) {
        return sm_n_mnitem_get_int(MNL_APPLIC, kRwBrowserMenus, menu, "printer_setup", MNI_ACTIVE) >= 0;
    };
    for (const int system : {PI_SYSTEM_MSWINDOWS, 5}) {
        SCOPED_TRACE(system);
        ASSERT_TRUE(pi_record_install());
        ASSERT_EQ(sm_pi_setup(nullptr, nullptr), 0);
        static int answer = 0;
        answer = system;
        pi_record_on(PI_OP_SYSTEM_ID, [](intptr_t, void *) { return answer; });
        rw_browse_shutdown();
        rw_browse_startup();
        EXPECT_EQ(items("smrwapp"), system != 5);
        EXPECT_EQ(items("smrwedit"), system != 5);
        ASSERT_EQ(sm_r_at_cur("smrwrun"), 0);
        const int setup = sm_prop_id("printer_setup");
        ASSERT_GT(setup, 0) << "the browser's printer set-up button";
        EXPECT_EQ(sm_prop_get_int(setup, PR_HIDDEN), system == 5 ? 1 : 0);
        sm_close_window();
        pi_setup_reset();
        pi_record_uninstall();
        pi_set_control_hook(nullptr);
        pi_set_io_hook(nullptr);
    }
    rw_browse_shutdown();
}

// Page set-up shows the paper and margins in force where none are set, and taken back as they
// were shown they stay unset; a value typed is kept.
TEST_F(RwViewerTest, PageSetUpShowsTheSettingsInForce)
{
    RwPrintSettings &settings = rw_print_settings();
    ASSERT_EQ(sm_r_at_cur("rwviewpl"), 0);
    EXPECT_STREQ(sm_n_fptr("paper_sizes"), "Letter");
    // The Generic Printer's own page: an inch at the bottom, no other margin.
    for (const char *margin : {"lm", "rm", "tm"})
        EXPECT_STREQ(sm_n_fptr(margin), "0 in") << margin;
    EXPECT_STREQ(sm_n_fptr("bm"), "1 in");
    sm_n_putfield("tm", "1 in");
    EXPECT_EQ(sm_rw_view_page_setup_ok(), 0);
    EXPECT_EQ(settings.paper, "");
    EXPECT_EQ(settings.left, "");
    EXPECT_EQ(settings.top, "1 in");
    const RwLayout unset = rw_layout_unset();
    EXPECT_EQ(settings.layout.left, unset.left) << "no margin set";
    EXPECT_NE(settings.layout.top, unset.top);
    sm_close_window();
    ASSERT_EQ(sm_r_at_cur("rwviewpl"), 0);
    EXPECT_STREQ(sm_n_fptr("tm"), "1 in");
    EXPECT_STREQ(sm_n_fptr("bm"), "0 in") << "a top margin set: the text printer adds none below";
    sm_close_window();
    // A PostScript printer takes a quarter inch where nothing is set.
    settings.driver = "PostScript";
    settings.output_driver = rw_print_driver_for(settings.driver);
    ASSERT_EQ(sm_r_at_cur("rwviewpl"), 0);
    EXPECT_STREQ(sm_n_fptr("lm"), "0.25 in");
    EXPECT_STREQ(sm_n_fptr("bm"), "0.25 in");
    EXPECT_STREQ(sm_n_fptr("tm"), "1 in");
    sm_close_window();
}

} // namespace
} // namespace rw_test
