// Colour names of the colour map on the window layer: boxes, fields and labels whose colour edits
// name a colour of the map, directly or through its aliases (to another name, to a triple, to a
// system colour name), are painted in the colour the name stands for; a name standing for the
// container's background takes the form's; a name whose aliases lead nowhere leaves the default.
// The colours are those the records hold after they are made, before anything asks for them;
// request 0xf00 answers a box's colours as the box is drawn (an outline of no colour of its own
// inverts what lies below), and a box whose colours resolve otherwise when asked is drawn again.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/manager/display_support.h"
#include "manager/display/colour_map_file.h"
#include "manager/windows/window_open.h"
#include "mswin/core/paint/mw_gdi_cache.h"
#include "mswin/core/paint/wc_color_resolve.h"
#include "mswin/win32/wc_controls_win32.h"
#include "mswin/win32/wc_form_win32.h"
#include "mswin/win32/wc_graph_win32.h"
#include "mswin/win32/wc_win32.h"
#include "present/core/pi_globals.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_colors.h"
#include "present/objects/pi_form.h"
#include "present/objects/pi_graph.h"
#include "present/objects/pi_label.h"
#include "screen/objects/obj_model.h"
#include "screen/screenfile/screen_source.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_kfile.h"

using display_test::DisplayFixture;

namespace {

// "sea" reaches "blue" through an alias, "brand" a triple, "panel" a system colour; "lost" goes
// to a name the map does not hold.
const char kMap[] = "colour blue = 0x0001\n"
                    "colour brand = 0x0002 alias 0/128/255\n"
                    "colour inherit = 0x4000\n"
                    "colour lost = 0x0003 alias nowhere\n"
                    "colour panel = 0x0005 alias ButtonFace\n"
                    "colour red = 0x0004\n"
                    "colour sea = 0x0006 alias blue\n";

// One box, field and label for each background name, in this order; the boxes' outlines red. A
// sixth box has neither outline nor fill that resolves: its outline inverts what lies below.
const char *const kNames[] = {"sea", "brand", "panel", "inherit", "lost"};

std::string screen_text()
{
    std::string text = "screen height=20 width=60 numflds=5 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 "
                       "dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0\n";
    for (int i = 0; i < 5; i++) {
        const std::string row = std::to_string(1 + 3 * i), name = kNames[i];
        text += "field " + std::to_string(i + 1) + " start_row=" + row +
                " start_column=2 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 "
                "field_bits=0x00000000 widget_type=0 hidden=0\n  edit name \"f" + std::to_string(i + 1) +
                "\"\n  edit bg_color_name \"" + name + "\"\n";
    }
    for (int i = 0; i < 5; i++)
        text += "label start_row=" + std::to_string(1 + 3 * i) + " start_column=12 attrib=0x0007 text=\"" +
                kNames[i] + "\"\n  edit bg_color_name \"" + kNames[i] + "\"\n";
    for (int i = 0; i < 6; i++) {
        const std::string top = std::to_string(1 + 3 * i), bottom = std::to_string(2 + 3 * i);
        text += "box start_row=" + top + " start_column=30 end_row=" + bottom +
                " end_column=50 attrib=0x0007 flags=0x0000\n  edit fg_color_name \"" + (i < 5 ? "red" : "lost") +
                "\"\n  edit bg_color_name \"" + kNames[i < 5 ? i : 4] + "\"\n";
    }
    return text;
}

int load_map(const std::string &source)
{
    KFILE *out = kw_mem_new();
    std::string error;
    EXPECT_EQ(sm_colormap_compile(source, out, error), 0) << error;
    const long size = kw_size(out);
    std::string bytes(static_cast<size_t>(size), '\0');
    kw_seek(out, 0, SEEK_SET);
    kw_read(out, bytes.data(), size);
    kw_close(out, 0);
    return sm_colormap_load_image(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
}

LRESULT CALLBACK form_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcA(window, message, wparam, lparam);
}

constexpr COLORREF kFormColour = RGB(10, 90, 40); // the form's own background
constexpr COLORREF kUnder = RGB(70, 70, 70);      // what lies below a box drawn

class ColourNamesWindow : public DisplayFixture {
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        // The map and the basic colours first, as start-up reads them before any form.
        ASSERT_EQ(load_map(kMap), 0);
        old_driver = pi_get_driver();
        wc_driver_routines_reset();
        wc_driver_fill_graphs(wc_driver_routines());
        wc_driver_fill_labels(wc_driver_routines());
        wc_driver_routines()->wc_graph_color_request = wc_graph_color_request;
        pi_set_driver(wc_driver);
        mw_gdi_cache_win32_install(); // brushes are made, as the program makes them
        wc_form_records_install(); // forms answer their background, as the form requests install
        pi_colors_init();

        SmScreen *screen = nullptr;
        std::string error;
        ASSERT_EQ(screen_source_build(screen_text().c_str(), &screen, &error), 0) << error;
        register_screen("tnames", screen);
        ASSERT_EQ(sm_r_form("tnames"), 0);
        ASSERT_NE(sm_cur_screen, nullptr);

        HINSTANCE instance = GetModuleHandleA(nullptr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = form_proc;
        wc.hInstance = instance;
        wc.lpszClassName = "colournameswindowtest";
        RegisterClassA(&wc);
        // Never shown: a shown top-level window takes Wine seconds to destroy.
        window = CreateWindowExA(0, "colournameswindowtest", "names", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr,
                                 nullptr, instance, nullptr);
        ASSERT_NE(window, nullptr);
        form = pi_form_new(sm_cur_screen);
        ASSERT_NE(form, nullptr);
        form->driver_object = &record;
        record.own_size = sizeof record;
        record.form = form;
        record.form_window = record.outer_window = reinterpret_cast<uintptr_t>(window);
        record.line_height = 16;
        wc_color_brush_pair_create(wc_color_source_win32(), kFormColour, &record.background, 1);
        form->state |= PI_FORM_CREATED; // its window is the test's

        for (SmArea *area = sm_cur_screen->areas; area; area = area->next) {
            ASSERT_EQ(pi_graph_create(form, area), 0);
            areas.push_back(area);
        }
        for (SmLabel *label = sm_cur_screen->labels; label; label = label->next) {
            ASSERT_EQ(pi_label_create(form, label), 0);
            labels.push_back(label);
        }
        ASSERT_EQ(areas.size(), 6u);
        ASSERT_EQ(labels.size(), 5u);
    }
    void TearDown() override
    {
        for (SmLabel *label : labels)
            pi_label_destroy(label, 0);
        for (SmArea *area : areas)
            pi_graph_destroy(area, 0);
        if (form) { // freed with its screen
            form->state &= ~PI_FORM_CREATED;
            pi_reg_drop_all(form);
            form->driver_object = nullptr;
        }
        wc_color_brush_pair_release(wc_color_source_win32(), 1, &record.background);
        if (window)
            DestroyWindow(window);
        pi_set_driver(old_driver);
        wc_driver_routines_reset();
        sm_colormap_clear();
        pi_colors_reset();
        mw_gdi_cache_destroy();
        DisplayFixture::TearDown();
    }

    // The colour a name stands for as a background: null when it leaves the default.
    struct Expected {
        bool resolves;
        COLORREF colour;
    };
    static Expected expected(int i)
    {
        switch (i) {
        case 0: return {true, RGB(0, 0, 128)}; // blue, the basic colour of the window layer
        case 1: return {true, RGB(0, 128, 255)};
        case 2: return {true, GetSysColor(COLOR_BTNFACE)};
        case 3: return {true, kFormColour};
        default: return {false, 0};
        }
    }

    // A box of the form drawn into a picture that held `under`: the pixel at (x, y).
    static COLORREF drawn(WcGraphRec *r, int x, int y, COLORREF under_colour = kUnder)
    {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP picture = CreateCompatibleBitmap(screen, 300, 200);
        HGDIOBJ old = SelectObject(dc, picture);
        RECT all{0, 0, 300, 200};
        HBRUSH under = CreateSolidBrush(under_colour);
        FillRect(dc, &all, under);
        DeleteObject(under);
        wc_graph_draw_record(r, dc);
        const COLORREF c = GetPixel(dc, x, y);
        SelectObject(dc, old);
        DeleteObject(picture);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        return c;
    }

    WcGraphRec *box(int i)
    {
        WcGraphRec *r = wc_graph_rec(pi_graph_of(areas[static_cast<size_t>(i)]));
        if (r) {
            r->x = 20;
            r->y = 20;
            r->width = 120;
            r->height = 60;
        }
        return r;
    }

    HWND window = nullptr;
    PiForm *form = nullptr;
    WcFormRec record{};
    PiDriverProc old_driver = nullptr;
    std::vector<SmArea *> areas;
    std::vector<SmLabel *> labels;
};

TEST_F(ColourNamesWindow, BoxesAreFilledInTheColourTheirNameStandsFor)
{
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(kNames[i]);
        WcGraphRec *r = box(i);
        ASSERT_NE(r, nullptr);
        const Expected want = expected(i);
        // "inherit" fills nothing of its own: the form's background shows through, as it does
        // for a name that leads nowhere.
        const bool filled = want.resolves && i != 3;
        EXPECT_EQ(r->fill_hollow, filled ? 0 : 1);
        const COLORREF inside = drawn(r, 80, 50);
        EXPECT_EQ(inside, filled ? want.colour : kUnder) << std::hex << inside;
        EXPECT_EQ(drawn(r, 20, 50), RGB(128, 0, 0)) << "the outline in the basic red";
    }
}

TEST_F(ColourNamesWindow, FieldBackgroundsAreTheColourTheirNameStandsFor)
{
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(kNames[i]);
        PiObject object{};
        object.kind = PI_KIND_SINGLE_LINE_TEXT;
        object.element = screen_widget_of_field(sm_cur_screen, i + 1)->first;
        WcFieldRec field{};
        field.object = &object;
        field.form_record = &record;
        wc_field_make_brushes(&field);
        const Expected want = expected(i);
        if (want.resolves) {
            EXPECT_NE(field.background_pair.exact_brush, 0u);
            EXPECT_EQ(field.background, want.colour) << std::hex << field.background;
        } else {
            EXPECT_EQ(field.background_pair.exact_brush, 0u) << "no brush of its own: the default colours";
        }
        wc_color_brush_pair_release(wc_color_source_win32(), 1, &field.foreground_pair);
        wc_color_brush_pair_release(wc_color_source_win32(), 1, &field.background_pair);
        pi_colors_free(object.colours);
    }
}

TEST_F(ColourNamesWindow, LabelBackgroundsAreTheColourTheirNameStandsFor)
{
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(kNames[i]);
        auto *r = static_cast<WcLabelRec *>(pi_label_of(labels[static_cast<size_t>(i)])->driver_object);
        ASSERT_NE(r, nullptr);
        const Expected want = expected(i);
        if (want.resolves) {
            EXPECT_NE(r->background.exact_brush, 0u);
            EXPECT_EQ(r->background.exact.color, want.colour) << std::hex << r->background.exact.color;
        } else {
            EXPECT_EQ(r->background.exact_brush, 0u) << "no brush of its own: the default colours";
        }
    }
}

TEST_F(ColourNamesWindow, ABoxsColoursAreAnsweredAsItIsDrawn)
{
    auto triple = [](COLORREF c) {
        return std::vector<uint16_t>{static_cast<uint16_t>(GetRValue(c) * 256), static_cast<uint16_t>(GetGValue(c) * 256),
                                     static_cast<uint16_t>(GetBValue(c) * 256)};
    };
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        WcGraphRec *r = box(i);
        ASSERT_NE(r, nullptr);
        PiGraphColorsRecord colours{areas[static_cast<size_t>(i)], {}, {}};
        ASSERT_EQ(wc_driver(PI_OP_GRAPH_COLORS, 0, &colours), 0);
        // Drawn over the form's background, which the form paints below its boxes.
        EXPECT_EQ(std::vector<uint16_t>(colours.pen, colours.pen + 3), triple(drawn(r, 20, 50, kFormColour)))
            << "the outline";
        EXPECT_EQ(std::vector<uint16_t>(colours.fill, colours.fill + 3), triple(drawn(r, 80, 50, kFormColour)))
            << "inside";
    }
    EXPECT_EQ(box(5)->raster_op, R2_NOTMERGEPEN) << "the last box's outline inverts";
}

TEST_F(ColourNamesWindow, ColoursThatResolveOtherwiseWhenAskedAreDrawnAgain)
{
    WcGraphRec *r = box(0);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->fill_hollow, 0);
    // Only a shown window collects what is to be drawn again (out of sight, not activated).
    SetWindowPos(window, nullptr, -2000, -2000, 600, 400, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ValidateRect(window, nullptr);
    RECT pending{};
    PiGraphColorsRecord colours{areas[0], {}, {}};
    ASSERT_EQ(wc_driver(PI_OP_GRAPH_COLORS, 0, &colours), 0);
    EXPECT_FALSE(GetUpdateRect(window, &pending, FALSE)) << "nothing changed: nothing to draw";
    // Without the colour map the name no longer resolves: the box is hollow now, and drawn so.
    sm_colormap_clear();
    ASSERT_EQ(wc_driver(PI_OP_GRAPH_COLORS, 0, &colours), 0);
    EXPECT_EQ(r->fill_hollow, 1);
    ASSERT_TRUE(GetUpdateRect(window, &pending, FALSE));
    EXPECT_TRUE(pending.left <= 20 && pending.top <= 20 && pending.right >= 140 && pending.bottom >= 80)
        << pending.left << "," << pending.top << " " << pending.right << "," << pending.bottom;
}

} // namespace
