// The report writer on Windows: the window layer's callback (operations by code, pictures as
// packed DIBs through the metafile's rows and back, BMP files, memory rows), the "clipboard"
// driver's metafile pictures, and the "windows" printer driver's failures and its print to a
// printer's file port (the test printer that scripts/wine-printer.sh adds to the prefix).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "manager/widgets/chart_render.h"
#include "mswin/core/pictures/mw_bitmap.h"
#include "mswin/win32/mw_report_printer_win32.h"
#include "mswin/win32/mw_report_win32.h"
#include "mswin/win32/wc_chart_win32.h"
#include "platform/chartlib/chartlib.h"
#include "platform/chartlib/chartlib_canvas.h"
#include "platform/chartlib/chartlib_model.h"
#include "report/windows/rw_windows.h"
#include "tests/report/output_support.h"
#include "tests/support/env_guard.h"
#include "vnt/pi_driver.h"
#include "vnt/pi_hooks.h"

namespace rw_test {
namespace {

class ReportOnWindows : public OutputTest {
protected:
    void SetUp() override
    {
        previous_ = rw_mw_gui_hook;
        sm_rw_gui_init();
        OutputTest::SetUp(); // registers the drivers with the callback installed
    }
    void TearDown() override
    {
        OutputTest::TearDown();
        rw_mw_gui_hook = previous_;
        rw_printer_set_dialog(nullptr);
    }
    RwGuiHook previous_ = nullptr;
};

// A 1-bit platform bitmap of width 9 and 3 rows (stride 4), each row's first byte telling it.
WcBitmap *one_bit_bitmap()
{
    const std::size_t size = 40 + 2 * 4 + 4 * 3;
    MwGlobal block = mw_global_alloc(size, 1);
    auto *dib = static_cast<unsigned char *>(mw_global_lock(block));
    auto *header = reinterpret_cast<BITMAPINFOHEADER *>(dib);
    header->biSize = 40;
    header->biWidth = 9;
    header->biHeight = 3;
    header->biPlanes = 1;
    header->biBitCount = 1;
    header->biSizeImage = 4 * 3;
    header->biClrUsed = 2;
    const unsigned char table[8] = {0x30, 0x20, 0x10, 0, 0xc0, 0xb0, 0xa0, 0};
    std::memcpy(dib + 40, table, sizeof table);
    for (int row = 0; row < 3; row++) {
        dib[48 + row * 4] = static_cast<unsigned char>(0x81 + row);
        dib[48 + row * 4 + 1] = 0x80;
    }
    mw_global_unlock(block);
    return mw_bitmap_from_block(block);
}

std::string bmp_bytes(RwImageContent *content, const std::string &path)
{
    RwImageFile request{path.c_str(), content};
    EXPECT_EQ(rw_mw_gui_callback(RW_GUI_WRITE_BMP, 0, &request), 0);
    return read_bytes(path);
}

TEST_F(ReportOnWindows, CodesOutsideTheTableAnswerZero)
{
    for (unsigned op : {0u, 11u, 12u, 14u, 18u, 99u})
        EXPECT_EQ(rw_mw_gui_callback(op, 0, nullptr), 0) << op;
    double across = 0, down = 0;
    rw_mw_gui_callback(RW_GUI_PIXELS_X, 0, &across);
    rw_mw_gui_callback(RW_GUI_PIXELS_Y, 0, &down);
    EXPECT_GT(across, 0.0);
    EXPECT_GT(down, 0.0);
    EXPECT_EQ(rw_drv_find("windows"), rw_drv_windows);
    EXPECT_EQ(rw_drv_find(nullptr), rw_drv_windows) << "the printer is the default driver";
    EXPECT_EQ(rw_drv_find("clipboard"), rw_drv_clipboard);
}

TEST_F(ReportOnWindows, RowsWrittenAndReadBackMakeTheSameBitmap)
{
    RwImage image{};
    image.pixels = reinterpret_cast<unsigned char *>(one_bit_bitmap());
    image.flags = RW_IMAGE_PLATFORM;
    image.width = 9;
    image.rows = 3;
    image.bits_per_pixel = 1;
    image.palette_entries = 2;
    image.bytes_per_row = 2;
    char name[] = "first";
    RwImageContent content{name, &image, nullptr, 0};
    KFILE *stream = kw_mem_new();
    RwImageStream out{stream, &content};
    ASSERT_EQ(rw_mw_gui_callback(RW_GUI_WRITE_ROWS, 0, &out), 0);
    EXPECT_EQ(kw_size(stream), 2 * 4 + 3 * 2) << "2 bytes a row written";

    RwImage again{2, 3, 9, 2, 1, nullptr, nullptr, 0};
    RwImageContent read_content{name, &again, nullptr, 0};
    kw_seek(stream, 0, SEEK_SET);
    RwImageStream in{stream, &read_content};
    ASSERT_EQ(rw_mw_gui_callback(RW_GUI_READ_ROWS, 0, &in), 0);
    ASSERT_NE(again.pixels, nullptr);
    EXPECT_EQ(again.flags & RW_IMAGE_PLATFORM, RW_IMAGE_PLATFORM);
    EXPECT_EQ(mw_bitmap_bytes(reinterpret_cast<WcBitmap *>(again.pixels)), 40u + 8 + 4 * 3) << "stride 4 rebuilt";
    const std::string first_bmp = bmp_bytes(&content, dir_.file("first.bmp"));
    EXPECT_EQ(bmp_bytes(&read_content, dir_.file("again.bmp")), first_bmp);
    EXPECT_EQ(first_bmp.substr(0, 2), "BM");

    // A stream cut inside the rows leaves no picture, and nothing held for it.
    kw_seek(stream, 0, SEEK_SET);
    std::string cut(9, '\0');
    kw_read(stream, cut.data(), 9);
    KFILE *short_stream = kw_mem_open_buffer(cut.data(), static_cast<long>(cut.size()));
    RwImage lost{2, 3, 9, 2, 1, nullptr, nullptr, 0};
    RwImageContent lost_content{name, &lost, nullptr, 0};
    RwImageStream short_in{short_stream, &lost_content};
    EXPECT_EQ(rw_mw_gui_callback(RW_GUI_READ_ROWS, 0, &short_in), 0);
    EXPECT_EQ(lost.pixels, nullptr);
    // Rows no memory holds (some 400 petabytes): no picture.
    RwImage huge{0x60000000, 0x10000000, 0x20000000, 0, 24, nullptr, nullptr, 0};
    RwImageContent huge_content{name, &huge, nullptr, 0};
    RwImageStream huge_in{short_stream, &huge_content};
    EXPECT_EQ(rw_mw_gui_callback(RW_GUI_READ_ROWS, 0, &huge_in), 0);
    EXPECT_EQ(huge.pixels, nullptr);
    kw_close(short_stream, 0);
    kw_close(stream, 0);

    // Memory rows for the JPEG writer: the same indexes, top row first, and no platform bitmap.
    ASSERT_EQ(rw_mw_gui_callback(RW_GUI_TO_ROWS, 0, &again), 0);
    EXPECT_EQ(again.flags & RW_IMAGE_PLATFORM, 0);
    ASSERT_NE(again.pixels, nullptr);
    EXPECT_EQ(again.pixels[0], 0x83);
    EXPECT_EQ(again.palette[0], 0x10);
    sm_ffree(again.pixels);
    sm_ffree(again.palette);

    EXPECT_EQ(rw_mw_gui_callback(RW_GUI_RELEASE, 0, &image), 0);
    EXPECT_EQ(image.pixels, nullptr);
    RwImageFile nothing{dir_.file("none.bmp").c_str(), &content};
    EXPECT_EQ(rw_mw_gui_callback(RW_GUI_WRITE_BMP, 0, &nothing), 1) << "no bitmap";
}

// The strings of the text records of a metafile.
int CALLBACK collect_strings(HDC, HANDLETABLE *, METARECORD *record, int, LPARAM data)
{
    auto *strings = reinterpret_cast<std::vector<std::string> *>(data);
    const auto *words = reinterpret_cast<const WORD *>(record->rdParm);
    if (record->rdFunction == META_TEXTOUT) {
        strings->emplace_back(reinterpret_cast<const char *>(words + 1), words[0]);
    } else if (record->rdFunction == META_EXTTEXTOUT) {
        const WORD count = words[2];
        const WORD options = words[3];
        const int skip = 4 + ((options & (ETO_OPAQUE | ETO_CLIPPED)) ? 4 : 0);
        strings->emplace_back(reinterpret_cast<const char *>(words + skip), count);
    }
    return 1;
}

TEST_F(ReportOnWindows, TheClipboardHoldsTheLastPageAsAMetafilePicture)
{
    const RwHandle device = open_device("clipboard", "");
    ASSERT_NE(device, 0u);
    RwLayout layout = session_layout(device);
    for (const char *text : {"first page", "second page"}) {
        Line row({text_item(layout, 2, 20, text), line_item(layout, 0, 30, 3)});
        EXPECT_EQ(put_lines(device, layout, {&row}), 0);
        if (std::strcmp(text, "first page") == 0)
            rw_device_eject(device);
    }
    rw_device_release(device);

    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_METAFILEPICT);
    ASSERT_NE(data, nullptr);
    auto *picture = static_cast<METAFILEPICT *>(GlobalLock(data));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->mm, MM_ANISOTROPIC);
    EXPECT_GT(picture->xExt, 0);
    std::vector<std::string> strings;
    EnumMetaFile(nullptr, picture->hMF, collect_strings, reinterpret_cast<LPARAM>(&strings));
    GlobalUnlock(data);
    CloseClipboard();
    EXPECT_EQ(strings, std::vector<std::string>{"second page"});
}

// The report writer's start-up loads its resource library, built beside the program; the
// library carries its version block.
TEST_F(ReportOnWindows, TheResourceLibraryLoadsWithItsVersionBlock)
{
    char folder[MAX_PATH];
    ASSERT_GT(GetFullPathNameA(VNT_TEST_BINARY_DIR, sizeof folder, folder, nullptr), 0u);
    ASSERT_TRUE(SetDllDirectoryA(folder));
    EXPECT_EQ(rw_mw_gui_callback(RW_GUI_RESOURCES, 0, nullptr), 0);
    SetDllDirectoryA(nullptr);
    HMODULE library = GetModuleHandleA("rwres32.dll");
    ASSERT_NE(library, nullptr) << "loaded from " << folder;
    HRSRC found = FindResourceA(library, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16)); // RT_VERSION
    ASSERT_NE(found, nullptr);
    const auto *bytes = static_cast<const char *>(LockResource(LoadResource(library, found)));
    const std::string block(bytes, SizeofResource(library, found));
    std::string wanted;
    for (char c : std::string("Vellumcast report writer resources"))
        wanted += std::string{c, '\0'};
    EXPECT_NE(block.find(wanted), std::string::npos);
}

// The clipboard's picture played as a consumer plays it, one pixel for every ten twips.
struct PlayedPage {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
    std::vector<std::string> strings;
};
PlayedPage play_clipboard_picture()
{
    PlayedPage page;
    if (!OpenClipboard(nullptr))
        return page;
    HANDLE data = GetClipboardData(CF_METAFILEPICT);
    auto *picture = data ? static_cast<METAFILEPICT *>(GlobalLock(data)) : nullptr;
    if (picture) {
        page.width = picture->xExt / 10;
        page.height = picture->yExt / 10;
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, page.width, page.height);
        HGDIOBJ old = SelectObject(memory, bitmap);
        RECT all{0, 0, page.width, page.height};
        FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetMapMode(memory, MM_ANISOTROPIC);
        SetWindowExtEx(memory, picture->xExt, picture->yExt, nullptr);
        SetViewportExtEx(memory, page.width, page.height, nullptr);
        PlayMetaFile(memory, picture->hMF);
        SetMapMode(memory, MM_TEXT);
        for (int y = 0; y < page.height; y++)
            for (int x = 0; x < page.width; x++)
                page.pixels.push_back(GetPixel(memory, x, y));
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        EnumMetaFile(nullptr, picture->hMF, collect_strings, reinterpret_cast<LPARAM>(&page.strings));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return page;
}

int export_chart_metafile(int request, long, void *data)
{
    return request == PI_CTL_CHART_METAFILE ? wc_chart_export_metafile(data, 0) : 0;
}

// A bar chart saved by the chart library (red and blue bars), ready to be converted; its name.
std::string save_bar_chart(const test_support::TempDir &dir, test_support::EnvGuard &env)
{
    test_support::write_file(dir.file("grafcap"), "txt\nppm\n");
    env.set("IPT", dir.path().c_str());
    chartlib_install();
    chart_lib_unload();
    sm_chart_support_install();
    sm_chart_lib_reset();
    ChartModel &model = chartlib_model();
    model = ChartModel{};
    model.lists = {"10 20 40", "40 20 10"};
    model.colours = {{1, ChartRgb{200, 0, 0}}, {2, ChartRgb{0, 0, 220}}};
    model.series = {ChartModelSeries{1, 1, 1, 0, 0, 0, 0}, ChartModelSeries{1, 1, 2, 0, 0, 0, 0}};
    const std::string saved = dir.file("saved.v");
    EXPECT_EQ(chartlib_save(model, saved), 0);
    return saved;
}

// A graph item of the chart saved in `dump`, `width` x `height` twips from column `column`.
RwItem *chart_item(const RwLayout &layout, const std::string &dump, int column, int width, int height)
{
    auto *content = static_cast<RwFileContent *>(sm_zalloc(sizeof(RwFileContent)));
    content->name = sm_strdup(dump.c_str());
    RwItem *chart = rw_item_new();
    chart->flags = RW_ITEM_FILE;
    chart->content = content;
    chart->column = column;
    chart->x = column * 100;
    chart->width = width;
    chart->height = height;
    chart->cells = chart->length = width / 100;
    chart->column_unit = layout.column_width;
    chart->line_unit = layout.line_height;
    return chart;
}

// A chart item on a page: the chart library's metafile is played inside the item's rectangle
// and fills most of it; a chart the library cannot read draws nothing and the rest of the page
// is still drawn.
TEST_F(ReportOnWindows, AChartIsPlayedInsideItsRectangleOrLeftOutWhenTheLibraryFails)
{
    test_support::EnvGuard env;
    const PiControlHook previous = pi_set_control_hook(export_chart_metafile);
    const std::string saved = save_bar_chart(dir_, env), unreadable = dir_.file("unreadable.v");
    test_support::write_file(unreadable, "not a chart\n");

    for (const std::string &dump : {saved, unreadable}) {
        SCOPED_TRACE(dump);
        const RwHandle device = open_device("clipboard", "");
        ASSERT_NE(device, 0u);
        RwLayout layout = session_layout(device);
        RwItem *chart = chart_item(layout, dump, 2, 4000, 1000);
        RwRect rect;
        rw_item_rect(chart, &rect);
        Line charted({chart, text_item(layout, 50, 20, "after the chart")});
        EXPECT_EQ(put_lines(device, layout, {&charted}), 0);
        rw_device_release(device);

        const PlayedPage page = play_clipboard_picture();
        ASSERT_GT(page.width, 0);
        EXPECT_EQ(page.strings, std::vector<std::string>{"after the chart"});
        int left = page.width, right = -1, top = page.height, bottom = -1;
        for (int y = 0; y < page.height; y++)
            for (int x = 0; x < page.width; x++) {
                const COLORREF c = page.pixels[static_cast<std::size_t>(y * page.width + x)];
                if (c != RGB(200, 0, 0) && c != RGB(0, 0, 220))
                    continue;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        if (dump == unreadable) {
            EXPECT_EQ(right, -1) << "no bar drawn";
            continue;
        }
        ASSERT_GE(right, 0) << "the bars are drawn";
        // Ten twips a pixel: the bars stay in the rectangle, a pixel of rounding allowed.
        EXPECT_GE(left, rect.left / 10 - 1);
        EXPECT_GE(top, rect.top / 10 - 1);
        EXPECT_LE(right, (rect.left + rect.width) / 10 + 1);
        EXPECT_LE(bottom, (rect.top + rect.height) / 10 + 1);
        EXPECT_GT(right - left, rect.width / 10 / 2) << "scaled to the rectangle, not left at its own size";
        EXPECT_GT(bottom - top, rect.height / 10 / 3);
    }
    pi_set_control_hook(previous);
    sm_chart_lib_reset();
    chart_lib_unload();
}

TEST_F(ReportOnWindows, APrinterThatCannotBeOpenedEndsThePrintWithItsMessage)
{
    RwLayout unset = rw_layout_unset();
    RwDeviceRequest request{};
    request.driver = "windows";
    request.printer = "No Such Printer Anywhere";
    request.output = nullptr;
    request.overwrite = 1;
    request.nocancel = 1;
    request.layout = &unset;
    shown().clear();
    EXPECT_EQ(rw_device_open(0, &request), 0u);
    bool told = false;
    for (const Shown &message : shown())
        told |= message.text.find("Could not open printer.") != std::string::npos &&
                message.text.find("Printer: No Such Printer Anywhere") != std::string::npos;
    EXPECT_TRUE(told);
}

// The viewer's printer, chosen in an earlier dialog, may be gone when it prints: the print ends
// with the printer's name in the message, and the viewer's choice is left as it was.
TEST_F(ReportOnWindows, APrinterChosenEarlierThatIsGoneIsNamedInTheMessage)
{
    const char names[] = "winspool\0Gone Printer\0FILE:\0";
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVNAMES) + sizeof names);
    auto *dn = static_cast<DEVNAMES *>(GlobalLock(block));
    std::memcpy(reinterpret_cast<char *>(dn + 1), names, sizeof names);
    dn->wDriverOffset = sizeof(DEVNAMES);
    dn->wDeviceOffset = sizeof(DEVNAMES) + 9;
    dn->wOutputOffset = sizeof(DEVNAMES) + 22;
    GlobalUnlock(block);
    RwPrinterSettings saved{block, nullptr};
    RwLayout layout = rw_layout_unset();
    shown().clear();
    EXPECT_EQ(rw_device_create("windows", nullptr, nullptr, 0, &layout, &saved, nullptr), 0u);
    bool told = false;
    for (const Shown &message : shown())
        told |= message.text.find("Could not open printer.") != std::string::npos &&
                message.text.find("Printer: Gone Printer") != std::string::npos;
    EXPECT_TRUE(told);
    EXPECT_EQ(saved.device_names, block);
    EXPECT_NE(GlobalLock(block), nullptr) << "the choice kept";
    GlobalUnlock(block);
    GlobalFree(block);
}

DWORD dialog_flags = 0;
int dialogs_asked = 0;
BOOL no_printer_dialog(PRINTDLGA *dialog)
{
    dialog_flags = dialog->Flags;
    dialogs_asked++;
    return FALSE;
}

TEST_F(ReportOnWindows, ThePrinterNameOrAnOutputFileDecidesWhetherTheDialogShows)
{
    rw_printer_set_dialog(no_printer_dialog);
    const std::string output = dir_.file("report.ps");
    struct Case {
        const char *printer;
        const char *output;
        bool asks; // the dialog shown, not the default taken
        bool no_default_told;
    } cases[] = {
        {"!", nullptr, false, false},
        {"?", nullptr, true, false},
        {nullptr, nullptr, true, false},
        {nullptr, output.c_str(), false, true},
        {"?", output.c_str(), false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.printer ? c.printer : "none") + (c.output ? " with a file" : ""));
        RwLayout unset = rw_layout_unset();
        RwDeviceRequest request{};
        request.driver = "windows";
        request.printer = c.printer;
        request.output = c.output;
        request.overwrite = 1;
        request.nocancel = 1;
        request.layout = &unset;
        shown().clear();
        dialogs_asked = 0;
        EXPECT_EQ(rw_device_open(0, &request), 0u) << "no printer chosen";
        EXPECT_EQ(dialogs_asked, 1);
        EXPECT_EQ((dialog_flags & PD_RETURNDEFAULT) == 0, c.asks);
        bool told = false;
        for (const Shown &message : shown())
            told |= message.text.find("No default printer") != std::string::npos;
        EXPECT_EQ(told, c.no_default_told);
    }
}

// The viewer's print dialog: the pages of the report on offer even when all are asked for, the
// range chosen taken back, and the printer chosen handed to the next dialog until released.
struct DialogSeen {
    DWORD flags = 0;
    WORD max_page = 0;
    HGLOBAL names = nullptr;
    WORD from_page = 0, to_page = 0;
};
std::vector<DialogSeen> dialogs_seen;
BOOL choose_pages_two_to_three(PRINTDLGA *dialog)
{
    dialogs_seen.push_back({dialog->Flags, dialog->nMaxPage, dialog->hDevNames, dialog->nFromPage, dialog->nToPage});
    if (!dialog->hDevNames) {
        dialog->hDevNames = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVNAMES) + 16);
        dialog->hDevMode = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
        auto *mode = static_cast<DEVMODEA *>(GlobalLock(dialog->hDevMode));
        mode->dmSize = sizeof(DEVMODEA);
        mode->dmFields = DM_PAPERSIZE | DM_ORIENTATION;
        mode->dmPaperSize = DMPAPER_A4;
        mode->dmOrientation = DMORIENT_LANDSCAPE;
        GlobalUnlock(dialog->hDevMode);
    }
    dialog->Flags = (dialog->Flags & ~(PD_PRINTTOFILE | PD_NOPAGENUMS)) | PD_PAGENUMS;
    dialog->nFromPage = 2;
    dialog->nToPage = 3;
    return TRUE;
}

TEST(ReportPrintDialog, ThePagesOfferedFollowTheRequestAndTheReport)
{
    const struct Case {
        int count, from, to;
        int offered_from, offered_to;
    } cases[] = {
        {2, 0, 0, 1, 1},  // nothing chosen yet: the first page
        {5, 3, 0, 3, 3},  // no to page: the from page
        {5, 2, 4, 2, 4},  // the range chosen before
        {5, 1, 9, 1, 5},  // a range past the end ends with the report
        {5, 3, 2, 3, 3},  // a to page before the from page is the from page
        {3, 5, 0, 3, 3},  // a from page past the end is the last
        {0, 0, 0, 1, 1},  // no pages known: one
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " " + std::to_string(c.from) + "-" + std::to_string(c.to));
        RwPrinterRequest request{};
        request.page_count = c.count;
        request.from_page = c.from;
        request.to_page = c.to;
        int from = -1, to = -1;
        rw_printer_dialog_pages(&request, &from, &to);
        EXPECT_EQ(from, c.offered_from);
        EXPECT_EQ(to, c.offered_to);
    }
}

TEST_F(ReportOnWindows, ThePrintDialogOffersThePagesAndKeepsThePrinterChosen)
{
    rw_printer_set_dialog(choose_pages_two_to_three);
    dialogs_seen.clear();
    RwPrinterRequest request{};
    for (int print = 0; print < 2; print++) {
        request.flags = RW_PRINT_DIALOG | RW_PRINT_ALL_PAGES | RW_PRINT_TO_FILE;
        request.page_count = 3;
        ASSERT_EQ(rw_mw_gui_callback(RW_GUI_PRINTER, 0, &request), 1);
        EXPECT_EQ(request.flags & (RW_PRINT_ALL_PAGES | RW_PRINT_TO_FILE), 0) << "a range, not to a file";
        EXPECT_EQ(request.from_page, 2);
        EXPECT_EQ(request.to_page, 3);
        EXPECT_STREQ(request.paper, "210 x 297mm (A4)");
        EXPECT_EQ(request.orientation, 1);
        ASSERT_NE(request.saved, nullptr);
    }
    ASSERT_EQ(dialogs_seen.size(), 2u);
    for (const DialogSeen &seen : dialogs_seen) {
        EXPECT_EQ(seen.flags & (PD_NOPAGENUMS | PD_PAGENUMS), 0u) << "all pages shown, a range on offer";
        EXPECT_EQ(seen.max_page, 3);
    }
    // The first time no range was chosen yet: all pages, with the range from page 1 to page 1;
    // the second time the range chosen before.
    EXPECT_EQ(dialogs_seen[0].from_page, 1);
    EXPECT_EQ(dialogs_seen[0].to_page, 1);
    EXPECT_EQ(dialogs_seen[1].from_page, 2);
    EXPECT_EQ(dialogs_seen[1].to_page, 3);
    EXPECT_EQ(dialogs_seen[0].names, nullptr);
    EXPECT_EQ(dialogs_seen[1].names, request.saved->device_names) << "the printer chosen comes back";

    request.flags = RW_PRINT_RELEASE;
    EXPECT_EQ(rw_mw_gui_callback(RW_GUI_PRINTER, 0, &request), 0);
    EXPECT_EQ(request.saved, nullptr);
}

// Where a chart item of page 2 is on paper, in points from the page's top left corner, for the
// host's check: "page left top right bottom". The printer's printable area starts at its
// physical offset; the page's margins and the line's position are in twips.
void write_chart_place(const std::string &path, const RwLayout &layout, int position, const RwRect &rect)
{
    char name[256];
    DWORD size = sizeof name;
    ASSERT_TRUE(GetDefaultPrinterA(name, &size));
    HDC dc = CreateDCA("WINSPOOL", name, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    const double offset_x = GetDeviceCaps(dc, PHYSICALOFFSETX) * 72.0 / GetDeviceCaps(dc, LOGPIXELSX);
    const double offset_y = GetDeviceCaps(dc, PHYSICALOFFSETY) * 72.0 / GetDeviceCaps(dc, LOGPIXELSY);
    DeleteDC(dc);
    const double left = offset_x + (layout.left + rect.left) / 20.0;
    const double top = offset_y + (layout.top + position + rect.top) / 20.0;
    char line[128];
    std::snprintf(line, sizeof line, "2 %.1f %.1f %.1f %.1f\n", left, top, left + rect.width / 20.0, top + rect.height / 20.0);
    test_support::write_file(path, line);
}

// The test printer, when the prefix has one (scripts/wine-printer.sh): three pages of text, lines,
// a box and a picture into a PostScript file that the host's ghostscript checks afterwards.
TEST_F(ReportOnWindows, ThreePagesPrintToTheFilePortOfTheTestPrinter)
{
    const char *named = std::getenv("VNT_PRINTER_OUTPUT");
    if (!named || !*named)
        GTEST_SKIP() << "run by the printer fixture (VNT_PRINTER_OUTPUT names the file)";
    // A copy: setting a variable may move the environment the pointer points into.
    const std::string target = named;
    RwLayout unset = rw_layout_unset();
    RwDeviceRequest request{};
    request.driver = "windows";
    request.printer = "!";
    request.output = target.c_str();
    request.overwrite = 1;
    request.nocancel = 1;
    request.layout = &unset;
    const RwHandle device = rw_device_open(0, &request);
    ASSERT_NE(device, 0u) << (shown().empty() ? "" : shown().back().text);
    RwLayout layout = session_layout(device);
    unsigned char rows[4 * 3 * 4];
    std::memset(rows, 0, sizeof rows); // black
    RwImage image{12, 4, 4, 0, 24, nullptr, rows, 0};
    char picture_name[] = "black";
    test_support::EnvGuard env;
    const PiControlHook previous = pi_set_control_hook(export_chart_metafile);
    const std::string chart_dump = save_bar_chart(dir_, env);
    for (int page = 1; page <= 3; page++) {
        Line title({text_item(layout, 0, 30, "Patients page " + std::to_string(page))});
        if (page == 2) {
            // Page 2 holds a chart alone, to the right of its title: where it lands on paper is
            // worked out here from the printer's own measures and checked on the rendered page.
            EXPECT_EQ(put_lines(device, layout, {&title}), 0);
            int position = 0;
            rw_device_info(device, RW_INFO_POSITION, &position);
            Line charted({chart_item(layout, chart_dump, 40, 2880, 1440)});
            RwRect rect;
            rw_item_rect(charted.get()->first, &rect);
            EXPECT_EQ(put_lines(device, layout, {&charted}), 0);
            write_chart_place(target + ".chart", layout, position, rect);
            rw_device_eject(device);
            continue;
        }
        Line row({text_item(layout, 2, 20, "Walker, Anne"), line_item(layout, 0, 40, 3)});
        Line box({line_item(layout, 0, 10, 6)});
        auto *content = static_cast<RwImageContent *>(sm_zalloc(sizeof(RwImageContent)));
        content->name = sm_strdup(picture_name);
        content->image = static_cast<RwImage *>(sm_fmalloc(sizeof(RwImage)));
        *content->image = image;
        content->image->pixels = static_cast<unsigned char *>(sm_fmalloc(sizeof rows));
        std::memcpy(content->image->pixels, rows, sizeof rows);
        RwItem *picture = rw_item_new();
        picture->flags = RW_ITEM_IMAGE;
        picture->content = content;
        picture->x = 4000;
        picture->column = 40;
        picture->width = 1000;
        picture->cells = 10;
        picture->length = 10;
        picture->height = 300;
        picture->column_unit = layout.column_width;
        picture->line_unit = layout.line_height;
        Line pictured({picture});
        EXPECT_EQ(put_lines(device, layout, {&title, &row, &box, &pictured}), 0);
        if (page < 3)
            rw_device_eject(device);
    }
    rw_device_release(device);
    pi_set_control_hook(previous);
    sm_chart_lib_reset();
    chart_lib_unload();
    const std::string document = read_bytes(target);
    EXPECT_EQ(document.rfind("%!PS", 0), 0u) << document.substr(0, 200);
}

} // namespace
} // namespace rw_test
