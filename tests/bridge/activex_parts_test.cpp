// The portable pieces of the ActiveX container: HIMETRIC and container coordinates, the window
// fitted to a control's extent, the ambient answers, and the property bag's items built from a
// widget of a screen written and read back by the screen writer.
#include <gtest/gtest.h>

#include "bridge/activex/ax_ambient.h"
#include "bridge/activex/ax_bag_items.h"
#include "bridge/activex/ax_geometry.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "screen/screenfile/screen_file.h"
#include "vnt/sm_kfile.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// HIMETRIC counts 2540 units to the inch with y growing upward, while container coordinates are
// pixels with y growing downward, hence the sign change on y alone. Each axis uses its own dpi: at
// 120x96, (2540, -5080) becomes 2540*120/2540 = 120 and -(-5080*96/2540) = 192.
TEST(ActiveXGeometry, TransformCoordsNegatesYAndRoundTrips)
{
    struct Case {
        long hx, hy;
        int dpix, dpiy;
        float cx, cy;
    };
    // The last row pins truncation: 1000*96/2540 is 37.8 and must give 37, so rounding to nearest
    // would fail here.
    const Case cases[] = {
        {2540, 2540, 96, 96, 96.0f, -96.0f},
        {0, 0, 96, 96, 0.0f, 0.0f},
        {2540, -5080, 120, 96, 120.0f, 192.0f},
        {1000, 1000, 96, 96, 37.0f, -37.0f}, // integer division, as controls expect
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.hx << "," << c.hy << " at " << c.dpix << "x" << c.dpiy);
        AxPointContainer container = ax_himetric_to_container({c.hx, c.hy}, c.dpix, c.dpiy);
        EXPECT_FLOAT_EQ(container.x, c.cx);
        EXPECT_FLOAT_EQ(container.y, c.cy);
    }
    AxPointHimetric back = ax_container_to_himetric({96.0f, -96.0f}, 96, 96);
    EXPECT_EQ(back.x, 2540);
    EXPECT_EQ(back.y, 2540);
    // A dpi of zero would be the divisor on the way back, so the conversion has to answer 0 for
    // both axes instead.
    AxPointHimetric none = ax_container_to_himetric({10.0f, 10.0f}, 0, 0);
    EXPECT_EQ(none.x, 0) << "no device: no division by zero";
    EXPECT_EQ(none.y, 0);
}

// The return value says whether the window must be resized. It is false for a fixed size, for a
// client area that already matches, and for an extent that is zero or negative on an axis.
TEST(ActiveXGeometry, WindowFitsTheExtentUnlessFixedOrAlreadyThere)
{
    struct Case {
        long cx, cy;
        bool fixed;
        int client_w, client_h;
        bool resize;
        int w, h;
    };
    // The wanted size is extent*dpi/2540, so 5080x1270 at 96 dpi gives 192x48. In the last row the
    // product is 192000000000, too big for the 32-bit long of Windows, so it must be widened
    // before the multiplication.
    const Case cases[] = {
        {2540, 2540, false, 50, 40, true, 96, 96},
        {2540, 2540, true, 50, 40, false, 0, 0},
        {2540, 2540, false, 96, 96, false, 0, 0},
        {0, 2540, false, 50, 40, false, 0, 0},
        {5080, 1270, false, 96, 96, true, 192, 48},
        {-2540, 2540, false, 50, 40, false, 0, 0},
        {2000000000L, 2540, false, 50, 40, true, 75590551, 96}, // wide arithmetic, no overflow
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.cx << "x" << c.cy << (c.fixed ? " fixed" : ""));
        int w = 0, h = 0;
        EXPECT_EQ(ax_fit_client(c.cx, c.cy, c.fixed, 96, 96, c.client_w, c.client_h, &w, &h), c.resize);
        // Width and height are checked only when a resize is reported; the test promises nothing
        // about them otherwise.
        if (c.resize) {
            EXPECT_EQ(w, c.w);
            EXPECT_EQ(h, c.h);
        }
    }
    EXPECT_EQ(ax_pixels_to_himetric(96, 96), 2540);
    EXPECT_EQ(ax_pixels_to_himetric(96, 0), 0);
    // The arguments are height, internal leading and dpi: 16-3 = 13 pixels, 13*72/96 = 9.75
    // points, and a CY holds its amount times 10000, which gives 97500.
    EXPECT_EQ(ax_font_height_cy(16, 3, 96), 97500) << "13 pixels at 96 dpi are 9.75 points";
}

TEST(ActiveXAmbient, AnswersTheTableAndOnlyPropertyReads)
{
    // The last member is the user mode flag. USERMODE repeats it and UIDEAD is its inverse, so the
    // two states below must give opposite answers for both.
    const AxAmbientState user{0x0000FFu, 0x123456u, 1};
    const AxAmbientState editor{0xC0C0C0u, 0u, 0};
    struct Case {
        int dispid;
        const AxAmbientState *state;
        AxAmbientKind kind;
        int value;
    };
    // The font row carries value 0 because its kind alone tells the caller to supply a font
    // object.
    const Case cases[] = {
        {AX_AMBIENT_BACKCOLOR, &user, AX_AMBIENT_I4, 0x0000FF},
        {AX_AMBIENT_FORECOLOR, &user, AX_AMBIENT_I4, 0x123456},
        {AX_AMBIENT_FONT, &user, AX_AMBIENT_FONT_DISPATCH, 0},
        {AX_AMBIENT_LOCALEID, &user, AX_AMBIENT_I4, 1024},
        {AX_AMBIENT_USERMODE, &user, AX_AMBIENT_BOOL, 1},
        {AX_AMBIENT_UIDEAD, &user, AX_AMBIENT_BOOL, 0},
        {AX_AMBIENT_USERMODE, &editor, AX_AMBIENT_BOOL, 0},
        {AX_AMBIENT_UIDEAD, &editor, AX_AMBIENT_BOOL, 1},
        {AX_AMBIENT_AUTOCLIP, &user, AX_AMBIENT_BOOL, 1}, // 1, not VARIANT_TRUE
        {AX_AMBIENT_MESSAGEREFLECT, &user, AX_AMBIENT_BOOL, 0},
        {AX_AMBIENT_SHOWGRABHANDLES, &user, AX_AMBIENT_BOOL, 0},
        {AX_AMBIENT_SHOWHATCHING, &user, AX_AMBIENT_BOOL, 0},
        {AX_AMBIENT_DISPLAYASDEFAULT, &user, AX_AMBIENT_BOOL, 0},
        {AX_AMBIENT_SUPPORTSMNEMONICS, &user, AX_AMBIENT_BOOL, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dispid);
        AxAmbientAnswer answer = ax_ambient_answer(c.dispid, AX_DISPATCH_PROPERTYGET, *c.state);
        EXPECT_EQ(answer.status, 0);
        EXPECT_EQ(answer.kind, c.kind);
        EXPECT_EQ(answer.value, c.value);
    }
    for (int dispid : {-702, -708, 0, 7}) {
        SCOPED_TRACE(dispid);
        EXPECT_EQ(ax_ambient_answer(dispid, AX_DISPATCH_PROPERTYGET, user).status, AX_DISP_E_MEMBERNOTFOUND);
    }
    // The same id succeeds as a property read above, so it is the call flag that causes the
    // refusal here, and the kind must then be AX_AMBIENT_NONE.
    AxAmbientAnswer method = ax_ambient_answer(AX_AMBIENT_USERMODE, 1 /* DISPATCH_METHOD */, user);
    EXPECT_EQ(method.status, AX_DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(method.kind, AX_AMBIENT_NONE);
}

// A screen with one ActiveX widget holding the given strings under each subkey, written by the
// screen writer and read back; freed with the fixture.
struct ActiveXBag : ::testing::Test {
    // Owns the loaded screen. The widget returned by widget_with lies inside it, so that pointer
    // is good only until TearDown, and a test should call widget_with once.
    SmScreen *screen = nullptr;

    // Uses EXPECT throughout because gtest's ASSERT macros need a function returning void. A
    // failed load shows up as a null result, which callers can assert on.
    SmWidget *widget_with(const std::vector<std::pair<int, std::string>> &strings)
    {
        SmScreen *built = screen_new("bag", 10, 40);
        EXPECT_EQ(screen_elements_reserve(built, 1), 0);
        SmWidget *control = widget_new(built, 1, 1, 1, 1, 0, 0, 20, 20);
        // Strings are numbered from 1 separately under each subkey, so 74, 74, 73 get indexes 1,
        // 2, 1. Subkeys index this vector directly and must stay within 0 to 255.
        std::vector<int> counts(256, 0);
        for (const auto &[subkey, text] : strings)
            EXPECT_EQ(edit_put(control, 62, subkey, ++counts[subkey], text.c_str(), 0), 0) << text;
        KFILE *file = kw_mem_new();
        EXPECT_EQ(screen_write(built, file, 0), 0);
        screen_free(built);
        // Writing leaves the position at the end of the memory file, so it must be rewound before
        // the load can read anything.
        kw_seek(file, 0, SEEK_SET);
        EXPECT_EQ(screen_file_load(file, &screen), 0);
        kw_close(file, 0);
        return screen ? screen->elements[0]->widget : nullptr;
    }
    void TearDown() override
    {
        if (screen)
            screen_free(screen);
    }
};

TEST_F(ActiveXBag, ItemsComeFromTheThreeSourcesSortedWithoutRegardToCase)
{
    SmWidget *widget = widget_with({{74, "b=2"}, {74, "(int)A=1"}, {74, "NoValue"}, {73, "Caption=x"},
                                    {77, "(color)BackColor=#FF0000"}, {74, "(bool)Visible=0"}});
    ASSERT_NE(widget, nullptr);
    std::vector<std::string> order;
    // The lambda captures nothing so that it can convert to a plain callback; the vector travels
    // through the user pointer, and returning 0 keeps the walk going.
    ax_bag_collect(widget, [](int, const char *name, const char *, void *user) {
        static_cast<std::vector<std::string> *>(user)->push_back(name);
        return 0;
    }, &order);
    // The walk visits subkey 74, then 73, then 77, keeping the stored order within each. The type
    // prefix is stripped from the name, and NoValue is skipped for lack of "=".
    EXPECT_EQ(order, (std::vector<std::string>{"b", "A", "Visible", "Caption", "BackColor"}));

    AxBagItems bag(widget);
    std::vector<std::string> sorted;
    for (const AxPropItem &item : bag.items())
        sorted.push_back(item.name);
    // Plain byte order would put "b" last, after "Visible"; ignoring case puts it second.
    EXPECT_EQ(sorted, (std::vector<std::string>{"A", "b", "BackColor", "Caption", "Visible"}));

    AxPropItem *caption = bag.find("CAPTION");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->value, "x");
    AxPropItem *color = bag.find("backcolor");
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->type, 3);
    // Red sits in the low byte of a Windows colour, so #FF0000 becomes 0x0000FF, which is 255.
    EXPECT_EQ(color->value, "255") << "colours as decimal text";
    EXPECT_EQ(bag.find("NoValue"), nullptr) << "a string without a value is no item";
    EXPECT_EQ(bag.find(nullptr), nullptr);

    int stop = ax_bag_collect(widget, [](int, const char *, const char *, void *) { return 7; }, nullptr);
    EXPECT_EQ(stop, 7) << "the first nonzero answer ends the walk";
}

// Writing matches names by exact case while find ignores case, so "caption" does not replace
// "Caption" but is added after it. New items go to the end and are not sorted in, which the
// indexes below rely on.
TEST_F(ActiveXBag, WritesReplaceTheSameNameAppendOthersAndIgnoreTheBagsOwn)
{
    SmWidget *widget = widget_with({{74, "Caption=x"}});
    AxBagItems bag(widget);
    EXPECT_TRUE(bag.write("caption", 0, "y"));
    ASSERT_EQ(bag.size(), 2u) << "another case is another item";
    EXPECT_EQ(bag[0].value, "x");
    EXPECT_TRUE(bag.write("caption", 0, "z"));
    EXPECT_EQ(bag.size(), 2u);
    EXPECT_EQ(bag[1].value, "z");
    EXPECT_TRUE(bag.write("Written", 1, "5"));
    AxPropItem *written = bag.find("WRITTEN");
    ASSERT_NE(written, nullptr) << "an appended item reads back";
    EXPECT_EQ(written->value, "5");

    // Refusal is wider than whole names: the fragments "Extent" and "n", the empty name and one
    // spanning a line break are turned away too, and the bag stays at three items.
    for (const char *name : {"_Version", "_ExtentX", "Extent", "StockProps\n_Ver", "", "n"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(bag.write(name, 0, "1"));
    }
    EXPECT_EQ(bag.size(), 3u);
    std::string long_name(40, 'q');
    EXPECT_TRUE(bag.write(long_name.c_str(), 0, "1"));
    EXPECT_EQ(bag[3].name, std::string(32, 'q')) << "written names are cut to 32 characters";
}

TEST_F(ActiveXBag, ManyStringsAndLongNamesBuildWithoutOverrun)
{
    std::vector<std::pair<int, std::string>> strings;
    // Names are stored in descending order to make the sort work: n=0 stores P1099=0 and n=1099
    // stores P0000=1099, so a name's number and its value always add up to 1099.
    for (int n = 0; n < 1100; n++) {
        char text[32];
        std::snprintf(text, sizeof text, "P%04d=%d", 1099 - n, n);
        strings.push_back({74, text});
    }
    std::string long_name(240, 'N'); // as long as a stored string holds
    strings.push_back({74, long_name + "=v"});
    strings.push_back({73, std::string(250, 'w')}); // no "=": no item
    SmWidget *widget = widget_with(strings);
    ASSERT_NE(widget, nullptr);
    AxBagItems bag(widget);
    // 1100 numbered items plus the long name; the string of w's adds none.
    ASSERT_EQ(bag.size(), 1101u);
    // The full 240 characters survive, as the cut to 32 applies to names passed to write and not
    // to those collected from the widget.
    EXPECT_EQ(bag[0].name, "N" + std::string(239, 'N')) << "N sorts before P";
    // Looks up both ends and the middle of the numbered names, in lower case to go through the
    // caseless match: p0549 must hold 550.
    for (int n : {0, 1, 549, 1099}) {
        char name[16];
        std::snprintf(name, sizeof name, "p%04d", n);
        AxPropItem *item = bag.find(name);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(item->value, std::to_string(1099 - n));
    }
    ASSERT_NE(bag.find(long_name.c_str()), nullptr);
}

TEST(ActiveXBagTypes, ReadChoosesAndWriteClassifies)
{
    EXPECT_EQ(ax_bag_read_type(1), 22);  // VT_INT
    EXPECT_EQ(ax_bag_read_type(2), 11);  // VT_BOOL
    // Whatever is neither integer nor boolean is read as a string, including colours (3) and the
    // unknown type -1.
    for (int type : {0, 3, 4, -1})
        EXPECT_EQ(ax_bag_read_type(type), 8) << type; // VT_BSTR

    struct Case {
        int vartype;
        int type;
    };
    // Integer variants map to 1, booleans to 2, dates to 4, and object, array and user-defined
    // types to -1; others such as VT_R8 (5) fall back to string, 0. The by-reference and array
    // flags are ignored, so 0x2000|11 counts as a boolean.
    const Case cases[] = {
        {2, 1}, {3, 1}, {16, 1}, {17, 1}, {18, 1}, {19, 1}, {20, 1}, {21, 1}, {22, 1}, {23, 1},
        {7, 4}, {11, 2}, {9, -1}, {13, -1}, {27, -1}, {28, -1}, {29, -1},
        {8, 0}, {5, 0}, {0, 0}, {0x4000 | 3, 1}, {0x2000 | 11, 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ax_bag_write_type(c.vartype), c.type) << c.vartype;
}

} // namespace
