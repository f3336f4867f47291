// The report viewer, its printer settings and the report browser, run headless over the report
// writer's own library (its screens "rwview", "rwviewtp", the dialogs, and its menu scripts):
// the status line and menu states, the page commands, a page drawn in character mode, files the
// viewer cannot read, "rwviewpr.ini" read and written, the print dialog's pages, the browser's
// request text. Printing through a spool command runs a shell: tests/report/posix/.
#include "manager/display/colour_map_file.h"
#include "manager/display/sm_display_fonts.h"
#include "present/core/pi_setup.h"
#include "present/input/pi_keys.h"
#include "present/objects/pi_form.h"
#include "present/record/pi_record.h"
#include "report/geometry/rw_geometry.h"
#include "report/pictures/rw_pictures.h"
#include "screen/objects/obj_ids.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_pi_props.h"
#include "vnt/sm_prop.h"
#include "vnt/rw_hooks.h"
#include "foundation/hooks/pi_hooks.h"
#include "vnt/pi_hooks.h"
#include <cmath>
#include <filesystem>
#include <fstream>

#include "tests/report/report_sources.h"
#include "tests/report/viewer_support.h"
#include "vnt/sm_options.h"

namespace rw_test {
namespace {

TEST_F(RwViewerTest, StatusAndMenuStatesFollowThePages)
{
    struct Case {
        int first, current, count;
        const char *suffix;
        int zoom;
        const char *status;
        int previous, next, save, scroll;
    };
    const Case cases[] = {
        {1, 1, 3, "(Running...)", RW_ZOOM_FULL, "Page 1 of 3(Running...)", 0, 1, 1, 0},
        {1, 2, 3, "", RW_ZOOM_FULL, "Page 2 of 3", 1, 1, 1, 0},
        {1, 3, 3, "", RW_ZOOM_ACTUAL, "Page 3 of 3", 1, 0, 1, 1},
        {2, 2, 3, "", RW_ZOOM_FULL, "Page 2 of 3", 0, 1, 1, 0},
        {1, 0, 0, "", RW_ZOOM_ACTUAL, "Empty File", 0, 0, 0, 0},
        {1, 0, 0, "(Running...)", RW_ZOOM_FULL, "(Running...)", 0, 0, 0, 0},
    };
    RwViewer &viewer = rw_viewer();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        viewer.first = c.first;
        viewer.current = c.current;
        viewer.count = c.count;
        viewer.suffix = c.suffix;
        viewer.zoom = c.zoom;
        EXPECT_EQ(sm_rw_view_update(), 0);
        EXPECT_EQ(rw_view_status_text(), c.status);
        EXPECT_EQ(active("meta_view", "view_prevpage"), c.previous);
        EXPECT_EQ(active("meta_view", "view_nextpage"), c.next);
        EXPECT_EQ(active("meta_file", "file_save"), c.save);
        EXPECT_EQ(active("meta_file", "file_print"), c.save);
        EXPECT_EQ(active("meta_view", "view_scrolldown"), c.scroll);
    }
    // A terminal cannot zoom: the two items are gone.
    EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, kRwViewerMenus, "meta_view", "view_zoomfull", MNI_ACTIVE), -1);
    EXPECT_EQ(sm_rw_view_menu("no_such_command"), -1);
}

TEST_F(RwViewerTest, PageCommandsStayWithinTheFile)
{
    const std::string file = write_pages("three.rwm", 3);
    ASSERT_EQ(rw_view_open(file.c_str(), 0, nullptr), 0);
    ASSERT_NE(sm_cur_screen, nullptr);
    EXPECT_STREQ(sm_cur_screen->name, "rwview");
    RwViewer &viewer = rw_viewer();
    EXPECT_EQ(viewer.count, 3);
    struct Step {
        const char *command;
        const char *typed;
        int page;
    };
    const Step steps[] = {
        {"view_prevpage", nullptr, 1}, {"view_nextpage", nullptr, 2}, {"view_page", "9", 3},
        {"view_nextpage", nullptr, 3}, {"view_page", "0", 1},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.command);
        if (step.typed)
            sm_n_putfield("viewpage", step.typed);
        EXPECT_EQ(sm_rw_view_menu(step.command), 0);
        EXPECT_EQ(viewer.current, step.page);
    }
    // The page shown follows at the update, its text on the viewer screen.
    sm_rw_view_update();
    EXPECT_EQ(viewer.shown, 1);
    bool found = false;
    for (SmLabel *label = sm_cur_screen->labels; label; label = label->next)
        found = found || std::string(label->text, label->length) == "Page 1";
    EXPECT_TRUE(found);
    EXPECT_EQ(rw_view_status_text(), "Page 1 of 3");
    // The viewer's own key line stays over the pages drawn.
    bool keys = false;
    for (SmLabel *label = sm_cur_screen->labels; label; label = label->next)
        keys = keys || std::string(label->text, label->length).rfind("F5/F6", 0) == 0;
    EXPECT_TRUE(keys);
    // The page commands asked for updates (APP3), never for the viewer to close.
    while (sm_keyhit(0))
        EXPECT_EQ(sm_getkey(), SM_APP(3));
}

// A Letter page (12240 x 15840 twips, 85 columns of 144, margins of two columns) written record
// by record by the metafile's writer, so that items may lie where a device would not put them.
class DrawnPage {
public:
    explicit DrawnPage(const std::string &path)
    {
        writer_.stream = kw_disk_open(path.c_str(), KF_WRITE | KF_CREATE);
        EXPECT_NE(writer_.stream, nullptr);
        kw_write(writer_.stream, kRwmMagic, 4);
        rw_mtf_write_header(&writer_, "Drawn");
        layout = rw_layout_unset();
        layout.unit_flags = 0;
        layout.orientation = 0;
        layout.paper_width = 12240;
        layout.paper_height = 15840;
        layout.left = layout.right = layout.top = layout.bottom = 288;
        layout.column_width = 144;
        layout.line_height = 240;
        rw_mtf_write_page(&writer_, &layout);
    }
    // Writes the item on that line and frees it.
    void put(RwItem *item, int line)
    {
        rw_mtf_write_item(&writer_, item, line * 240);
        rw_item_free(item);
    }
    // Ends the page and the file; the table of pictures written goes as the driver's state would.
    void finish()
    {
        rw_mtf_write_empty(&writer_, RWM_END_PAGE);
        rw_mtf_patch_next(&writer_);
        kw_close(writer_.stream, 0);
        for (int i = 0; i < writer_.image_count; i++)
            sm_ffree(writer_.images[i].name);
        sm_ffree(writer_.images);
    }
    RwLayout layout{};

private:
    RwmWriter writer_{};
};

std::string write_drawn_page(const std::string &path)
{
    DrawnPage page(path);
    const RwLayout &layout = page.layout;
    page.put(text_item(layout, 85, 5, "gone"), 0);
    page.put(text_item(layout, 75, 12, "cut at edge"), 0);
    const int kinds[] = {3, 6, 7, 8, 9, 4};
    for (int i = 0; i < 6; i++)
        page.put(line_item(layout, i * 2, i == 0 ? 4 : 1, kinds[i]), 2);
    page.put(line_item(layout, 20, 0, 4), 4);
    page.finish();
    return path;
}

TEST_F(RwViewerTest, APageIsDrawnInCharacters)
{
    const std::string path = write_drawn_page(dir_.file("drawn.rwm"));
    ASSERT_EQ(rw_view_open(path.c_str(), 0, nullptr), 0);
    // Distinct line characters (once the display is set up), so each kind shows which it took.
    const char *kept = sm_pinquire(21);
    sm_pset(21, "abcdefghijklmnop");
    sm_rw_view_update();
    const RwViewer &viewer = rw_viewer();
    ASSERT_NE(viewer.drawing, nullptr);
    const auto *state = static_cast<const RwCharState *>(viewer.drawing);
    const int columns = state->columns;
    // The page's texts by the page column they start at (the window's border column comes first).
    auto page_texts = [&viewer]() {
        std::map<int, std::string> by_column;
        for (SmLabel *label = sm_cur_screen->labels; label; label = label->next)
            if (label->attr == 0x701)
                by_column[label->col - 1 + viewer.left_column] = std::string(label->text, label->length);
        return by_column;
    };
    std::map<int, std::string> by_column = page_texts();
    const char *set = sm_pinquire(21);
    auto character = [set](int n) { return std::string(1, set && std::strlen(set) > static_cast<std::size_t>(n) ? set[n] : '?'); };
    for (const auto &[column, text] : by_column)
        EXPECT_LT(column + static_cast<int>(text.size()), viewer.left_column + sm_cur_screen->cols - 1)
            << text << ": within the window";
    // The cut text ends at the page's right edge, in view once the page is moved sideways as far
    // as it goes; the one beyond the edge is never there.
    sm_rw_view_menu("view_scrollright");
    sm_rw_view_update();
    EXPECT_GT(viewer.left_column, 0) << "a page wider than the window";
    bool cut = false, gone = false;
    for (const auto &[column, text] : page_texts()) {
        cut = cut || (text.rfind("cut", 0) == 0 && column + static_cast<int>(text.size()) == columns);
        gone = gone || text == "gone";
    }
    EXPECT_TRUE(cut);
    EXPECT_FALSE(gone);
    sm_rw_view_menu("view_scrollleft");
    sm_rw_view_update();
    EXPECT_EQ(viewer.left_column, 0);
    EXPECT_EQ(page_texts(), by_column) << "back where it was";
    std::vector<std::string> line_texts;
    for (const auto &[column, text] : by_column)
        if (text.rfind("c", 0) != 0)
            line_texts.push_back(text);
    ASSERT_EQ(line_texts.size(), 7u);
    EXPECT_EQ(line_texts[0], character(9) + character(9) + character(9) + character(9));
    EXPECT_EQ(line_texts[1], character(10));
    EXPECT_EQ(line_texts[2], character(8));
    EXPECT_EQ(line_texts[3], character(15));
    EXPECT_EQ(line_texts[4], character(13));
    EXPECT_EQ(line_texts[5], character(11));
    EXPECT_EQ(line_texts[6].size(), 1u) << "a line of no width still takes a column";
    sm_pset(21, kept);
}

TEST_F(RwViewerTest, AForeignFileKeepsTheViewAndItsFile)
{
    const std::string good = write_pages("good.rwm", 2);
    ASSERT_EQ(rw_view_open(good.c_str(), 2, nullptr), 0);
    for (const std::string &bytes : {std::string("not a metafile at all"), std::string("RW"), std::string()}) {
        SCOPED_TRACE(bytes);
        const std::string junk = dir_.file("junk.rwm");
        test_support::write_file(junk, bytes);
        EXPECT_EQ(rw_view_open(junk.c_str(), 2, nullptr), -1);
        EXPECT_EQ(rw_viewer().file, good);
        EXPECT_EQ(rw_viewer().count, 2);
        ASSERT_NE(rw_view_current(), nullptr);
    }
    EXPECT_TRUE(std::filesystem::exists(good));
}

// Every byte value over and over, line ends and NULs among them.
std::string binary_junk()
{
    std::string bytes;
    for (int i = 0; i < 65536; i++)
        bytes += static_cast<char>((i * 7) & 0xff);
    return bytes;
}

TEST_F(RwViewerTest, TheSettingsFileIsReadAsFarAsItCanBe)
{
    struct Case {
        std::string text;
        std::string driver, output_driver;
        int orientation;
    };
    const Case cases[] = {
        {"DRIVER   Laser\n", "Laser", "postscript", 0},
        {"DRIVER Generic Printer\r\n", "Generic Printer", "text", 0},
        {"DRIVER \nDRIVER Second\nDRIVER Third\n", "Second", "postscript", 0},
        {std::string(100000, 'x') + "\nORIENTATION 1\n", "", "text", 1},
        {"DRIVER " + std::string(100000, 'y'), std::string(504, 'y'), "postscript", 0},
        {std::string("\x00\x01\xff\xfeORIENTATION 1\x00", 18) + "\nORIENTATION 1\n", "", "text", 1},
        // Lines ended by CR alone; a CR inside a value ends it there.
        {"DRIVER Laser\rORIENTATION 1\r", "Laser", "postscript", 1},
        {"DRIVER\v\r:\r\n.", "", "text", 0},
        {binary_junk(), "", "text", 0},
        {"ORIENTATION 1", "", "text", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 30));
        const std::string path = dir_.file("rwviewpr.ini");
        test_support::write_file(path, c.text);
        RwPrintSettings settings;
        ASSERT_EQ(rw_print_settings_read(path.c_str(), &settings), 0);
        EXPECT_EQ(settings.driver, c.driver);
        EXPECT_EQ(rw_print_driver_for(settings.driver), c.output_driver);
        EXPECT_EQ(settings.orientation, c.orientation);
    }
    RwPrintSettings none;
    EXPECT_EQ(rw_print_settings_read(dir_.file("missing.ini").c_str(), &none), -1);
}

TEST_F(RwViewerTest, EveryKeyRoundTripsAndASwitchedOffSaveKeepsTheFile)
{
    RwPrintSettings all;
    all.driver = "Laser";
    all.device_file = "lineprn";
    all.spool_file = "out.prn";
    all.spool_command = "lpr -P office";
    all.paper = "Custom";
    all.custom_size = "8 x 10 in";
    all.left = "1 in";
    all.right = "2 cm";
    all.top = "0.5 in";
    all.bottom = "3";
    all.orientation = 1;
    all.pipe_output = 1;
    all.save_on_exit = 1;
    const std::string path = dir_.file("rwviewpr.ini");
    ASSERT_EQ(rw_print_settings_write(path.c_str(), all), 0);
    RwPrintSettings back;
    ASSERT_EQ(rw_print_settings_read(path.c_str(), &back), 0);
    for (auto member : {&RwPrintSettings::driver, &RwPrintSettings::device_file, &RwPrintSettings::spool_file,
                        &RwPrintSettings::spool_command, &RwPrintSettings::paper, &RwPrintSettings::custom_size,
                        &RwPrintSettings::left, &RwPrintSettings::right, &RwPrintSettings::top, &RwPrintSettings::bottom})
        EXPECT_EQ(back.*member, all.*member);
    EXPECT_EQ(back.orientation, 1);
    EXPECT_EQ(back.pipe_output, 1);
    EXPECT_EQ(back.save_on_exit, 1);

    // Saving switched off in the dialog: the file keeps its values, its flag becomes 0.
    rw_print_settings() = RwPrintSettings{};
    rw_print_settings().path = path;
    rw_print_settings().driver = "Changed";
    rw_print_settings().save_on_exit = 0;
    rw_print_shutdown();
    RwPrintSettings kept;
    ASSERT_EQ(rw_print_settings_read(path.c_str(), &kept), 0);
    EXPECT_EQ(kept.driver, "Laser");
    EXPECT_EQ(kept.spool_command, "lpr -P office");
    EXPECT_EQ(kept.save_on_exit, 0);
}

// The printer's paper ("8.5 x 11in (Letter)") is taken by name when the page set-up offers that
// name, so that the set-up shows Letter, not "Custom" with Letter's size; another size is custom.
TEST_F(RwViewerTest, APrintersPaperBecomesTheCustomSize)
{
    for (const char *given : {"8.5 x 11in (Letter)", "210 x 297mm (A4)", "9 x 12 in"}) {
        SCOPED_TRACE(given);
        RwPrintSettings settings;
        settings.paper = "Legal";
        rw_print_take_paper(&settings, given);
        EXPECT_EQ(settings.paper, "Custom");
        EXPECT_EQ(settings.custom_size, given);
    }
    // The page is the printer's paper: its size read from the printer's name for it.
    RwPrintSettings letter;
    rw_print_take_paper(&letter, "8.5 x 11in (Letter)");
    rw_layout_resolve(&letter.layout, 144, 240);
    EXPECT_EQ(letter.layout.paper_width, 12240);
    EXPECT_EQ(letter.layout.paper_height, 15840);
    RwPrintSettings a4;
    rw_print_take_paper(&a4, "210 x 297mm (A4)");
    rw_layout_resolve(&a4.layout, 144, 240);
    EXPECT_EQ(a4.layout.paper_width, 210000 * 1440 / 25400);
    EXPECT_EQ(a4.layout.paper_height, 297000 * 1440 / 25400);
    // Nothing named: the paper stays.
    RwPrintSettings kept;
    kept.paper = "Legal";
    rw_print_take_paper(&kept, "");
    EXPECT_EQ(kept.paper, "Legal");
}

TEST_F(RwViewerTest, TheBrowsersRequestText)
{
    RwBrowser browser;
    browser.file = "a b.lib";
    browser.report = "(main)";
    browser.destination = 2;
    EXPECT_EQ(rw_browse_request(&browser), "\"'a b.lib'\" print");
    browser.file = "my reports.lib";
    browser.report = "sales";
    browser.args = {"1996", rw_browse_quote("\"x\"")};
    browser.destination = 0;
    EXPECT_EQ(rw_browse_request(&browser), "\"'my reports.lib'!sales(1996,\\\"x\\\")\" view");
    EXPECT_EQ(browser.destination, 1);
    browser.file = "it's.lib";
    browser.args.clear();
    browser.no_warnings = 1;
    browser.destination = 3;
    EXPECT_EQ(rw_browse_request(&browser), "\"it\\'s.lib!sales\" nowarnings printtofile");
}

// The browser's list of reports: "(main)" and every report of the file; a file that is no report
// screen gives "(main)" alone.
TEST_F(TreeTest, TheBrowserListsTheReportsOfAFile)
{
    register_source("three", "screen height=3 width=30\n"
                             "  report \"daily\"\n"
                             "  report \"weekly\"\n"
                             "  report \"yearly\"\n");
    EXPECT_EQ(rw_browse_reports("three"), (std::vector<std::string>{"(main)", "daily", "weekly", "yearly"}));
    EXPECT_EQ(rw_browse_reports("nosuch"), std::vector<std::string>{"(main)"});
    EXPECT_EQ(rw_browse_reports(""), std::vector<std::string>{"(main)"});
    EXPECT_EQ(sm_wcount(), -1) << "nothing left open";
}


// A letter page (12240 x 15840 twips) on a 96 dpi display in a 600 x 500 window: full page fits
// its height into the window less the margin and centres it across; actual size keeps the
// display's ratio whatever the window.
TEST(RwViewerScale, FullPageFitsAndCentresActualSizeKeepsTheRatio)
{
    const double ppt = 96.0 / 1440.0;
    struct Case {
        bool full;
        int view_width, view_height;
        double factor, x0, y0;
    } cases[] = {
        {true, 600, 500, 480.0 / 15840 / ppt, (580 - 480.0 / 15840 * 12240) / 2, 8},
        {false, 600, 500, 1.0, 8, 8},
        {false, 3000, 200, 1.0, 8, 8},
    };
    for (const Case &c : cases) {
        RwViewScale scale{};
        scale.pixels_x = scale.pixels_y = ppt;
        scale.cell_width = 8;
        scale.cell_height = 16;
        rw_view_scale_compute(&scale, 12240, 15840, c.full, c.view_width, c.view_height);
        EXPECT_NEAR(scale.factor, c.factor, 1e-9) << c.full << " " << c.view_width;
        EXPECT_NEAR(scale.x0, c.x0, 1e-9);
        EXPECT_NEAR(scale.y0, c.y0, 1e-9);
        EXPECT_NEAR(scale.x / scale.y, 1.0, 1e-12) << "the twips-to-pixel ratio is kept";
        if (c.full)
            EXPECT_NEAR(15840 * scale.y, 480, 1e-9) << "the page fills the usable height";
        else
            EXPECT_NEAR(scale.x, ppt, 1e-12);
    }
}

TEST(RwViewerScale, TheZoomStateFollowsActualSizeAndFullPage)
{
    rw_view_gui_callback(RW_DRAW_ACTUAL, 0, nullptr);
    EXPECT_EQ(rw_view_gui_callback(RW_DRAW_IS_FULL, 0, nullptr), 0);
    rw_view_gui_callback(RW_DRAW_FULL, 0, nullptr);
    EXPECT_EQ(rw_view_gui_callback(RW_DRAW_IS_FULL, 0, nullptr), 1);
    void *state = nullptr;
    RwViewDraw record{nullptr, &state};
    rw_view_gui_callback(RW_DRAW_BEGIN, 0, &record);
    ASSERT_NE(state, nullptr);
    EXPECT_NEAR(rw_view_gui_scale(state)->pixels_x, 96.0 / 1440.0, 1e-12) << "96 dpi without a platform";
    rw_view_gui_callback(RW_DRAW_END, 0, &record);
    EXPECT_EQ(state, nullptr);
}


// Window clients of the recording driver answer this size in pixels.
void answer_client_size(int width, int height)
{
    pi_record_on(PI_OP_FORM_CLIENT_SIZE, [width, height](intptr_t, void *data) {
        auto *pair = static_cast<PiPairRecord *>(data);
        pair->x = width;
        pair->y = height;
        return 0;
    });
}

void recording_driver_off()
{
    pi_setup_reset();
    pi_record_uninstall();
    pi_set_control_hook(nullptr);
    pi_set_io_hook(nullptr);
    pi_mark_keys_set_up(0);
}

// The same page drawn on the recording driver: the viewer window's client area answers 600 x 500
// and its form has cells of 10 x 20 pixels.
class RwViewerGui : public RwViewerTest {
protected:
    void SetUp() override
    {
        RwViewerTest::SetUp();
        ASSERT_TRUE(pi_record_install());
        ASSERT_EQ(sm_pi_setup(nullptr, nullptr), 0);
        saved_ = sm_cur_screen;
        sm_cur_screen = screen_.get();
        form_ = pi_form_new(screen_.get());
        ASSERT_NE(form_, nullptr);
        form_->cell_width = 10;
        form_->cell_height = 20;
        form_->state |= PI_FORM_CREATED;
        answer_client_size(600, 500);
    }
    void TearDown() override
    {
        sm_cur_screen = saved_;
        recording_driver_off();
        RwViewerTest::TearDown();
    }
    std::unique_ptr<SmScreen, void (*)(SmScreen *)> screen_{screen_new("gui", 20, 78), screen_free};
    PiForm *form_ = nullptr;
    SmScreen *saved_ = nullptr;
};

TEST_F(RwViewerGui, FullPageReadsTheWindowAndActualSizeIgnoresIt)
{
    const std::string path = write_pages("letter.rwm", 1);
    sm_cur_screen = screen_.get(); // writing the file resets the current screen
    RwmView *view = rw_mtf_open_view(path.c_str());
    ASSERT_NE(view, nullptr);
    rw_mtf_goto_page(view, 0, 1);
    ASSERT_EQ(rw_mtf_page_info(view, 3), 12240);
    ASSERT_EQ(rw_mtf_page_info(view, 4), 15840);
    void *state = nullptr;
    RwViewDraw record{view, &state};
    rw_view_gui_callback(RW_DRAW_BEGIN, 0, &record);
    ASSERT_NE(state, nullptr);
    sm_cur_screen = screen_.get(); // this screen is on no window stack for the templates to leave
    const RwViewScale *scale = rw_view_gui_scale(state);
    EXPECT_EQ(scale->cell_width, 10);
    EXPECT_EQ(scale->cell_height, 20);
    const double ppt = 96.0 / 1440.0;

    // The page lies below the viewer's own two rows (its key line and page field): 40 pixels
    // less of the window's height for it, and its top 40 pixels further down.
    rw_view_gui_callback(RW_DRAW_FULL, 0, nullptr);
    rw_view_gui_callback(RW_DRAW_PAGE, 0, &record);
    EXPECT_NEAR(scale->factor, 440.0 / 15840 / ppt, 1e-9);
    EXPECT_NEAR(scale->x0, (580 - 440.0 / 15840 * 12240) / 2, 1e-9) << "centred across";
    EXPECT_NEAR(scale->y0, 10 + 40, 1e-9);

    rw_view_gui_callback(RW_DRAW_ACTUAL, 0, nullptr);
    rw_view_gui_callback(RW_DRAW_PAGE, 0, &record);
    EXPECT_NEAR(scale->factor, 1.0, 1e-12);
    EXPECT_NEAR(scale->x, ppt, 1e-12);
    EXPECT_NEAR(scale->y, ppt, 1e-12);
    EXPECT_NEAR(scale->x0, 10, 1e-12);

    rw_view_gui_callback(RW_DRAW_FULL, 0, nullptr);
    rw_view_gui_callback(RW_DRAW_END, 0, &record);
    EXPECT_EQ(state, nullptr);
    rw_mtf_close_view(view);
}

// The drawn page with a text at column 10 of line 3, a rule across line 5, a 1-bit picture of
// 3 x 2 pixels at column 30 of line 6 and a graph at column 40 of line 8.
std::string write_gui_page(const test_support::TempDir &dir)
{
    const std::string path = dir.file("gui.rwm");
    DrawnPage page(path);
    const RwLayout &layout = page.layout;
    page.put(text_item(layout, 10, 12, "Walker, Anne"), 3);
    page.put(line_item(layout, 2, 20, 3), 5);

    RwItem *picture = rw_item_new();
    auto *content = static_cast<RwImageContent *>(rw_alloc(sizeof(RwImageContent)));
    auto *image = static_cast<RwImage *>(rw_alloc(sizeof(RwImage)));
    *image = RwImage{1, 2, 3, 2, 1, static_cast<unsigned char *>(rw_alloc(8)), static_cast<unsigned char *>(rw_alloc(2)), 0};
    const unsigned char palette[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    std::memcpy(image->palette, palette, 8);
    image->pixels[0] = 0xa0;
    image->pixels[1] = 0x40;
    content->name = rw_strndup("logo.bmp", -1);
    content->image = image;
    *picture = RwItem{RW_ITEM_IMAGE, 0, 30, 0, 3, 3, 144, 240, 3000, 0, 300, 200, content, nullptr, nullptr, nullptr};
    page.put(picture, 6);

    const std::string chart = dir.file("chart.v");
    test_support::write_file(chart, "chart");
    RwItem *graph = rw_item_new();
    auto *file = static_cast<RwFileContent *>(rw_alloc(sizeof(RwFileContent)));
    file->name = rw_strndup(chart.c_str(), -1);
    *graph = RwItem{RW_ITEM_FILE, 0, 40, 0, 10, 10, 144, 240, 4000, 0, 1000, 500, file, nullptr, nullptr, nullptr};
    page.put(graph, 8);
    page.finish();
    return path;
}

// The viewer screen itself on the recording driver (cells of 8 x 16 pixels, a client area of
// 600 x 500) with the window-system drawing in the viewer's slot.
class RwViewerGuiPage : public RwViewerTest {
protected:
    void SetUp() override
    {
        RwViewerTest::SetUp();
        ASSERT_TRUE(pi_record_install());
        ASSERT_EQ(sm_pi_setup(nullptr, nullptr), 0);
        // The runtime's start-up adds the presentation's properties once a layer is installed.
        ASSERT_EQ(pi_install_widget_props(), 0);
        answer_client_size(600, 500);
        // The viewer starts again now that a presentation driver is in: with none installed by
        // a window system's start-up (as under --pi-record), it draws with the window-system
        // drawing, not in characters.
        saved_hook_ = rw_view_gui_hook;
        rw_view_shutdown();
        rw_view_gui_hook = nullptr;
        rw_view_startup();
        ASSERT_EQ(rw_view_gui_hook, &rw_view_gui_callback);
    }
    void TearDown() override
    {
        while (sm_top_window)
            sm_close_screen();
        rw_view_gui_hook = saved_hook_;
        rw_view_gui_callback(RW_DRAW_FULL, 0, nullptr);
        recording_driver_off();
        RwViewerTest::TearDown();
    }

    static double measure(void *object, int property)
    {
        const char *text = sm_prop_get_str(pr_obj_id(0, object), property);
        return text && *text ? std::atof(text) : -1;
    }
    struct Placed {
        double start_column, start_row, end_column, end_row;
    };
    static Placed placed(SmArea *area)
    {
        return {measure(area, PR_GUI_START_COLUMN), measure(area, PR_GUI_START_ROW), measure(area, PR_GUI_END_COLUMN),
                measure(area, PR_GUI_END_ROW)};
    }
    static SmLabel *label_of(const std::string &text)
    {
        for (SmLabel *label = sm_cur_screen->labels; label; label = label->next)
            if (std::string(label->text, label->length).rfind(text, 0) == 0)
                return label;
        return nullptr;
    }

    RwGuiHook saved_hook_ = nullptr;
};

// The page border from the scale rule, a text at (twips x pixels per twip x factor + origin) / cell,
// a picture shown from a BMP the page wrote, a graph as a chart: in full page and in actual size.
TEST_F(RwViewerGuiPage, APageBecomesObjectsAtRealGridPositions)
{
    const std::string path = write_gui_page(dir_);
    ASSERT_EQ(rw_view_open(path.c_str(), 0, nullptr), 0);
    ASSERT_STREQ(sm_cur_screen->name, "rwview");
    pi_control(PI_CTL_SYNC, 0, nullptr); // the control loop makes the form's window before keys
    const RwViewer &viewer = rw_viewer();
    ASSERT_NE(viewer.drawing, nullptr);
    const RwViewScale &scale = *rw_view_gui_scale(viewer.drawing);
    ASSERT_EQ(scale.cell_width, 8);
    ASSERT_EQ(scale.cell_height, 16);
    const double ppt = 96.0 / 1440.0;

    struct Case {
        const char *command;
        double factor, x0, y0;
    } cases[] = {
        // Below the viewer's own two rows of 16 pixels.
        {"view_zoomfull", 448.0 / 15840 / ppt, (580 - 448.0 / 15840 * 12240) / 2, 8 + 32},
        {"view_actsize", 1.0, 8, 8 + 32},
    };
    std::string bitmap;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        sm_rw_view_menu(c.command);
        rw_viewer().shown = -1;
        sm_rw_view_update();
        ASSERT_NEAR(scale.factor, c.factor, 1e-9);
        const double across = 12240 * ppt * c.factor, down = 15840 * ppt * c.factor;

        // The border's four lines, then the rule: the horizontal ones first, top to bottom.
        std::vector<Placed> horizontal, vertical, charts;
        for (SmArea *area = sm_cur_screen->areas; area; area = area->next) {
            if (area->flags & AREA_CHART)
                charts.push_back(placed(area));
            else if (area->flags & AREA_VLINE)
                vertical.push_back(placed(area));
            else if (!(area->flags & AREA_BOX))
                horizontal.push_back(placed(area));
        }
        ASSERT_EQ(horizontal.size(), 3u);
        ASSERT_EQ(vertical.size(), 2u);
        std::sort(horizontal.begin(), horizontal.end(), [](const Placed &a, const Placed &b) { return a.start_row < b.start_row; });
        std::sort(vertical.begin(), vertical.end(), [](const Placed &a, const Placed &b) { return a.start_column < b.start_column; });
        const Placed expected_border[] = {
            {c.x0 / 8, c.y0 / 16, (c.x0 + across) / 8, 0},
            {c.x0 / 8, (c.y0 + down) / 16, (c.x0 + across) / 8, 0},
        };
        for (int i = 0; i < 2; i++) {
            const Placed &line = horizontal[i == 0 ? 0 : 2];
            EXPECT_NEAR(line.start_column, expected_border[i].start_column, 0.001);
            EXPECT_NEAR(line.start_row, expected_border[i].start_row, 0.001);
            EXPECT_NEAR(line.end_column, expected_border[i].end_column, 0.001);
        }
        EXPECT_NEAR(vertical[0].start_column, c.x0 / 8, 0.001);
        EXPECT_NEAR(vertical[1].start_column, (c.x0 + across) / 8, 0.001);
        EXPECT_NEAR(vertical[1].end_row, (c.y0 + down) / 16, 0.001);

        // Inside the margins: twips x pixels per twip x factor from the page's origin.
        auto column_of = [&](double twips) { return (c.x0 + (288 + twips) * ppt * c.factor) / 8; };
        auto row_of = [&](double twips) { return (c.y0 + (288 + twips) * ppt * c.factor) / 16; };
        SmLabel *text = label_of("Walker, Anne");
        ASSERT_NE(text, nullptr);
        EXPECT_NEAR(measure(text, PR_GUI_START_COLUMN), column_of(10 * 144), 0.01);
        EXPECT_NEAR(measure(text, PR_GUI_START_ROW), row_of(3 * 240), 0.01);
        EXPECT_NEAR(horizontal[1].start_column, column_of(2 * 144), 0.001) << "the rule";
        EXPECT_NEAR(horizontal[1].end_column, column_of(22 * 144), 0.001);

        SmLabel *picture = nullptr;
        for (SmLabel *label = sm_cur_screen->labels; label; label = label->next)
            if (std::string(label->text, label->length).find(".bmp") != std::string::npos)
                picture = label;
        ASSERT_NE(picture, nullptr);
        EXPECT_NEAR(measure(picture, PR_GUI_START_COLUMN), column_of(30 * 144), 0.001);
        EXPECT_NEAR(measure(picture, PR_GUI_START_ROW), row_of(6 * 240), 0.001);
        EXPECT_NEAR(measure(picture, PR_GUI_WIDTH), 3 * 144 * ppt * c.factor / 8, 0.001);
        EXPECT_NEAR(measure(picture, PR_GUI_HEIGHT), 2 * 240 * ppt * c.factor / 16, 0.001);
        const char *shown = sm_prop_get_str(pr_obj_id(0, picture), PR_ACTIVE_PIXMAP);
        ASSERT_NE(shown, nullptr);
        const std::string previous = bitmap;
        bitmap = shown;
        EXPECT_EQ(std::string(picture->text, picture->length), bitmap);
        char **pixels = rw_bmp_read(bitmap.c_str());
        ASSERT_NE(pixels, nullptr) << "a BMP the runtime's reader takes";
        EXPECT_STREQ(pixels[0], "3 2 2 1");
        rw_picture_text_free(pixels);
        if (!previous.empty()) {
            EXPECT_FALSE(std::filesystem::exists(previous)) << "the last page's BMP goes with it";
        }

        ASSERT_EQ(charts.size(), 1u);
        EXPECT_NEAR(charts[0].start_column, column_of(40 * 144), 0.001);
        EXPECT_NEAR(charts[0].end_row, row_of(8 * 240 + 5 * 240), 0.001);
    }
    // Leaving the viewer removes what its last page showed.
    sm_rw_view_menu("file_exit");
    EXPECT_EQ(rw_viewer().drawing, nullptr);
    EXPECT_FALSE(std::filesystem::exists(bitmap));
}

// Without a platform to measure it, a text is as wide as its characters in the form's cell at the
// page's scale (its font is scaled with the page): a right-aligned text ends at its right edge in
// full page as at actual size.
TEST_F(RwViewerGuiPage, ARightAlignedTextEndsAtItsRightEdgeAtEveryZoom)
{
    const std::string path = dir_.file("right.rwm");
    {
        DrawnPage page(path);
        page.put(text_item(page.layout, 50, 20, "Total", RW_ALIGN_RIGHT), 3);
        page.finish();
    }
    ASSERT_EQ(rw_view_open(path.c_str(), 0, nullptr), 0);
    pi_control(PI_CTL_SYNC, 0, nullptr);
    const RwViewScale &scale = *rw_view_gui_scale(rw_viewer().drawing);
    for (const char *command : {"view_zoomfull", "view_actsize"}) {
        SCOPED_TRACE(command);
        sm_rw_view_menu(command);
        rw_viewer().shown = -1;
        sm_rw_view_update();
        SmLabel *text = label_of("Total");
        ASSERT_NE(text, nullptr);
        const double right = scale.x0 + (288 + 70 * 144) * scale.x;
        EXPECT_NEAR(measure(text, PR_GUI_START_COLUMN), (right - 5 * 8 * scale.factor) / 8, 0.05);
    }
}

// The page's texts at full page are the page in miniature: each in a font scaled with the page,
// also a text of no face, which takes the font map's default face but not its default size. At
// actual size the same text is in its own size; in a window too small for a point of text the page
// shows its lines without the texts, which the window would draw full size over each other.
TEST_F(RwViewerGuiPage, TheTextsFontsScaleWithThePage)
{
    std::string error;
    const std::string map = test_support::written_bytes([&](KFILE *out) {
        return sm_colormap_compile("class display face Fixed size 10\nfont Fixed device Fixed\n"
                                   "class windows face Courier size 10\nfont Courier device Courier\n",
                                   out, error);
    });
    ASSERT_EQ(sm_colormap_load_image(reinterpret_cast<const unsigned char *>(map.data()), map.size()), 0) << error;
    struct MapCleared {
        ~MapCleared() { sm_colormap_clear(); }
    } cleared;
    const std::string path = write_gui_page(dir_);
    ASSERT_EQ(rw_view_open(path.c_str(), 0, nullptr), 0);
    pi_control(PI_CTL_SYNC, 0, nullptr);
    const RwViewScale &scale = *rw_view_gui_scale(rw_viewer().drawing);
    auto tenths_of = [](SmLabel *label) {
        const int font = sm_font_from_edits(label);
        int tenths = 0;
        sm_font_get(font, FONT_ATTR_SIZE, &tenths, nullptr);
        sm_font_free(font);
        return tenths;
    };
    auto show = [](const char *command) {
        sm_rw_view_menu(command);
        rw_viewer().shown = -1;
        sm_rw_view_update();
    };
    // The text is 12 points (240 twentieths).
    for (const char *command : {"view_zoomfull", "view_actsize", "view_zoomfull"}) {
        SCOPED_TRACE(command);
        show(command);
        SmLabel *text = label_of("Walker, Anne");
        ASSERT_NE(text, nullptr);
        EXPECT_LT(scale.factor, std::string(command) == "view_actsize" ? 1.01 : 0.5);
        EXPECT_NEAR(tenths_of(text), 120 * scale.factor, 1.0);
    }

    answer_client_size(60, 90);
    show("view_zoomfull");
    ASSERT_LT(240 * scale.factor, 20);
    EXPECT_EQ(label_of("Walker, Anne"), nullptr) << "no text under a point";
    int lines = 0;
    for (SmArea *area = sm_cur_screen->areas; area; area = area->next)
        lines++;
    EXPECT_GE(lines, 5) << "the border and the rule";
    rw_view_close();
}

// Scrolling the page in actual size: the page is as tall as it was drawn (a Letter page at the
// display's pixels per twip and the margin around it), and the screen grows to the rows of the
// form's line height (16 pixels for the recording driver's cells) that hold it. Down from the top
// moves by the window's height to the bottom of the page, up moves back; past the bottom of the
// last page the view goes round to its top, above the top of the first to its bottom.
TEST_F(RwViewerGuiPage, ScrollingMovesByTheWindowOverThePagesPixels)
{
    const std::string path = write_gui_page(dir_);
    ASSERT_EQ(rw_view_open(path.c_str(), 0, nullptr), 0);
    pi_control(PI_CTL_SYNC, 0, nullptr);
    sm_rw_view_menu("view_actsize");
    rw_viewer().shown = -1;
    sm_rw_view_update();
    // The page as drawn: its border and the margin around it.
    const RwViewScale *scale = rw_view_gui_scale(rw_viewer().drawing);
    ASSERT_NE(scale, nullptr);
    const int page = static_cast<int>(std::ceil(2 * scale->y0 + 15840 * scale->y));
    ASSERT_GT(page, 1000);
    const RwViewport &viewport = rw_viewer().viewport;
    // The window keeps the offset it was scrolled to and answers it when asked.
    static int scrolled_x = 0, scrolled_y = 0;
    scrolled_x = scrolled_y = 0;
    pi_record_on(PI_OP_FORM_SCROLL_TO, [](intptr_t, void *data) {
        const auto *to = static_cast<PiScrollTo *>(data);
        scrolled_x = -to->x;
        scrolled_y = -to->y;
        return 0;
    });
    pi_record_on(PI_OP_FORM_SCROLL_OFFSET, [](intptr_t, void *data) {
        auto *pair = static_cast<PiPairRecord *>(data);
        pair->x = scrolled_x;
        pair->y = scrolled_y;
        return 0;
    });
    // Each scroll as a key does it: the window takes the offset before the next key.
    auto scroll = [](const char *command) {
        EXPECT_EQ(sm_rw_view_menu(command), 0);
        pi_control(PI_CTL_SYNC, 0, nullptr);
    };
    scroll("view_scrolldown");
    ASSERT_EQ(viewport.pixel[4], 500);
    EXPECT_EQ(viewport.pixel[6], -500);
    EXPECT_EQ(static_cast<int>(sm_cur_screen->rows), (page + 15) / 16) << "the screen holds the page's rows";
    scroll("view_scrolldown");
    EXPECT_EQ(viewport.pixel[6], 500 - page - 1) << "the bottom of the page";
    scroll("view_scrollup");
    EXPECT_EQ(viewport.pixel[6], 500 - page - 1 + 500);
    scroll("view_scrolldown");
    scroll("view_scrolldown");
    EXPECT_EQ(viewport.pixel[6], 0) << "past the bottom of the last page: round to its top";
    scroll("view_scrollup");
    EXPECT_EQ(viewport.pixel[6], 500 - page - 1) << "above the top of the first page: round to its bottom";
    rw_view_close();
}

} // namespace
} // namespace rw_test
