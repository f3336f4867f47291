// The chart widget on Windows: the "graphchart" window of a chart area shows the chart
// library's drawing in the colours the PPM of the same model has at the same size; a chart on
// a hidden card is rendered but copied only once the card is shown; a failing library is
// warned about; the export writes a metafile that plays back with the bars in place; a move
// erases the old rectangle and marks the chart for rendering at the new size.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/manager/display_support.h"

#include "foundation/os/chart_library.h"
#include "foundation/test_support.h"
#include "manager/widgets/tab_cards.h"
#include "manager/widgets/tab_deck_edit.h"
#include "mswin/win32/wc_chart_win32.h"
#include "mswin/win32/wc_graph_win32.h"
#include "mswin/win32/wc_graph_windows_win32.h"
#include "platform/chartlib/chartlib.h"
#include "platform/chartlib/chartlib_canvas.h"
#include "platform/chartlib/chartlib_model.h"
#include "present/objects/pi_graph.h"
#include "screen/objects/open_screens.h"
#include "tests/support/env_guard.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_errout.h"
#include "vnt/sm_install.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_library.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using display_test::DisplayFixture;

namespace {

std::vector<std::string> warnings;
std::string warning_line;
// The error printer may hand over a line in pieces, so the pieces are joined until one comes with
// end_of_line set; only then does the line count as a warning. A null text adds nothing.
int take_warning(const char *text, int end_of_line)
{
    warning_line += text ? text : "";
    if (end_of_line) {
        warnings.push_back(warning_line);
        warning_line.clear();
    }
    return 0;
}

int shown_notes = 0;
// Takes the place of the installed driver during a test: it counts the notes that a chart was
// shown and answers 0 to whatever else it is asked.
int note_driver(int operation, intptr_t, void *)
{
    if (operation == PI_NOTE_CHART_SHOWN)
        shown_notes++;
    return 0;
}

LRESULT CALLBACK parent_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcA(window, message, wparam, lparam);
}

// The model in SetUp is painted in these two colours and the comparisons look for exactly them, so
// both sides have to use the same constants.
const ChartRgb kRed{200, 0, 0}, kBlue{0, 0, 220};

// The pixels of a bitmap, top row first, as RGB.
std::vector<ChartRgb> pixels_of(HBITMAP bitmap, int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height asks for the top row first, the order of the PPM, so pixel (x, y) is at y
    // * width + x in both.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a row needs no padding and each pixel fills one RGBQUAD; 24-bit rows would be
    // padded to a multiple of four bytes.
    info.bmiHeader.biBitCount = 32;
    std::vector<RGBQUAD> quads(static_cast<std::size_t>(width * height));
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), quads.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    std::vector<ChartRgb> out;
    for (const RGBQUAD &q : quads)
        out.push_back({q.rgbRed, q.rgbGreen, q.rgbBlue});
    return out;
}

// Draws the same model a second time through the PPM writer and reads the file back; this is the
// reference the window's picture is held against.
std::vector<ChartRgb> ppm_pixels(const std::string &file, int width, int height)
{
    EXPECT_EQ(chartlib_ppm(chartlib_model(), file, width, height), 0);
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, depth = 0;
    in >> magic >> w >> h >> depth;
    // Formatted reading stops right after the depth. The one whitespace byte that ends the header
    // must be taken here, or every colour would be shifted by a byte.
    in.get();
    std::vector<ChartRgb> out;
    for (int i = 0; i < width * height; i++) {
        unsigned char rgb[3] = {};
        in.read(reinterpret_cast<char *>(rgb), 3);
        out.push_back({rgb[0], rgb[1], rgb[2]});
    }
    return out;
}

// Every pixel the PPM paints in a bar colour has that colour in the picture too.
int bar_pixels_alike(const std::vector<ChartRgb> &picture, const std::vector<ChartRgb> &ppm)
{
    // Answers the number of matching pixels, or -1 at the first difference. The early return keeps
    // a wrong picture from reporting thousands of pixels, and -1 fails the callers' lower bound as
    // well.
    int alike = 0;
    for (std::size_t i = 0; i < ppm.size(); i++)
        if (ppm[i] == kRed || ppm[i] == kBlue) {
            EXPECT_EQ(picture[i], ppm[i]) << "pixel " << i;
            if (picture[i] != ppm[i])
                return -1;
            alike++;
        }
    return alike;
}

// The fixture for the chart tests: a screen with a chart area, a chart library holding a model of
// two series, hooks that record warnings and notes, and a visible form window with the chart
// window in it.
struct ChartWindow : DisplayFixture {
    test_support::TempDir dir;
    test_support::EnvGuard env;
    int library = -1;
    SmArea *area = nullptr;
    PiGraph graph{};
    HWND parent = nullptr, chart = nullptr;
    SmErrPrintHook old_hook = nullptr;
    PiDriverProc old_driver = nullptr;

    void SetUp() override
    {
        DisplayFixture::SetUp();
        sm_display_set_size(24, 80);
        sm_display_image_reset();
        kw_lib_install();
        library = sm_l_open(VNT_TEST_BINARY_DIR "/data/screens/vnttest.lib");
        ASSERT_GT(library, 0);
        ASSERT_EQ(sm_l_form(library, "tchart"), 0);
        // There is no break, so with several chart areas on the screen the last one is taken.
        for (SmArea *a = sm_cur_screen->areas; a; a = a->next)
            if (a->flags & AREA_CHART)
                area = a;
        ASSERT_NE(area, nullptr);
        graph.object = area;
        graph.style = PI_GRAPH_CHART;

        std::ofstream(dir.file("grafcap")) << "txt\nppm\n";
        env.set("IPT", dir.path().c_str());
        chartlib_install();
        // Dropping a module held from before makes the next request start afresh, with the folder
        // and IPT set up above already in place.
        chart_lib_unload();
        ASSERT_NE(chart_lib_module(), nullptr);
        // The library has to be begun before it is used. LibraryFailuresAreWarnedAbout ends it
        // again through procs[21] to get failing calls.
        ASSERT_EQ(chart_lib_module()->procs[8]("Begin", nullptr, 0), 0);
        // The model is one object shared by the whole program, so it is emptied before it is
        // filled; otherwise series of an earlier test could stay in it.
        ChartModel &model = chartlib_model();
        model = ChartModel{};
        model.title = "Visits";
        model.lists = {"10 20 40", "40 20 10"};
        model.colours = {{1, kRed}, {2, kBlue}};
        model.series = {ChartModelSeries{1, 1, 1, 0, 0, 0, 0}, ChartModelSeries{1, 1, 2, 0, 0, 0, 0}};
        // Cleared at the end of the library's set-up, so that logged() finds only calls made after
        // this point.
        chartlib_log_clear();

        warnings.clear();
        old_hook = sm_err_print_hook(take_warning);
        shown_notes = 0;
        old_driver = pi_get_driver();
        pi_set_driver(note_driver);

        HINSTANCE instance = GetModuleHandleA(nullptr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = parent_proc;
        wc.hInstance = instance;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "chartwindowtestparent";
        // The result is not checked: from the second test on the class is already registered, the
        // call fails, and the existing class serves as well.
        RegisterClassA(&wc);
        // The form must be visible, since IsWindowVisible answers false for a child of a hidden
        // parent. WS_CLIPCHILDREN keeps the form's background from being painted over the chart.
        parent = CreateWindowExA(0, "chartwindowtestparent", "chart", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 640, 400,
                                 nullptr, nullptr, instance, nullptr);
        ASSERT_NE(parent, nullptr);
        ASSERT_EQ(wc_graph_chart_window(parent, &graph, &chart), 0);
        ASSERT_NE(chart, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, so the windows may not exist yet.
        // The chart goes before its parent, because destroying the parent would take the child
        // window with it.
        wc_chart_destroy(&graph);
        if (parent)
            DestroyWindow(parent);
        pi_set_driver(old_driver);
        sm_err_print_hook(old_hook);
        chart_lib_unload();
        DisplayFixture::TearDown();
        // Closed last: the screen that the base fixture takes down was opened from this library.
        sm_l_close_all();
    }
    // The card of the chart is field 2 of the screen.
    SmWidget *chart_card() { return sm_cur_screen->elements[1]->widget; }
    static void pump()
    {
        MSG msg;
        // Bounded, because a window that is never validated gets a new WM_PAINT each time and the
        // queue would not run empty.
        for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); i++) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // The chart window's 320 x 240 pixels, printed or read from the screen.
    std::vector<ChartRgb> window_pixels(bool printed)
    {
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        // Made from the screen's context, not the memory one: a new memory context holds a
        // monochrome bitmap, and a bitmap compatible with it would lose the colours.
        HBITMAP shot = CreateCompatibleBitmap(screen, 320, 240);
        HGDIOBJ old = SelectObject(memory, shot);
        if (printed) {
            // Printing has the window draw into the given context, so it needs nothing on the
            // screen. The other branch copies what is really shown, which is why the caller pumps
            // the messages first.
            SendMessageA(chart, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
        } else {
            HDC window_dc = GetDC(chart);
            BitBlt(memory, 0, 0, 320, 240, window_dc, 0, 0, SRCCOPY);
            ReleaseDC(chart, window_dc);
        }
        // The bitmap must be out of the context before pixels_of reads it, for GetDIBits requires
        // a bitmap that is not selected anywhere.
        SelectObject(memory, old);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        std::vector<ChartRgb> out = pixels_of(shot, 320, 240);
        DeleteObject(shot);
        return out;
    }
    bool logged(const std::string &line)
    {
        for (const std::string &call : chartlib_log())
            if (call == line)
                return true;
        return false;
    }
};

} // namespace

TEST_F(ChartWindow, ShowsTheLibrarysDrawingInThePpmsColours)
{
    char name[32] = {};
    GetClassNameA(chart, name, sizeof name);
    EXPECT_STREQ(name, WC_CHART_CLASS);
    EXPECT_EQ(GetDlgCtrlID(chart), WC_CHART_CONTROL_ID);
    EXPECT_FALSE(IsWindowVisible(chart)) << "hidden until drawn";
    WcChartRec *rec = wc_chart_record(&graph);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(wc_chart_window_record(chart), rec) << "the record in the window's extra bytes";
    // The first argument tells a repaint (0), which only copies a finished picture, from a
    // rendering (1), which has the library draw anew.
    EXPECT_EQ(wc_chart_draw(0, &graph), 0);
    EXPECT_EQ(shown_notes, 0) << "a repaint before the first rendering draws nothing";

    // The chart's card is not the first one, so it is selected before drawing; on a hidden card
    // the chart would be rendered but not shown.
    ASSERT_EQ(sm_tabcard_select(chart_card()), 0);
    ASSERT_EQ(sm_obj_on_hidden_card(area), 0);
    EXPECT_EQ(wc_chart_move(&graph, 10, 20, 320, 240), 0);
    EXPECT_NE(graph.flags & PI_GRAPH_CHART_CHANGED, 0u) << "a move asks for a new rendering";
    ASSERT_EQ(wc_chart_draw(1, &graph), 0);
    EXPECT_TRUE(IsWindowVisible(chart));
    EXPECT_EQ(shown_notes, 1);
    EXPECT_TRUE(logged("WinDevice 53 \"\" &")) << chartlib_log_text();
    EXPECT_TRUE(logged("Draw 20 1")) << chartlib_log_text();
    EXPECT_TRUE(warnings.empty());

    std::vector<ChartRgb> ppm = ppm_pixels(dir.file("same.ppm"), 320, 240);
    // The lower bound matters: with no bar pixels at all the comparison would find no difference
    // and prove nothing.
    EXPECT_GT(bar_pixels_alike(pixels_of(rec->bitmap, 320, 240), ppm), 5000);
    // The window shows the same picture, printed and on the screen once its paint is done.
    EXPECT_GT(bar_pixels_alike(window_pixels(true), ppm), 5000);
    pump();
    EXPECT_GT(bar_pixels_alike(window_pixels(false), ppm), 5000);

    // Moved: the old place erased, the new one waiting for paint, rendered at the new size.
    graph.flags = 0;
    // Paints whatever is still waiting, so that the update rectangle read below comes from the
    // move alone.
    UpdateWindow(parent);
    EXPECT_EQ(wc_chart_move(&graph, 10, 20, 320, 240), 0);
    EXPECT_EQ(graph.flags & PI_GRAPH_CHART_CHANGED, 0u) << "the same rectangle does nothing";
    // A move takes x, y, width and height. The old place ends at 10 + 320 = 330 and 20 + 240 =
    // 260, the new one at 400 and 250, so the rectangle around both is 10, 20, 400, 260.
    EXPECT_EQ(wc_chart_move(&graph, 200, 100, 200, 150), 0);
    EXPECT_NE(graph.flags & PI_GRAPH_CHART_CHANGED, 0u);
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(parent, &update, FALSE));
    EXPECT_EQ(update.left, 10);
    EXPECT_EQ(update.top, 20);
    EXPECT_EQ(update.right, 400);
    EXPECT_EQ(update.bottom, 260);
    ASSERT_EQ(wc_chart_draw(1, &graph), 0);
    BITMAP info{};
    ASSERT_TRUE(GetObjectA(rec->bitmap, sizeof info, &info));
    EXPECT_EQ(info.bmWidth, 200);
    EXPECT_EQ(info.bmHeight, 150);
    EXPECT_EQ(wc_chart_move(nullptr, 0, 0, 1, 1), -2);
    EXPECT_EQ(wc_chart_draw(1, nullptr), -2);
}

// The area's rectangle request of the graphics layer moves the chart through its own part.
TEST_F(ChartWindow, TheAreasRectangleRequestMovesItAndAsksForANewRendering)
{
    // A table of the test's own, filled by the graphics layer and then by the chart, so the
    // request can be called directly.
    WcDriverRoutines routines{};
    wc_driver_fill_graphs(&routines);
    wc_chart_fill_routines(&routines);
    WcGraphRec record{};
    record.graph = &graph;
    record.style = WC_GRAPH_CHART;
    record.child_window = reinterpret_cast<uintptr_t>(chart);
    // The record lives on this function's stack, so it is taken off the graph again at the end,
    // before TearDown works with the graph.
    pi_graph_set_drvobj(&graph, &record);
    ASSERT_EQ(sm_tabcard_select(chart_card()), 0);

    struct Step {
        PiRectRecord rect;
        bool changed;
        RECT update; // of the form window, after the form was painted
    };
    // These rectangles hold edges, not sizes: 10, 20, 330, 260 is a chart of 320 x 240. The first
    // update also covers the 100 x 100 the window had at (0, 0), hence its corner at 0, 0.
    const Step steps[] = {
        {{&graph, 10, 20, 330, 260}, true, {0, 0, 330, 260}},    // from (0, 0) 100 x 100
        {{&graph, 10, 20, 330, 260}, false, {0, 0, 0, 0}},       // the same rectangle
        {{&graph, 200, 100, 400, 250}, true, {10, 20, 400, 260}}, // old and new places
    };
    for (const Step &step : steps) {
        // Each step starts with nothing waiting for paint and the flags cleared, so the update
        // region and the changed flag belong to this step only.
        pump();
        UpdateWindow(parent);
        graph.flags = 0;
        ASSERT_EQ(routines.wc_graph_set_rect(PI_GRAPH_CHART, const_cast<PiRectRecord *>(&step.rect)), 0);
        EXPECT_EQ((graph.flags & PI_GRAPH_CHART_CHANGED) != 0, step.changed) << step.rect.left;
        RECT update{};
        // The result is not asserted: in the second step there is nothing to update, and the empty
        // rectangle is the expected answer.
        GetUpdateRect(parent, &update, FALSE);
        EXPECT_TRUE(EqualRect(&update, &step.update))
            << update.left << "," << update.top << "," << update.right << "," << update.bottom;
        RECT at{};
        GetWindowRect(chart, &at);
        // A RECT is passed as its two corner points, turned from screen coordinates into those of
        // the form.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&at), 2);
        EXPECT_EQ(at.left, step.rect.left);
        EXPECT_EQ(at.bottom, step.rect.bottom);
        ASSERT_EQ(wc_chart_draw(1, &graph), 0);
        BITMAP info{};
        ASSERT_TRUE(GetObjectA(wc_chart_record(&graph)->bitmap, sizeof info, &info));
        EXPECT_EQ(info.bmWidth, step.rect.right - step.rect.left) << "rendered at the new size";
    }
    pi_graph_set_drvobj(&graph, nullptr);
}

TEST_F(ChartWindow, OnAHiddenCardRenderedButCopiedOnlyWhenShown)
{
    ASSERT_NE(sm_obj_on_hidden_card(area), 0) << "the chart's card is not the first";
    wc_chart_move(&graph, 10, 20, 320, 240);
    ASSERT_EQ(wc_chart_draw(1, &graph), 0);
    EXPECT_TRUE(logged("Draw 20 1")) << "rendered";
    EXPECT_FALSE(IsWindowVisible(chart)) << "neither copied nor shown";
    // The notes are counted from here on, so the checks below hold whatever the rendering itself
    // reported.
    const int after_render = shown_notes;
    EXPECT_EQ(wc_chart_draw(0, &graph), 0);
    EXPECT_EQ(shown_notes, after_render) << "no repaint while the card is hidden";

    // With the log emptied, any call to the library during the repaint would show; an empty log at
    // the end proves the stored picture was copied.
    chartlib_log_clear();
    ASSERT_EQ(sm_tabcard_select(chart_card()), 0);
    EXPECT_EQ(wc_chart_draw(0, &graph), 0);
    EXPECT_EQ(shown_notes, after_render + 1) << "copied once the card is shown";
    EXPECT_TRUE(chartlib_log().empty()) << "a repaint does not draw again";
}

TEST_F(ChartWindow, LibraryFailuresAreWarnedAbout)
{
    ASSERT_EQ(sm_tabcard_select(chart_card()), 0);
    wc_chart_move(&graph, 0, 0, 100, 80);
    // Ends what SetUp began. From here on the library's calls fail with -2, the number both
    // warnings carry.
    chart_lib_module()->procs[21]("End", nullptr, 0);
    chartlib_log_clear();
    ASSERT_EQ(wc_chart_draw(1, &graph), 0) << "rendering answers 0 all the same";
    // The whole list is compared, so a second warning for the same rendering would fail the test
    // too.
    EXPECT_EQ(warnings, (std::vector<std::string>{"Warning: chart <WinDevice> failed: -2"}));
    EXPECT_FALSE(logged("Draw 20 1")) << "no drawing after the device failed";
    // The caller gets -3 for a failed export; the library's own answer appears only in the
    // warning.
    EXPECT_EQ(wc_chart_export_metafile(const_cast<char *>(dir.file("x.emf").c_str()), 0), -3);
    EXPECT_EQ(warnings.back(), "Warning: chart <ExportToMetafile> failed: -2");
}

TEST_F(ChartWindow, ExportWritesAMetafileWithTheBarsInPlace)
{
    EXPECT_EQ(wc_chart_available(), 1);
    std::string file = dir.file("chart.emf");
    // A successful export answers -18 here and a failed one -3, so a test for zero or for a
    // negative number cannot tell them apart.
    ASSERT_EQ(wc_chart_export_metafile(const_cast<char *>(file.c_str()), 0), -18);
    EXPECT_TRUE(logged("ExportToMetafile 166 \"" + file + "\" 1 256 256")) << chartlib_log_text();
    EXPECT_EQ(wc_chart_export_metafile(const_cast<char *>(""), 0), -3) << "the library answers -1";
    EXPECT_EQ(warnings, (std::vector<std::string>{"Warning: chart <ExportToMetafile> failed: -1"}));

    HENHMETAFILE metafile = GetEnhMetaFileA(file.c_str());
    ASSERT_NE(metafile, nullptr);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // The size is the 256 x 256 of the logged export call, so playing back needs no scaling of its
    // own and the PPM below is made at the same size.
    HBITMAP played = CreateCompatibleBitmap(screen, 256, 256);
    HGDIOBJ old = SelectObject(memory, played);
    RECT frame{0, 0, 256, 256};
    ASSERT_TRUE(PlayEnhMetaFile(memory, metafile, &frame));
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    // Frees the handle only; the file stays in the test's folder.
    DeleteEnhMetaFile(metafile);
    std::vector<ChartRgb> ppm = ppm_pixels(dir.file("same.ppm"), 256, 256);
    std::vector<ChartRgb> picture = pixels_of(played, 256, 256);
    DeleteObject(played);
    // Played back into its own frame the bars may shift by a pixel at their edges: compare
    // the pixels whose neighbours all have the PPM's colour too.
    int alike = 0;
    // The outermost rows and columns are left out because at() reads one pixel to each side.
    for (int y = 1; y < 255; y++)
        for (int x = 1; x < 255; x++) {
            auto at = [&](int dx, int dy) { return ppm[static_cast<std::size_t>((y + dy) * 256 + x + dx)]; };
            const ChartRgb c = at(0, 0);
            if ((c != kRed && c != kBlue) || at(-1, 0) != c || at(1, 0) != c || at(0, -1) != c || at(0, 1) != c)
                continue;
            EXPECT_EQ(picture[static_cast<std::size_t>(y * 256 + x)], c) << x << "," << y;
            // One wrong pixel ends the test, to keep the report short. The drawing objects were
            // released above, so nothing is left behind.
            if (picture[static_cast<std::size_t>(y * 256 + x)] != c)
                return;
            alike++;
        }
    // Less than the 5000 asked for elsewhere: the picture has 65536 pixels instead of 76800, and
    // the edges of the bars are not counted.
    EXPECT_GT(alike, 3000);
}
