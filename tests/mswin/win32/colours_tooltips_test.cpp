// Colours, tooltips and the icons and cursors of forms under Wine: a display without a palette
// (Wine's 24-bit screen) gives plain colours, the colour requests of graphics objects and grid
// cells, tooltip texts with line breaks in a bounded buffer, and damaged pictures named as
// form icons or cursors.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "mswin/core/paint/wc_color_resolve.h"
#include "mswin/core/driver/wc_globals.h"
#include "mswin/core/forms/wc_tooltip_text.h"
#include "mswin/win32/wc_win32.h"
#include "mswin/core/driver/wc_widget_kinds.h"
#include "mswin/core/pictures/mw_bitmap.h"
#include "mswin/win32/wc_choice_win32.h"
#include "present/objects/pi_array.h"
#include "tests/mswin/picture_writers.h"
#include "tests/foundation/test_support.h"

namespace {

// Starts each test with reset globals and the GDI cache installed. Teardown clears the colour
// query hook first: it is a plain function pointer that outlives the test, so an answer function
// left there would reply in the next one. The palette goes before the globals are reset.
class WindowColours : public ::testing::Test {
protected:
    void SetUp() override
    {
        wc_globals_reset();
        mw_gdi_cache_win32_install();
    }
    void TearDown() override
    {
        wc_graph_set_query_colors(nullptr);
        wc_palette_destroy();
        wc_globals_reset();
    }
};

TEST_F(WindowColours, WithoutAPaletteColoursArePlainRgb)
{
    HDC screen = GetDC(nullptr);
    // RC_PALETTE in the raster capabilities marks a palette device. The answer is stored before
    // the screen DC is released, and on such a device the test skips, as everything below expects
    // the refusal -14 from mw_palette_create.
    const bool palette_display = (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) != 0;
    ReleaseDC(nullptr, screen);
    if (palette_display)
        GTEST_SKIP() << "the display has a palette";
    EXPECT_EQ(mw_palette_create(), -14);
    EXPECT_EQ(wc_palette_in_use(), 0);
    EXPECT_EQ(wc_palette_handle(), nullptr);
    // RGB components keep their low byte, so 300 becomes 300 - 256 = 44 and does not spill into
    // green.
    EXPECT_EQ(wc_palette_get_color(300, 0, 0, 1), RGB(44, 0, 0));
    EXPECT_EQ(wc_palette_map_color(RGB(1, 2, 3)), RGB(1, 2, 3));
    // A COLORREF with the high byte 1 is a palette index, here entry 5. Without a palette the
    // reference is dropped and the count stays 0.
    wc_palette_ref_color(0x01000005, 1); // nothing to count
    EXPECT_EQ(mw_palette_entry_count(0x01000005), 0);
    EXPECT_EQ(wc_palette_select(nullptr), nullptr);

    const WcColorSource *source = wc_color_source_win32();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->palette_in_use, 0);
    // The spec has blanks around its slashes, which the parser must accept. With no palette the
    // exact and the display colour are both the plain RGB value, and releasing the pair zeroes the
    // brush handle in the caller's structure.
    WcBrushPair pair{};
    ASSERT_EQ(wc_color_brush_pair_for_spec(source, "255 / 0 / 0", 0, 0, 1, &pair, nullptr), 1);
    EXPECT_EQ(pair.exact.color, RGB(255, 0, 0));
    EXPECT_NE(pair.exact_brush, 0u);
    EXPECT_EQ(pair.display.color, RGB(255, 0, 0)) << "the display's nearest colour";
    wc_color_brush_pair_release(source, 0, &pair);
    EXPECT_EQ(pair.exact_brush, 0u);
    WcColorRef colour = 0;
    // System colours depend on the user's settings, so the expected value is read from GetSysColor
    // instead of being written out.
    ASSERT_EQ(wc_color_resolve(source, "ButtonFace", WC_COLOR_BG_SYSTEM, nullptr, 0, 0, &colour), 1);
    EXPECT_EQ(colour, GetSysColor(COLOR_BTNFACE));
}

// Answers with a value that differs from the refusal -14, so the test can tell that the hook was
// really asked.
int answer_box_colours(void *) { return 7; }

TEST_F(WindowColours, GraphicsObjectsAndGridCellsAskForTheirColours)
{
    // The request's first pointer leads to an object whose first integer decides: 4 reaches the
    // installed function, 3 does not. The refusal -14 comes back in three cases: no function
    // installed, another first integer, and a null request.
    int32_t box[] = {4, 0};
    int32_t other[] = {3, 0};
    void *request[] = {box};
    EXPECT_EQ(wc_graph_color_request(request), -14) << "nothing answers for boxes yet";
    wc_graph_set_query_colors(answer_box_colours);
    EXPECT_EQ(wc_graph_color_request(request), 7);
    request[0] = other;
    EXPECT_EQ(wc_graph_color_request(request), -14);
    EXPECT_EQ(wc_graph_color_request(nullptr), -14);

    // The background outputs start with the recognisable values 1 and 12345, so a write for the
    // empty background text would show. One usable text is enough for the result 1 and for the
    // mode; two null texts give 0.
    HBRUSH fg_brush = nullptr, bg_brush = reinterpret_cast<HBRUSH>(1);
    COLORREF fg = 0, bg = 12345;
    int mode = 0;
    EXPECT_EQ(wc_widget_color_brushes("0/0/255", "", &fg_brush, &fg, &bg_brush, &bg, &mode), 1);
    EXPECT_EQ(fg, RGB(0, 0, 255));
    EXPECT_NE(fg_brush, nullptr);
    EXPECT_EQ(bg, 12345u) << "an empty text leaves its outputs";
    EXPECT_EQ(bg_brush, reinterpret_cast<HBRUSH>(1));
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(wc_widget_color_brushes(nullptr, nullptr, &fg_brush, &fg, &bg_brush, &bg, &mode), 0);
}

// The text the tooltip source hands out, whichever window or id is asked about. It is a bare
// pointer, so what it points to must live until the request has been answered.
const char *tip_text;
const char *tooltip_of(HWND, UINT_PTR) { return tip_text; }

// Builds the tooltip control and an off-screen popup with two child controls, a tree of three
// windows. The popup has to be visible, because a text request for a hidden window is refused.
class Tooltips : public ::testing::Test {
protected:
    void SetUp() override
    {
        wc_globals_reset();
        ASSERT_NE(wc_tooltip_create(), nullptr);
        parent = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, -400, -400, 200, 100, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
        // The children stand at x = 10 and x = 60, each 40 wide, so they do not overlap.
        for (int i = 0; i < 2; i++)
            CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10 + 50 * i, 10, 40, 20, parent, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
        wc_tooltip_set_text_source(tooltip_of);
    }
    void TearDown() override
    {
        wc_tooltip_set_text_source(nullptr);
        DestroyWindow(parent);
        wc_tooltip_destroy();
        wc_globals_reset();
    }
    // Reads the handle from the globals at each call, so it follows the control as it is created
    // and destroyed.
    static HWND control() { return reinterpret_cast<HWND>(wc_globals()->tooltip_window); }
    static LRESULT tools() { return SendMessageA(control(), TTM_GETTOOLCOUNT, 0, 0); }
    HWND parent = nullptr;
};

TEST_F(Tooltips, WindowTreesJoinAndLeaveAndTheStyleIsSwitched)
{
    EXPECT_EQ(wc_tooltip_create(), control()) << "made once";
    // The parent and its two children make three tools, and removing the tree must take out all
    // three. The plain variant registers the same number.
    wc_tooltip_add_window_tree(parent);
    EXPECT_EQ(tools(), 3);
    wc_tooltip_remove_window_tree(parent);
    EXPECT_EQ(tools(), 0);
    wc_tooltip_add_window_tree_plain(parent);
    EXPECT_EQ(tools(), 3);
    int32_t style = -1;
    EXPECT_EQ(wc_tooltip_get_style(&style), 1);
    EXPECT_EQ(style & TTS_ALWAYSTIP, TTS_ALWAYSTIP);
    // Switching off clears the whole reported style, not just the TTS_ALWAYSTIP bit.
    EXPECT_EQ(wc_tooltip_activate(0), 1);
    EXPECT_EQ(wc_tooltip_get_style(&style), 1);
    EXPECT_EQ(style, 0);
    // TearDown destroys the tooltip once more, so a second destroy has to be harmless. With the
    // control gone the style query returns 0.
    wc_tooltip_destroy();
    EXPECT_EQ(wc_tooltip_get_style(&style), 0);
}

TEST_F(Tooltips, TextsBreakAtPercentNAndStayInTheirBuffer)
{
    // The notification is filled in by hand and passed straight to the handler, so no mouse has to
    // hover over a control.
    NMTTDISPINFOA info{};
    info.hdr.hwndFrom = control();
    info.hdr.code = TTN_NEEDTEXTA;
    tip_text = "a%Nbcd";
    ASSERT_EQ(wc_tooltip_need_text(parent, &info.hdr), 1);
    EXPECT_STREQ(info.lpszText, "a\r\nbcd");
    // The handler sets the maximum tip width to the widest line, here "bcd" and not "a". The
    // expected width must be measured with the tooltip's own font, since a fresh DC has the system
    // font selected; the old font goes back before the DC is released.
    HDC dc = GetDC(control());
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control(), WM_GETFONT, 0, 0)));
    SIZE bcd{};
    GetTextExtentPoint32A(dc, "bcd", 3, &bcd);
    SelectObject(dc, previous);
    ReleaseDC(control(), dc);
    EXPECT_EQ(SendMessageA(control(), TTM_GETMAXTIPWIDTH, 0, 0), bcd.cx);

    // One piece has 36 visible characters and the two of "%N", 38 in all. The loop stops after 132
    // pieces, at 5016 characters.
    std::string long_text;
    while (long_text.size() < 5000)
        long_text += "0123456789abcdefghijklmnopqrstuvwxyz%N";
    tip_text = long_text.c_str();
    NMTTDISPINFOW wide{};
    wide.hdr.code = TTN_NEEDTEXTW;
    ASSERT_EQ(wc_tooltip_need_text(parent, &wide.hdr), 1);
    ASSERT_NE(wide.lpszText, nullptr);
    // The visible part of a full line ends in z, so a last character z means that neither a
    // partial line nor a trailing line break was kept.
    const std::wstring shown(wide.lpszText);
    EXPECT_LT(shown.size(), size_t{WC_TOOLTIP_TEXT_MAX});
    EXPECT_EQ(shown.back(), L'z') << "cut at a line end";

    tip_text = nullptr;
    EXPECT_EQ(wc_tooltip_need_text(parent, &info.hdr), 0) << "no tooltip property";
    // A usable text is set again, so that the refusal below comes from the hidden window and not
    // from the null text.
    tip_text = "x";
    ShowWindow(parent, SW_HIDE);
    EXPECT_EQ(wc_tooltip_need_text(parent, &info.hdr), 0) << "a hidden window";
    info.hdr.code = TTN_SHOW;
    EXPECT_EQ(wc_tooltip_need_text(parent, &info.hdr), 0);
}

// Keeps the damaged pictures in a temporary directory. Files are written under dir.file and loaded
// under dir.host_file, the form the messages are searched for.
class FormIcons : public ::testing::Test {
protected:
    void SetUp() override { wc_globals_reset(); }
    void TearDown() override { wc_globals_reset(); }
    test_support::TempDir dir;
};

TEST_F(FormIcons, StockNamesAndDamagedFiles)
{
    // Stock icons loaded with a null instance are shared: loading one again gives the same handle,
    // so handles can be compared, and they must not be destroyed.
    HICON application = LoadIconA(nullptr, IDI_APPLICATION);
    EXPECT_EQ(wc_widget_load_icon(nullptr, "IDI_QUESTION"), LoadIconA(nullptr, IDI_QUESTION));
    EXPECT_EQ(wc_widget_load_icon(nullptr, nullptr), application);
    EXPECT_EQ(wc_widget_load_icon(nullptr, dir.host_file("missing.ico").c_str()), application);
    EXPECT_STREQ(wc_output_deferred(), "") << "a missing icon is not reported";

    const std::string damaged = dir.host_file("broken.ico");
    // The length 10 is given because the literal begins with a zero byte; without it the string
    // would be empty.
    test_support::write_file(dir.file("broken.ico"), std::string("\0\0\1\0\1\0junk", 10));
    EXPECT_EQ(wc_widget_load_icon(nullptr, damaged.c_str()), application);
    const std::string said = wc_output_deferred();
    EXPECT_NE(said.find(damaged), std::string::npos) << said;
    // The first line break has to be the last character. An empty text would satisfy this too,
    // since npos equals size() - 1 when the size is 0, but the search for the file name above
    // rules that out.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line";

    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    // Given a window, the call also attaches the icon to it, in both the big and the small size;
    // the calls above passed no window.
    wc_widget_load_icon(window, "IDI_WARNING");
    EXPECT_NE(SendMessageA(window, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageA(window, WM_GETICON, ICON_SMALL, 0), 0);
    DestroyWindow(window);

    // Drops the icon's message, so the search below sees what the cursor calls report.
    wc_output_clear();
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    // The second argument is the cursor to fall back on. A cross is used because it differs from
    // the arrow: a damaged file gives back the cross, while a null name gives the arrow in spite
    // of it. With a null fallback an unknown name ends at the arrow too.
    HCURSOR kept = LoadCursorA(nullptr, IDC_CROSS);
    EXPECT_EQ(wc_widget_load_cursor("IDC_WAIT", kept), LoadCursorA(nullptr, IDC_WAIT));
    EXPECT_EQ(wc_widget_load_cursor(nullptr, kept), arrow) << "no attribute: the arrow";
    test_support::write_file(dir.file("broken.cur"), "not a cursor");
    const std::string cursor = dir.host_file("broken.cur");
    EXPECT_EQ(wc_widget_load_cursor(cursor.c_str(), kept), kept);
    EXPECT_NE(std::string(wc_output_deferred()).find(cursor), std::string::npos);
    EXPECT_EQ(wc_widget_load_cursor("nosuchcursor", nullptr), arrow);
}

// Compares the whole list of remaining command ids in menu order, so a leftover separator would
// fail the test as well. In the dialog cases 0x20 takes away SC_MOVE and 0x10 takes away SC_CLOSE.
TEST(FormSystemMenu, ADialogKeepsOnlyMoveAndClose)
{
    struct Case {
        uint32_t flags;
        int dialog;
        std::vector<UINT> kept;
    } cases[] = {
        {0, 1, {SC_MOVE, SC_CLOSE}},
        {0x20, 1, {SC_CLOSE}},
        {0x10, 1, {SC_MOVE}},
    };
    for (const Case &c : cases) {
        HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 100, 100,
                                      nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        // The first GetSystemMenu call with FALSE gives the window its own copy of the menu, so
        // trimming leaves other windows alone.
        const int before = GetMenuItemCount(GetSystemMenu(window, FALSE));
        wc_form_trim_sysmenu(window, c.flags, c.dialog);
        HMENU menu = GetSystemMenu(window, FALSE);
        std::vector<UINT> ids;
        for (int i = 0; i < GetMenuItemCount(menu); i++)
            ids.push_back(GetMenuItemID(menu, i));
        EXPECT_EQ(ids, c.kept) << c.flags << " of " << before << " items";
        DestroyWindow(window);
    }
    // Not a dialog: the other commands stay.
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 100, 100,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    const int before = GetMenuItemCount(GetSystemMenu(window, FALSE));
    // The flag 0x20 still removes its one command, hence one item fewer than before.
    wc_form_trim_sysmenu(window, 0x20, 0);
    EXPECT_EQ(GetMenuItemCount(GetSystemMenu(window, FALSE)), before - 1);
    DestroyWindow(window);
}

} // namespace

namespace {

// On a palette display (ctest runs this suite once more on an 8-bit screen): colours become
// palette entries counted by reference, freed entries are reused, logged releases wait for the
// form window to go.
class PaletteDisplay : public ::testing::Test {
protected:
    // The palette is not made here: the tests call mw_palette_create themselves, to skip when it
    // returns -14 and fail on another nonzero result.
    void SetUp() override
    {
        wc_globals_reset();
        mw_gdi_cache_win32_install();
    }
    void TearDown() override
    {
        wc_palette_destroy();
        wc_globals_reset();
    }
};

TEST_F(PaletteDisplay, EntriesAreClaimedAndReleasedInBalance)
{
    const int made = mw_palette_create();
    if (made == -14)
        GTEST_SKIP() << "the display has no palette";
    ASSERT_EQ(made, 0);
    ASSERT_EQ(wc_palette_in_use(), 1);
    // Asking for the same RGB value twice gives the same entry with a count of 2. The logged
    // release leaves it at 2 until the log is worked off, which makes it 1; the direct release
    // then takes it to 0 at once.
    const COLORREF first = wc_palette_get_color(10, 200, 30, 0);
    EXPECT_EQ(first & 0xFF000000u, 0x01000000u) << "a palette-index colour";
    EXPECT_EQ(wc_palette_get_color(10, 200, 30, 0), first);
    EXPECT_EQ(mw_palette_entry_count(first), 2);
    wc_palette_release_color_logged(first, 0);
    EXPECT_EQ(mw_palette_entry_count(first), 2) << "a logged release waits for the window";
    wc_palette_release_logged_colors();
    EXPECT_EQ(mw_palette_entry_count(first), 1);
    wc_palette_release_color(first, 0);
    EXPECT_EQ(mw_palette_entry_count(first), 0);
    EXPECT_EQ(wc_palette_map_color(first), RGB(0, 0, 0)) << "a free entry shows black";
    const COLORREF second = wc_palette_get_color(200, 10, 130, 0);
    EXPECT_EQ(second, first) << "the freed entry is used again";
    // The mask drops the two low bits of each channel, so small rounding by the display passes: 10
    // compares as 8 and 130 as 128.
    EXPECT_EQ(wc_palette_map_color(second) & 0xFCFCFC, RGB(200, 10, 130) & 0xFCFCFC);
    wc_palette_release_color(second, 0);

    WcBrushPair pair{};
    const WcColorSource *source = wc_color_source_win32();
    EXPECT_EQ(source->palette_in_use, 1);
    // Exact and display colour share one entry here but hold a reference each, hence the count of
    // 2. The logged releases are worked off before the count is checked for 0.
    ASSERT_EQ(wc_color_brush_pair_for_spec(source, "1/2/250", 0, 0, 1, &pair, nullptr), 1);
    EXPECT_EQ(pair.display.color, pair.exact.color) << "the same palette-index colour";
    EXPECT_EQ(mw_palette_entry_count(pair.exact.color), 2);
    wc_color_brush_pair_release(source, 0, &pair);
    wc_palette_release_logged_colors();
    EXPECT_EQ(mw_palette_entry_count(pair.exact.color), 0) << "every reference given back";
}

// The palette entries of a picture's colours, each taken for the moment it is looked up.
std::vector<COLORREF> entries_of(const std::vector<uint32_t> &table)
{
    std::vector<COLORREF> entries;
    // The table holds 0xRRGGBB while a COLORREF has red in the low byte, so the channels are taken
    // apart: 0x10C020 becomes RGB(0x10, 0xC0, 0x20).
    for (uint32_t c : table)
        entries.push_back(mw_palette_nearest_used(RGB(c >> 16, (c >> 8) & 0xFF, c & 0xFF)));
    return entries;
}

std::vector<int> counts_of(const std::vector<COLORREF> &entries)
{
    std::vector<int> counts;
    for (COLORREF entry : entries)
        counts.push_back(mw_palette_entry_count(entry));
    return counts;
}

// A picture's colours hold palette references while it is shown: a device bitmap made from it
// takes them (at the size asked for, or its own), and a picture button takes them once, however
// often it is updated, and gives them back when it goes.
TEST_F(PaletteDisplay, PicturesHoldTheirColoursInThePalette)
{
    const int made = mw_palette_create();
    if (made == -14)
        GTEST_SKIP() << "the display has no palette";
    ASSERT_EQ(made, 0);
    test_support::TempDir dir;
    const std::string file = dir.file("swatch.bmp");
    const std::vector<uint32_t> table = {0x10C020, 0xC02040, 0x2040C0, 0x70A010};
    test_support::write_file(file, picture_test::bmp_file(picture_test::dib(4, 2, 4, table, {{0, 1, 2, 3}, {3, 2, 1, 0}})));

    // A size of 8 by 6 is honoured; 0 by 0 means the picture's own 4 by 2.
    for (const auto &[width, height, want_width, want_height] :
         std::vector<std::tuple<int, int, int, int>>{{8, 6, 8, 6}, {0, 0, 4, 2}}) {
        HBITMAP bitmap = wc_bitmap_create_sized(width, height, file.c_str());
        ASSERT_TRUE(bitmap);
        BITMAP shape{};
        ASSERT_TRUE(GetObjectA(bitmap, sizeof shape, &shape));
        EXPECT_EQ(shape.bmWidth, want_width);
        EXPECT_EQ(shape.bmHeight, want_height);
        // Deleting the bitmap does not give its palette references back. After both rounds the
        // four entries still count 2 each, and the loop below releases them by hand, so that the
        // button starts from 0.
        DeleteObject(bitmap);
    }
    const std::vector<COLORREF> entries = entries_of(table);
    EXPECT_EQ(counts_of(entries), std::vector<int>(4, 2)) << "a reference for each bitmap made";
    for (COLORREF entry : entries)
        for (int i = 0; i < 2; i++)
            wc_palette_release_color(entry, 0);

    // A push button with the picture, made and updated as the widget layer does.
    wc_driver_routines_reset();
    if (!wc_globals()->atoms[0])
        mw_prop_atoms_create();
    wc_choice_widgets_install(wc_driver_routines());
    PiArray array{};
    array.active_pixmap = const_cast<char *>(file.c_str());
    PiObject object{};
    object.array = &array;
    // Must be the kind looked up with wc_widget_kind_find below, since that row's functions work
    // on this object.
    object.kind = 6;
    alignas(8) unsigned char data[60] = {};
    WcFieldRec field{};
    // Field and object point at each other, and both live on the stack until the button is gone.
    object.driver_object = &field;
    field.object = &object;
    field.kind_data = data;
    WcFieldData data_of_field{&field, nullptr, &object, 14, nullptr};
    void *param = nullptr;
    uint32_t style = 0;
    int16_t size[2] = {60, 24};
    const WidgetKindDesc *row = wc_widget_kind_find(6);
    ASSERT_TRUE(row && row->style && row->update);
    // The style step comes before the window exists: it loads the picture into field.pixmap and
    // yields the style bits for CreateWindowExA.
    ASSERT_EQ(row->style(&data_of_field, &param, &style, size), 0);
    ASSERT_TRUE(field.pixmap);
    HWND button = CreateWindowExA(0, "BUTTON", "", WS_POPUP | style, 0, 0, 60, 24, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    // The field must know its window, and the window its field, before the first update runs.
    field.window = reinterpret_cast<uintptr_t>(button);
    mw_set_prop(button, 0, &field);
    row->update(&field, 1);
    EXPECT_EQ(counts_of(entries), std::vector<int>(4, 1)) << "taken at creation";
    row->update(&field, 0);
    row->update(&field, 0);
    EXPECT_EQ(counts_of(entries), std::vector<int>(4, 1)) << "updates take nothing more";
    // The references are checked after the logged releases are worked off, as a release may wait
    // in the log.
    wc_button_destroy(&field);
    wc_palette_release_logged_colors();
    EXPECT_EQ(counts_of(entries), std::vector<int>(4, 0)) << "every reference given back";
    EXPECT_EQ(field.pixmap, nullptr);
    // Window properties have to be removed before their window is destroyed.
    mw_remove_prop(button, 0);
    DestroyWindow(button);
    wc_driver_routines_reset();
}

} // namespace
