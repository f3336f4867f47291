// Colour texts into colours over a fake window system: triples, system colour names by the
// colour flags, backgrounds inherited from forms and enclosing graphics objects, and the brush
// pairs with and without the application palette.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "mswin/core/paint/mw_gdi_cache.h"
#include "mswin/core/paint/wc_color_resolve.h"
#include "mswin/core/paint/wc_palette_alloc.h"

namespace {

// A graphics object's record, a grid's or a form's: its own background when it has one.
struct Record {
    bool has_background = false;
    // Meaningful only while has_background is true. graph_background checks that flag first, so an
    // unpainted record's 0 is not reported as black.
    WcColorRef background = 0;
    Record *outer = nullptr; // the enclosing grid's record
    Record *form = nullptr;  // the form record it names
};

// Stands in for the window system behind a WcColorSource. The callbacks are static and recover the
// object from the context pointer, which source() sets to this, so the fake must outlive any
// source made from it.
struct FakeWindowSystem {
    // Colour and shade flag of each ref and release call, in call order, so that tests can compare
    // whole sequences.
    std::vector<std::pair<WcColorRef, int>> refs, releases;
    std::vector<int> shades_asked;
    bool palette = false;

    // The index becomes the red byte, so an expected colour tells which system colour was asked
    // for: ButtonFace has index 15 and comes back as WC_RGB(15, 100, 200).
    static WcColorRef sys(void *, int32_t index) { return WC_RGB(index, 100, 200); }
    static WcColorRef triple(void *context, uint8_t r, uint8_t g, uint8_t b, int32_t shade)
    {
        auto *self = static_cast<FakeWindowSystem *>(context);
        self->shades_asked.push_back(shade);
        // With the palette on, the red value alone becomes the palette index: 7/8/9 gives index 7,
        // and green and blue are dropped.
        return self->palette ? WC_PALETTEINDEX(r) : WC_RGB(r, g, b);
    }
    static int32_t graph_background(void *, void *graph, WcColorRef *color)
    {
        auto *record = static_cast<Record *>(graph);
        // Returning 0 leaves *color untouched and tells the resolver to look further out, to the
        // enclosing record, the form or the window colour.
        if (!record->has_background)
            return 0;
        *color = record->background;
        return 1;
    }
    static void *graph_outer(void *, void *graph) { return static_cast<Record *>(graph)->outer; }
    static void *graph_form(void *, void *graph) { return static_cast<Record *>(graph)->form; }
    static int32_t form_background(void *context, void *form, WcColorRef *color)
    {
        // Forms and graphics objects share the Record type here, so one lookup serves both.
        return graph_background(context, form, color);
    }
    static void ref(void *context, WcColorRef color, int32_t shade)
    {
        static_cast<FakeWindowSystem *>(context)->refs.push_back({color, shade});
    }
    static void release(void *context, WcColorRef color, int32_t shade)
    {
        static_cast<FakeWindowSystem *>(context)->releases.push_back({color, shade});
    }
    // Clears the low four bits of each channel, so the nearest colour usually differs from the one
    // asked for: 18 is 0x12 and becomes 0x10.
    static WcColorRef nearest(void *, WcColorRef color) { return color & 0xF0F0F0u; }

    // The palette flag is copied into the result when this is called. A test that wants the
    // palette must set ws.palette before it asks for the source.
    WcColorSource source()
    {
        // Initialised by position, so this order has to follow the field order of WcColorSource.
        return WcColorSource{sys,  triple, graph_background, graph_outer, graph_form, form_background,
                             palette ? 1 : 0, ref, release, nearest, this};
    }
};

struct TextCase {
    const char *text;
    uint32_t flags;
    // Nonzero resolves the text as a foreground, zero as a background. This decides which of the
    // two system flags counts.
    int foreground;
    int resolved;
    // Compared only when resolved is 1; the 0 in failing rows is a filler.
    WcColorRef color;
};

TEST(ColorResolve, TextsByTheColourFlags)
{
    FakeWindowSystem ws;
    const WcColorSource source = ws.source();
    // A system flag makes the text a name for its own side only; otherwise it is read as a triple.
    // So "1/2/3" fails as a background with the background flag, yet resolves with the foreground
    // flag. Components keep their low eight bits: 300 - 256 = 44.
    const TextCase cases[] = {
        {"255/0 / 0", 0, 1, 1, WC_RGB(255, 0, 0)},
        {" 255 /0/0 ", 0, 0, 1, WC_RGB(255, 0, 0)},
        {"300 / 0 / 0", 0, 1, 1, WC_RGB(44, 0, 0)},
        {"255 / 0", 0, 1, 0, 0},
        {"", 0, 1, 0, 0},
        {nullptr, 0, 0, 0, 0},
        {"ButtonFace", WC_COLOR_FG_SYSTEM, 1, 1, WC_RGB(15, 100, 200)},
        {"buttonface", WC_COLOR_FG_SYSTEM, 1, 0, 0},
        {"ButtonFace", 0, 1, 0, 0},                   // read as a triple
        {"ButtonFace", WC_COLOR_BG_SYSTEM, 1, 0, 0},  // the background's flag
        {"WindowText", WC_COLOR_BG_SYSTEM, 0, 1, WC_RGB(8, 100, 200)},
        {"WindowText", WC_COLOR_FG_SYSTEM, 0, 0, 0},
        {"1/2/3", WC_COLOR_BG_SYSTEM, 0, 0, 0},
        {"1/2/3", WC_COLOR_FG_SYSTEM, 0, 1, WC_RGB(1, 2, 3)},
        {"Nothing", WC_COLOR_FG_SYSTEM, 1, 0, 0},
        // Inheritance flags without a record: the text as usual.
        {"4/5/6", WC_COLOR_BG_FORM, 0, 1, WC_RGB(4, 5, 6)},
    };
    for (const TextCase &c : cases) {
        // A marker value that no row expects, so the check below can show that a failed resolve
        // leaves the output as it was.
        WcColorRef color = 0xDEAD;
        EXPECT_EQ(wc_color_resolve(&source, c.text, c.flags, nullptr, 0, c.foreground, &color), c.resolved)
            << (c.text ? c.text : "(null)") << " flags " << c.flags;
        if (c.resolved) {
            EXPECT_EQ(color, c.color) << c.text;
        } else {
            EXPECT_EQ(color, 0xDEADu) << (c.text ? c.text : "(null)");
        }
    }
}

TEST(ColorResolve, TriplesGoThroughThePaletteWithTheShadeFlag)
{
    FakeWindowSystem ws;
    ws.palette = true;
    const WcColorSource source = ws.source();
    WcColorRef color = 0;
    EXPECT_EQ(wc_color_resolve(&source, "7/8/9", 0, nullptr, 1, 1, &color), 1);
    EXPECT_EQ(color, WC_PALETTEINDEX(7));
    // The shade argument, 1 in the call above, reaches the triple callback unchanged, and the
    // callback runs exactly once.
    EXPECT_EQ(ws.shades_asked, std::vector<int>{1});
}

TEST(ColorResolve, InheritedBackgrounds)
{
    FakeWindowSystem ws;
    const WcColorSource source = ws.source();
    // The last resort when neither a record nor its form has a background: the system window
    // colour, fetched through sys.
    const WcColorRef window = WC_RGB(WC_COLOR_WINDOW, 100, 200);

    Record bare_form, painted_form{true, WC_RGB(9, 9, 9)};
    // Unpainted itself, but it names a painted form. A box inside it must pass through the grid
    // and end at 9/9/9.
    Record grid{false, 0, nullptr, &painted_form};
    Record painted_grid{true, WC_RGB(1, 1, 1), nullptr, &painted_form};
    Record box_in_grid{false, 0, &grid, &painted_form};
    // The painted grid and the bare form disagree on purpose: 1/1/1 shows that the enclosing
    // record is asked before the form.
    Record box_in_painted{false, 0, &painted_grid, &bare_form};
    // Has a painted grid around it as well, so 2/2/2 shows that a record's own background comes
    // first.
    Record painted_box{true, WC_RGB(2, 2, 2), &painted_grid, &bare_form};
    Record lone_box{false, 0, nullptr, &bare_form};
    // Names neither an enclosing record nor a form, so the resolver must cope with null for both
    // and fall back to the window colour.
    Record orphan_box{false, 0, nullptr, nullptr};

    struct Case {
        uint32_t flags;
        Record *record;
        WcColorRef color;
    } cases[] = {
        {WC_COLOR_BG_FORM, &bare_form, window},
        {WC_COLOR_BG_FORM, &painted_form, WC_RGB(9, 9, 9)},
        {WC_COLOR_BG_GRAPH, &painted_box, WC_RGB(2, 2, 2)},
        {WC_COLOR_BG_GRAPH, &box_in_painted, WC_RGB(1, 1, 1)},
        {WC_COLOR_BG_GRAPH, &box_in_grid, WC_RGB(9, 9, 9)}, // the form the box names
        {WC_COLOR_BG_GRAPH, &lone_box, window},
        {WC_COLOR_BG_GRAPH, &orphan_box, window},
        {WC_COLOR_BG_FORM | WC_COLOR_BG_SYSTEM, &painted_form, WC_RGB(9, 9, 9)},
    };
    for (const Case &c : cases) {
        WcColorRef color = 0;
        // The text does not matter: the inherited background always resolves.
        EXPECT_EQ(wc_color_resolve(&source, "not a colour", c.flags, c.record, 0, 0, &color), 1);
        EXPECT_EQ(color, c.color) << "flags " << c.flags;
    }
    // A foreground is never inherited.
    WcColorRef color = 0;
    // Same flag and painted form as in the table, but with foreground set to 1 the text is read
    // and 3/3/3 wins over the form's 9/9/9.
    EXPECT_EQ(wc_color_resolve(&source, "3/3/3", WC_COLOR_BG_FORM, &painted_form, 0, 1, &color), 1);
    EXPECT_EQ(color, WC_RGB(3, 3, 3));
    // Records that point at each other end the walk at the form.
    Record loop_a, loop_b;
    loop_a.outer = &loop_b;
    loop_b.outer = &loop_a;
    // Neither record has a background and only loop_a names a form, so 9/9/9 can come from nowhere
    // else once the walk gives up.
    loop_a.form = &painted_form;
    EXPECT_EQ(wc_color_resolve(&source, "", WC_COLOR_BG_GRAPH, &loop_a, 0, 0, &color), 1);
    EXPECT_EQ(color, WC_RGB(9, 9, 9));
}

// Hands out brush handles counting up from 500. Two equal handles therefore mean that the cache
// reused a brush instead of creating a second one.
struct FakeBrushes {
    uintptr_t next = 500;
    static uintptr_t brush(void *context, const WcLogBrush *) { return static_cast<FakeBrushes *>(context)->next++; }
    static uintptr_t font(void *, const WcLogFont *) { return 0; }
    // Nothing to free for made-up handles; the tests follow a brush's life through the cache's
    // reference counts.
    static void remove(void *, uintptr_t) {}
};

// The cache's operations are set globally, not per object, so they are installed before each test
// and withdrawn after it. Otherwise one test's brushes and counts could leak into the next.
class BrushPairs : public ::testing::Test {
protected:
    FakeBrushes gdi;
    void SetUp() override
    {
        WcGdiOps ops{&FakeBrushes::brush, &FakeBrushes::font, &FakeBrushes::remove, &gdi};
        mw_gdi_cache_set_ops(&ops);
    }
    void TearDown() override
    {
        // The cache goes first, while the fake operations are still installed and gdi, their
        // context, is still alive.
        mw_gdi_cache_destroy();
        mw_gdi_cache_set_ops(nullptr);
    }
    // Builds the lookup key for mw_gdi_cache_references. The whole struct is zeroed first, so no
    // field or padding byte is left indeterminate.
    static WcLogBrush solid(WcColorRef color)
    {
        WcLogBrush brush;
        std::memset(&brush, 0, sizeof brush);
        brush.color = color;
        return brush;
    }
};

TEST_F(BrushPairs, WithoutAPaletteTheDisplayBrushIsTheNearestColour)
{
    FakeWindowSystem ws;
    const WcColorSource source = ws.source();
    WcBrushPair pair{};
    EXPECT_EQ(wc_color_brush_pair_for_spec(&source, "255/18/52", 0, 0, 1, &pair, nullptr), 1);
    EXPECT_EQ(pair.exact.color, WC_RGB(255, 18, 52));
    // The nearest callback masks each channel: 255, 18, 52 is 0xFF, 0x12, 0x34 and becomes 0xF0,
    // 0x10, 0x30.
    EXPECT_EQ(pair.display.color, WC_RGB(0xF0, 0x10, 0x30));
    EXPECT_NE(pair.exact_brush, 0u);
    EXPECT_NE(pair.display_brush, pair.exact_brush);
    EXPECT_TRUE(ws.refs.empty());
    const WcLogBrush exact = solid(WC_RGB(255, 18, 52));
    // One reference, because the display brush has another colour and so its own cache entry.
    EXPECT_EQ(mw_gdi_cache_references(WC_GDI_BRUSH, &exact), 1);

    wc_color_brush_pair_release(&source, 0, &pair);
    // The release zeroes both handles. That is what makes the second release below do nothing.
    EXPECT_EQ(pair.exact_brush, 0u);
    EXPECT_EQ(pair.display_brush, 0u);
    EXPECT_EQ(mw_gdi_cache_references(WC_GDI_BRUSH, &exact), 0);
    // One release call for each of the two brushes, although no ref call was recorded without the
    // palette.
    EXPECT_EQ(ws.releases.size(), 2u);
    wc_color_brush_pair_release(&source, 0, &pair); // nothing left to give back
    EXPECT_EQ(ws.releases.size(), 2u);
}

TEST_F(BrushPairs, WithThePaletteBothItemsShareOneBrush)
{
    FakeWindowSystem ws;
    ws.palette = true;
    const WcColorSource source = ws.source();
    WcBrushPair pair{};
    EXPECT_EQ(wc_color_brush_pair_for_spec(&source, "12/0/0", 1, 0, 0, &pair, nullptr), 1);
    EXPECT_EQ(pair.exact.color, WC_PALETTEINDEX(12));
    EXPECT_EQ(pair.display.color, WC_PALETTEINDEX(12));
    EXPECT_EQ(pair.exact_brush, pair.display_brush);
    const WcLogBrush brush = solid(WC_PALETTEINDEX(12));
    // Both items have the same colour, so the pair holds two references to a single cache entry,
    // and the release must give back both.
    EXPECT_EQ(mw_gdi_cache_references(WC_GDI_BRUSH, &brush), 2);
    // The pair is announced with one ref call, carrying the shade flag 1, while its release below
    // makes two calls.
    EXPECT_EQ(ws.refs, (std::vector<std::pair<WcColorRef, int>>{{WC_PALETTEINDEX(12), 1}}));

    wc_color_brush_pair_release(&source, 1, &pair);
    EXPECT_EQ(mw_gdi_cache_references(WC_GDI_BRUSH, &brush), 0);
    EXPECT_EQ(ws.releases, (std::vector<std::pair<WcColorRef, int>>{{WC_PALETTEINDEX(12), 1},
                                                                     {WC_PALETTEINDEX(12), 1}}));
}

TEST_F(BrushPairs, AnUnresolvedTextLeavesThePairAlone)
{
    FakeWindowSystem ws;
    const WcColorSource source = ws.source();
    WcBrushPair pair{};
    // Not a handle the fake could have issued, since those start at 500. It must survive the
    // failed call, so a caller's earlier pair is not lost.
    pair.exact_brush = 77;
    EXPECT_EQ(wc_color_brush_pair_for_spec(&source, "no colour", 0, 0, 1, &pair, nullptr), 0);
    EXPECT_EQ(pair.exact_brush, 77u);
    EXPECT_EQ(pair.display_brush, 0u);
}

} // namespace
