// The widget-kind table (class, base style and private record of each kind; kinds without a
// window of their own), the window style of form windows from their style flags, and the
// KeepInMDI clamp.
#include <gtest/gtest.h>

#include <string>

#include "mswin/core/driver/wc_widget_kinds.h"

namespace {

// The base styles and record sizes are compared as exact numbers, so a change to a row of the
// table has to be repeated here.
TEST(WidgetKinds, EachKindHasItsClassStyleAndRecord)
{
    struct Case {
        int kind;
        const char *class_name;
        uint32_t style;
        size_t data;
    } cases[] = {
        {1, "button", 0, 60},           {2, "static", 0, 60},
        {3, "listbox", 0x800100, 52},   {4, "KWOBBmultitext", 0x8000C4, 12},
        {5, "combobox", 0x200003, 20},  {14, "combobox", 0x200042, 20},
        {6, "button", 0, 60},           {7, "button", 0, 60},
        {8, "SLIDER", 0, 2 * sizeof(void *)},            {9, "KWOBBmultitext", 0x800080, 0},
        {10, "button", 0, 60},          {12, "button", 0xB, 60},
        {13, "static", 0x8000006, sizeof(void *)}, {16, "SysTabControl32", 0x54000000, 0},
        {20, "KWOBBactivex", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        const WidgetKindDesc *row = wc_widget_kind_find(c.kind);
        // Asserted, not just expected: the checks below read through the row, and a std::string
        // cannot be built from a null class name.
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->class_name, nullptr);
        EXPECT_EQ(std::string(row->class_name), c.class_name);
        EXPECT_EQ(row->base_style, c.style);
        EXPECT_EQ(row->data_size, c.data);
    }
    // Two kinds of absence: kinds 0, 11 and 15 have a row with a null class name, while 17 and -1
    // have no row at all. A caller has to test the row before its class name.
    for (int kind : {0, 11, 15})
        EXPECT_EQ(wc_widget_kind_find(kind)->class_name, nullptr) << "kind " << kind << " has no window";
    EXPECT_EQ(wc_widget_kind_find(17), nullptr);
    EXPECT_EQ(wc_widget_kind_find(-1), nullptr);
    // This lookup goes by position, not by kind: position 6 holds kind 14, and the row count
    // itself is the first position past the end.
    EXPECT_EQ(wc_widget_kind_row(WC_WIDGET_KIND_ROWS), nullptr);
    EXPECT_EQ(wc_widget_kind_row(6)->kind, 14) << "the table keeps its order";
    EXPECT_EQ(wc_widget_kind_set_routines(17, nullptr, nullptr, nullptr), -1);
}

TEST(FormStyle, StyleFlagsBecomeWindowStyleBits)
{
    // kCaption is two bits, 0x800000 and 0x400000, and the first is also kBorder. So flag 0x80
    // must leave 0x800000 set and clear only 0x400000.
    constexpr uint32_t kMax = 0x10000, kMin = 0x20000, kSysMenu = 0x80000, kCaption = 0xC00000,
                       kBorder = 0x800000, kThick = 0x40000;
    struct Case {
        const char *name;
        uint32_t flags;
        int dialog;
        uint32_t set, clear, flags_after;
    } cases[] = {
        {"no caption and no border", 0x180, 0, 0, kCaption, 0x180},
        {"no border with a caption", 0x100, 0, kCaption | kBorder, 0, 0},
        {"no caption, a border", 0x80, 0, kBorder, 0x400000, 0x80},
        {"dialog", 0, 1, kSysMenu, kMax | kMin | kThick, 0x203},
        {"no system menu", 0x48, 0, 0, kSysMenu | kMax | kMin, 0x43},
        {"plain", 0, 0, kMax | kMin | kSysMenu | kCaption | kThick, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t after = 0;
        const uint32_t style = wc_form_style_bits(0x80000080u, c.flags, c.dialog, &after);
        // Each case names just the bits it cares about; a bit in neither mask may come out either
        // way.
        EXPECT_EQ(style & c.set, c.set);
        EXPECT_EQ(style & c.clear, 0u);
        EXPECT_EQ(style & 0x80000080u, 0x80000080u) << "the base stays";
        EXPECT_EQ(after, c.flags_after);
    }
}

TEST(FormStyle, KeepInMdiClampsIntoTheClient)
{
    struct Case {
        int x, y, w, h, cw, ch, ex, ey;
    } cases[] = {
        {700, 10, 200, 100, 800, 600, 600, 10}, // dragged past the right edge
        {-30, -5, 200, 100, 800, 600, 0, 0},
        {10, 10, 900, 700, 800, 600, 0, 0},     // larger than the client: never negative
        {50, 60, 200, 100, 800, 600, 50, 60},
    };
    for (const Case &c : cases) {
        int32_t x = c.x, y = c.y;
        // The far edge limits first and zero has the last word: 700 becomes 800 - 200 = 600, while
        // a width of 900 gives 800 - 900 = -100 and so 0.
        wc_form_keep_in_mdi(&x, &y, c.w, c.h, c.cw, c.ch);
        EXPECT_EQ(x, c.ex);
        EXPECT_EQ(y, c.ey);
    }
}

} // namespace

namespace {

TEST(FormStyle, SnapPointIsTheButtonCentreWhenTheFormHoldsIt)
{
    struct Case {
        WcRect button;
        int snapped;
        int32_t x, y;
    } cases[] = {
        {{120, 200, 200, 224}, 1, 160, 212},  // inside
        {{260, 200, 340, 224}, 1, 300, 212},  // centre on the right edge: edges count
        {{280, 200, 360, 224}, 0, 0, 0},      // centre outside
        {{120, -40, 200, -10}, 0, 0, 0},      // above the form
    };
    // Edges are left, top, right, bottom. The second button's centre is (260 + 340) / 2 = 300,
    // just on the right edge; the third's is 320, outside.
    const WcRect form{100, 50, 300, 250};
    for (const Case &c : cases) {
        WcPoint point{0, 0};
        EXPECT_EQ(wc_form_snap_point(&form, &c.button, &point), c.snapped);
        EXPECT_EQ(point.x, c.x);
        EXPECT_EQ(point.y, c.y);
    }
    EXPECT_EQ(wc_form_snap_point(&form, nullptr, nullptr), 0);
}

} // namespace
