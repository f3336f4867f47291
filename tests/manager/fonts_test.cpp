// The font list: entries and their attributes, font edits written and read back, inheritance by
// merging, size texts, and matching against the colour map's device classes. Fonts of screen
// objects: what an object leaves out it takes from its container (the layout area it lies in,
// its screen, the application default); a copied display text or box gets its font set up in
// its new screen; a freed layout area leaves the fonts of what it held marked for refresh, and
// a refresh hands the new faces to the presentation interface.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "manager/display/colour_map_file.h"
#include "manager/display/font_objects.h"
#include "manager/display/sm_display_fonts.h"
#include "manager/display/sm_display_texts.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/obj_ids.h"
#include "property/core/pr_request.h"
#include "property/core/pr_shared.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_lifecycle.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/pi_flags.h"
#include "screen/screenfile/screen_file.h"
#include "vnt/pr_compat.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_prop.h"

namespace {

// Compiles a map source into a memory file, reads the image back and loads it as the current
// colour map. A failed ASSERT leaves only this helper, not the calling test, which then goes on
// without the map.
void load_map(const std::string &source)
{
    KFILE *out = kw_mem_new();
    std::string error;
    ASSERT_EQ(sm_colormap_compile(source, out, error), 0) << error;
    long size = kw_size(out);
    std::string bytes(static_cast<size_t>(size), '\0');
    // Compiling leaves the file positioned behind what it wrote, so reading must start again from
    // the beginning.
    kw_seek(out, 0, SEEK_SET);
    kw_read(out, bytes.data(), size);
    kw_close(out, 0);
    ASSERT_EQ(sm_colormap_load_image(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size()), 0);
}

std::string text_of(int font, int attribute)
{
    const char *text = nullptr;
    sm_font_get(font, attribute, nullptr, &text);
    return text ? text : "<none>";
}

// Gives a number attribute; -1 comes back when sm_font_get stores nothing.
int value_of(int font, int attribute)
{
    int value = -1;
    sm_font_get(font, attribute, &value, nullptr);
    return value;
}

struct Fonts : ::testing::Test {
    // The list starts empty: the application font an earlier test's screens inherited lives
    // on in the list until freed.
    void SetUp() override { sm_font_free_all(); }
    // Frees what the tests leave in the list, so a test need not free each entry it makes, and
    // drops the map so that the next test starts without one.
    void TearDown() override
    {
        sm_font_free_all();
        sm_colormap_clear();
    }
};

} // namespace

// Follows an entry through setting, copying and freeing. A copy takes the values but is an entry
// of its own, and an attribute that was never set reads as absent, not as off.
TEST_F(Fonts, EntriesKeepTheirAttributesAndAreFreedByTheirCreator)
{
    int f = sm_font_new();
    EXPECT_GT(f, 0);
    EXPECT_EQ(sm_font_set(f, FONT_ATTR_NAME, 0, "Courier"), 0);
    EXPECT_EQ(sm_font_set(f, FONT_ATTR_SIZE, 105, nullptr), 0);
    EXPECT_EQ(sm_font_set(f, FONT_ATTR_ITALIC, FONT_STYLE_ON, nullptr), 0);
    // Setting an attribute number the list does not know returns 1, as does asking for an entry
    // that is not there.
    EXPECT_EQ(sm_font_set(f, 10, 0, nullptr), 1);
    EXPECT_EQ(sm_font_get(f + 100, FONT_ATTR_SIZE, nullptr, nullptr), 1);
    int g = sm_font_copy(f);
    EXPECT_NE(g, f);
    EXPECT_EQ(text_of(g, FONT_ATTR_NAME), "Courier");
    EXPECT_EQ(value_of(g, FONT_ATTR_SIZE), 105);
    EXPECT_EQ(value_of(g, FONT_ATTR_ITALIC), FONT_STYLE_ON);
    EXPECT_EQ(value_of(g, FONT_ATTR_BOLD), FONT_STYLE_ABSENT);
    // With an owner set, sm_font_free leaves the entry alone; only sm_font_free_owned with the
    // same owner, here 7, removes it. The cached report fonts further down depend on this.
    sm_font_set_owner(g, 7);
    sm_font_free(g);
    EXPECT_EQ(sm_font_count(), 2) << "an owned entry is left to its owner";
    sm_font_free_owned(7);
    sm_font_free(f);
    EXPECT_EQ(sm_font_count(), 0);
}

// Writes a font into an object's edits and builds a new entry from them. Bold is set to off on
// purpose: an explicit off must come back as off, or inheritance would later fill it in.
TEST_F(Fonts, FontEditsReadBackAsWritten)
{
    SmScreen *screen = screen_new(nullptr, 5, 5);
    int f = sm_font_new();
    sm_font_set(f, FONT_ATTR_NAME, 0, "Times");
    sm_font_set(f, FONT_ATTR_SIZE, 120, nullptr);
    sm_font_set(f, FONT_ATTR_BOLD, FONT_STYLE_OFF, nullptr);
    sm_font_set(f, FONT_ATTR_FLAGS, 1, nullptr);
    ASSERT_EQ(sm_font_to_edits(f, screen), 0);
    int g = sm_font_from_edits(screen);
    EXPECT_EQ(text_of(g, FONT_ATTR_NAME), "Times");
    EXPECT_EQ(value_of(g, FONT_ATTR_SIZE), 120);
    EXPECT_EQ(value_of(g, FONT_ATTR_BOLD), FONT_STYLE_OFF);
    EXPECT_EQ(value_of(g, FONT_ATTR_FLAGS), 1);
    EXPECT_EQ(value_of(g, FONT_ATTR_UNSET), 0);
    // An empty font replaces the edits written before instead of adding to them: Times and 120 are
    // gone, and FONT_ATTR_UNSET turns to 1.
    int empty = sm_font_new();
    ASSERT_EQ(sm_font_to_edits(empty, screen), 0);
    int h = sm_font_from_edits(screen);
    EXPECT_EQ(text_of(h, FONT_ATTR_NAME), "<none>");
    EXPECT_EQ(value_of(h, FONT_ATTR_SIZE), 0);
    EXPECT_EQ(value_of(h, FONT_ATTR_UNSET), 1);
    screen_free(screen);
}

// The first font is completed from the second. Italic is off in the first and on in the second and
// stays off, because an explicit off counts as present.
TEST_F(Fonts, MergingFillsOnlyWhatIsMissing)
{
    int f = sm_font_new();
    sm_font_set(f, FONT_ATTR_ITALIC, FONT_STYLE_OFF, nullptr);
    int g = sm_font_new();
    sm_font_set(g, FONT_ATTR_NAME, 0, "Helvetica");
    sm_font_set(g, FONT_ATTR_SIZE, 100, nullptr);
    sm_font_set(g, FONT_ATTR_ITALIC, FONT_STYLE_ON, nullptr);
    sm_font_set(g, FONT_ATTR_BOLD, FONT_STYLE_ON, nullptr);
    EXPECT_EQ(sm_font_merge(f, g), 0);
    EXPECT_EQ(text_of(f, FONT_ATTR_NAME), "Helvetica");
    EXPECT_EQ(value_of(f, FONT_ATTR_SIZE), 100);
    EXPECT_EQ(value_of(f, FONT_ATTR_ITALIC), FONT_STYLE_OFF);
    EXPECT_EQ(value_of(f, FONT_ATTR_BOLD), FONT_STYLE_ON);
    // The result tells whether the merged font has a name: 1 here, since neither side has one.
    int nameless = sm_font_new();
    EXPECT_EQ(sm_font_merge(sm_font_new(), nameless), 1);
}

TEST_F(Fonts, SizeTextsDropAWholeTenth)
{
    // Sizes are kept in tenths of a point, so 125 reads "12.5", while 120 loses its zero tenth and
    // reads "12".
    const struct {
        int tenths;
        const char *text;
    } cases[] = {{120, "12"}, {125, "12.5"}, {5, "0.5"}, {0, "0"}};
    for (const auto &c : cases) {
        char buffer[32];
        sm_font_size_text(buffer, c.tenths);
        EXPECT_STREQ(buffer, c.text) << c.tenths;
    }
}

// Resolves fonts against device class 1, the windows class. A result of 0 means a match, 1 that
// the class does not offer the font and 2 that the class has no font table. Without a match the
// device name becomes the font's own name.
TEST_F(Fonts, FontsMatchTheColourMapsDeviceClass)
{
    // Courier lists sizes 10 and 12, so 105 tenths fits neither. Open lists none and takes any
    // size. The first Serif entry carries flag 0x2, which rules it out for bold, so a bold Serif
    // goes on to the second entry.
    load_map("class windows face Courier size 10\n"
             "font Courier device CourierDev sizes 10 12\n"
             "font Serif device SerifPlain flags 0x2\n"
             "font Serif device SerifBold\n"
             "font Open device OpenDev\n"
             "font \"Courier New\" device \"Courier Dev\"\n");
    struct Case {
        const char *what;
        const char *name;
        int size;
        int bold;
        int result;
        const char *device;
    };
    const Case cases[] = {
        {"listed size", "Courier", 120, 0, 0, "CourierDev"},
        {"half a point against sizes", "Courier", 105, 0, 1, "Courier"},
        {"half a point without sizes", "Open", 105, 0, 0, "OpenDev"},
        {"bold skips the no-bold entry", "Serif", 100, FONT_STYLE_ON, 0, "SerifBold"},
        {"not offered", "Gothic", 100, 0, 1, "Gothic"},
        {"a face with blanks, quoted in the source", "Courier New", 100, 0, 0, "Courier Dev"},
        {"no name takes the class default", nullptr, 0, 0, 0, "<none>"},
    };
    for (const Case &c : cases) {
        int f = sm_font_new();
        if (c.name)
            sm_font_set(f, FONT_ATTR_NAME, 0, c.name);
        sm_font_set(f, FONT_ATTR_SIZE, c.size, nullptr);
        sm_font_set(f, FONT_ATTR_BOLD, c.bold, nullptr);
        EXPECT_EQ(font_map_resolve(f, 1), c.result) << c.what;
        EXPECT_EQ(text_of(f, FONT_ATTR_DEVICE_NAME), c.device) << c.what;
        // A font without a name gets the face and size of the class line, and size 10 there
        // becomes 100 tenths. Its device name stays empty, although the map has an entry for
        // Courier.
        if (!c.name) {
            EXPECT_EQ(text_of(f, FONT_ATTR_NAME), "Courier");
            EXPECT_EQ(value_of(f, FONT_ATTR_SIZE), 100);
        }
    }
    // The map defines no class 2, so the result is 2, yet the device name is still filled from the
    // font's own name.
    int f = sm_font_new();
    sm_font_set(f, FONT_ATTR_NAME, 0, "Courier");
    EXPECT_EQ(font_map_resolve(f, 2), 2) << "a class without a font table";
    EXPECT_EQ(text_of(f, FONT_ATTR_DEVICE_NAME), "Courier");
    std::string error;
    KFILE *out = kw_mem_new();
    // The compiler must refuse the source and name the line at fault, counted from 1, in the error
    // text.
    EXPECT_EQ(sm_colormap_compile("class windows\nfont \"Courier New device Courier\n", out, error), -1);
    EXPECT_EQ(error, "line 2: a quoted word without its closing quote");
    kw_close(out, 0);
}

namespace {

// Makes an entry with only a name. The caller frees it or leaves it to the fixture's TearDown.
int named(const char *name)
{
    int f = sm_font_new();
    sm_font_set(f, FONT_ATTR_NAME, 0, name);
    return f;
}

// What the face and size queries pass, and where to stop (-1: never).
struct Passed {
    std::vector<std::string> faces;
    std::vector<int> sizes;
    // The index passed to the callbacks starts at 0, so -1 matches none, and 1 stops after the
    // second item.
    int stop_at = -1;
};

// Callback for sm_colormap_faces: collects the face names and ends the listing by returning
// nonzero. The name is read before the entry is freed.
int take_face(int font, int index, void *data)
{
    auto *passed = static_cast<Passed *>(data);
    passed->faces.push_back(text_of(font, FONT_ATTR_NAME));
    sm_font_free(font); // the callback owns the entry
    return index == passed->stop_at;
}

// Callback for sm_colormap_sizes. Sizes arrive as whole points, not tenths, and there is no entry
// to free.
int take_size(int points, int index, void *data)
{
    auto *passed = static_cast<Passed *>(data);
    passed->sizes.push_back(points);
    return index == passed->stop_at;
}

// Sizes stand out of order and repeated, and Serif has two entries, so that sorting and dropping
// of duplicates show. Windows is class 1, postscript class 2 and text class 3. Postscript has
// sizes but no fonts; text has a font but no class sizes.
const char kFaceMap[] = "class windows sizes 12 8 10 8 face Courier size 10\n"
                        "font Serif device SerifPlain sizes 14 9 14 flags 0x2\n"
                        "font Serif device SerifBold sizes 20\n"
                        "font Courier device CourierDev\n"
                        "font Arial device ArialDev sizes 11\n"
                        "class text face Fixed size 10\n"
                        "font Fixed device FixedDev sizes 10\n"
                        "class postscript sizes 10 face Times size 10\n";

} // namespace

// The map names Serif twice, then Courier and Arial; the listing gives each once, in alphabetical
// order. An unused class number, even 300, gives an empty listing and no failure.
TEST_F(Fonts, AClassListsEachFaceOnceInFaceOrder)
{
    load_map(kFaceMap);
    const struct {
        const char *what;
        int device_class, stop_at;
        std::vector<std::string> faces;
    } cases[] = {
        {"every face", 1, -1, {"Arial", "Courier", "Serif"}},
        {"the callback stops after the second", 1, 1, {"Arial", "Courier"}},
        {"a class without fonts", 2, -1, {}},
        {"an empty slot", 7, -1, {}},
        {"no slot at all", 300, -1, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Passed passed;
        passed.stop_at = c.stop_at;
        const int before = sm_font_count();
        // The return value counts the faces passed, including the one at which the callback
        // stopped: 2 for a stop at index 1.
        EXPECT_EQ(sm_colormap_faces(c.device_class, take_face, &passed), static_cast<int>(c.faces.size()));
        EXPECT_EQ(passed.faces, c.faces);
        EXPECT_EQ(sm_font_count(), before) << "every entry went to the callback";
    }
    // Without a callback nothing is listed and no entry is made.
    EXPECT_EQ(sm_colormap_faces(1, nullptr, nullptr), 0);
}

// The first entry of a face decides: Serif gives 9 and 14 from "14 9 14", and the 20 of its second
// entry is not used. A face without sizes of its own falls back to the class sizes, "12 8 10 8"
// becoming 8, 10, 12.
TEST_F(Fonts, SizesComeFromTheFaceEntryOrElseTheClass)
{
    load_map(kFaceMap);
    const struct {
        const char *what;
        const char *face; // null: a font without a name
        int device_class, stop_at;
        std::vector<int> sizes;
        // This is 1 only when the face entry itself lists sizes. Courier gets three sizes from its
        // class and still answers 0.
        int has_sizes;
        const char *device; // of the face entry, null when none
    } cases[] = {
        {"the first entry of the face, sorted, once each", "Serif", 1, -1, {9, 14}, 1, "SerifPlain"},
        {"stopped at the first", "Serif", 1, 0, {9}, 1, "SerifPlain"},
        {"a face without sizes takes the class's", "Courier", 1, -1, {8, 10, 12}, 0, "CourierDev"},
        {"a face not offered takes the class's", "Gothic", 1, -1, {8, 10, 12}, 0, nullptr},
        {"a font without a name likewise", nullptr, 1, -1, {8, 10, 12}, 0, nullptr},
        {"a class without sizes offers none", "Fixed", 3, -1, {}, 0, "FixedDev"},
        {"a class without fonts offers none", "Times", 2, -1, {}, 0, nullptr},
        {"an empty slot offers none", "Serif", 9, -1, {}, 0, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const int font = c.face ? named(c.face) : sm_font_new();
        Passed passed;
        passed.stop_at = c.stop_at;
        EXPECT_EQ(sm_colormap_sizes(font, c.device_class, take_size, &passed), static_cast<int>(c.sizes.size()));
        EXPECT_EQ(passed.sizes, c.sizes);
        EXPECT_EQ(sm_colormap_face_has_sizes(font, c.device_class), c.has_sizes);
        const ColourMapFont *entry = sm_colormap_face_entry(font, c.device_class);
        EXPECT_EQ(entry ? entry->device_face : "<none>", c.device ? c.device : "<none>") << "face entry";
        sm_font_free(font);
    }
    // A font number that is not in the list finds no entry, and sizes without a callback count as
    // none.
    EXPECT_EQ(sm_colormap_face_entry(9999, 1), nullptr) << "a number not in the list";
    EXPECT_EQ(sm_colormap_sizes(named("Serif"), 1, nullptr, nullptr), 0);
}

// Covers what resolving leaves in the font besides the device name: its size and its match flags.
// Courier without a size is tried at the class default of 10, which the entry lists, but the
// font's own size stays 0 so that it does not pass for a size someone set.
TEST_F(Fonts, ResolvingStoresTheMatchFlagsAndKeepsTheClassDefaultSizeOut)
{
    load_map("class windows face Courier size 10\n"
             "font Courier device CourierDev sizes 10 12 flags 0x1\n"
             "class postscript face Times size 11\n"
             "class plotter face Pen\n"
             "font Pen device PenDev sizes 14 18\n");
    struct Case {
        const char *what;
        const char *name; // null: no name
        int device_class;
        int result;
        const char *font_name, *device;
        int size, match;
    };
    // In the first case the entry brings 0x1, so 0x2 and 0x4 come from the match itself. Pen fails
    // because its class has no default size to try against 14 and 18.
    const Case cases[] = {
        {"matched: the entry's flags, the default size only chose it", "Courier", 1, 0, "Courier", "CourierDev", 0,
         0x1 | 0x2 | 0x4},
        {"not offered: no flags left from before", "Gothic", 1, 1, "Gothic", "Gothic", 0, 0},
        {"a class without fonts still gives its default face", nullptr, 2, 0, "Times", "<none>", 110, 0},
        {"a class without fonts offers no named face", "Gothic", 2, 1, "Gothic", "Gothic", 0, 0},
        {"without any size a face that lists sizes is not matched", "Pen", 4, 1, "Pen", "Pen", 0, 0},
        {"a class not in the map", "Gothic", 3, 2, "Gothic", "Gothic", 0, 0x1f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int f = c.name ? named(c.name) : sm_font_new();
        // Every font starts with 0x1f, so old flags would show. A failed match clears them to 0,
        // while a class missing from the map leaves them as they were.
        sm_font_set(f, FONT_ATTR_MATCH, 0x1f, nullptr);
        EXPECT_EQ(font_map_resolve(f, c.device_class), c.result);
        EXPECT_EQ(text_of(f, FONT_ATTR_NAME), c.font_name);
        EXPECT_EQ(text_of(f, FONT_ATTR_DEVICE_NAME), c.device);
        EXPECT_EQ(value_of(f, FONT_ATTR_SIZE), c.size);
        EXPECT_EQ(value_of(f, FONT_ATTR_MATCH), c.match);
        sm_font_free(f);
    }
}

// Match flags travel with the part they belong to. Times keeps its own name and takes only the
// size from Helvetica, so of 0x1 | 0x2 it receives just 0x2.
TEST_F(Fonts, MergingTakesTheMatchFlagOfEachPartItTakes)
{
    const int g = named("Helvetica");
    sm_font_set(g, FONT_ATTR_SIZE, 100, nullptr);
    sm_font_set(g, FONT_ATTR_MATCH, 0x1 | 0x2, nullptr);
    const int own_name = named("Times");
    EXPECT_EQ(sm_font_merge(own_name, g), 0);
    EXPECT_EQ(value_of(own_name, FONT_ATTR_MATCH), 0x2) << "its own name, the other's size";
    const int nothing = sm_font_new();
    // The flag 0x10 is there to be lost: this font has no styles set, so its style flags are
    // replaced by those of the other font, which has none.
    sm_font_set(nothing, FONT_ATTR_MATCH, 0x10, nullptr);
    EXPECT_EQ(sm_font_merge(nothing, g), 0);
    EXPECT_EQ(value_of(nothing, FONT_ATTR_MATCH), 0x3) << "the other's name and size, and its styles' flags";
    EXPECT_EQ(sm_font_merge(sm_font_new(), 9999), 1) << "a number not in the list gives nothing";
}

TEST_F(Fonts, EditsGiveTheFaceLastHandedToThePresentation)
{
    SmScreen *screen = screen_new(nullptr, 5, 5);
    const int before = named("Times");
    ASSERT_EQ(sm_font_to_edits(before, screen), 0);
    // Flag 4 of an object holds the face last handed to the presentation interface. Reading the
    // edits takes it as the device name and leaves the name, Times, as written.
    ASSERT_EQ(pi_flag_set(screen, 4, 1, "Times New Roman"), 0);
    const int f = sm_font_from_edits(screen);
    EXPECT_EQ(text_of(f, FONT_ATTR_NAME), "Times");
    EXPECT_EQ(text_of(f, FONT_ATTR_DEVICE_NAME), "Times New Roman");
    // Even an empty font drops the device name in a merge, since the merged font has to be
    // resolved anew.
    EXPECT_EQ(sm_font_merge(f, sm_font_new()), 0);
    EXPECT_EQ(text_of(f, FONT_ATTR_DEVICE_NAME), "<none>") << "inheriting drops the device face";
    screen_free(screen);
}

namespace {

// The one list of control requests that record() fills and count() searches. It outlives the
// single test, so the fixture and the tests empty it before they count.
std::vector<std::pair<int, long>> &requests()
{
    static std::vector<std::pair<int, long>> list;
    return list;
}

// Control hook that only notes the request and its argument and answers 0. Installing it also
// stands for having a presentation driver.
int record(int request, long argument, void *)
{
    requests().emplace_back(request, argument);
    return 0;
}

// Counts the notes in which both the request and the argument agree.
int count(int request, long argument)
{
    int n = 0;
    for (const auto &r : requests())
        n += r.first == request && r.second == argument;
    return n;
}

// Writes a font into an object's edits: name (or null), size in tenths, bold field.
void give_font(void *object, const char *name, int size, int bold = FONT_STYLE_ABSENT)
{
    // A null name, a size of 0 or an absent bold leaves that part open, to be taken from the
    // container. The call replaces the object's whole font, not just the parts given.
    int f = sm_font_new();
    sm_font_set(f, FONT_ATTR_NAME, 0, name);
    sm_font_set(f, FONT_ATTR_SIZE, size, nullptr);
    sm_font_set(f, FONT_ATTR_BOLD, bold, nullptr);
    ASSERT_EQ(sm_font_to_edits(f, object), 0);
    // The object's edits now hold the values, so the entry is no longer needed and does not
    // disturb tests that count entries.
    sm_font_free(f);
}

// Gives the face last handed to the presentation interface for the object. It changes with a
// refresh, not with an edit, so it can lag behind what the edits now say.
std::string face_flag(void *object)
{
    const char *face = pi_flag_get(obj_head(object)->ext, 4, nullptr);
    return face ? face : "<none>";
}

// A screen with a label above a layout area's marker row (row 5), a label below it, and a box
// above it.
struct ObjectFonts : ::testing::Test {
    // The second screen is the target for copies; giving it another face shows which screen a copy
    // inherits from.
    SmScreen *screen = nullptr, *other = nullptr;
    SmLabel *above = nullptr, *below = nullptr;
    SmArea *layout = nullptr, *box = nullptr;
    void SetUp() override
    {
        // The application default font is resolved once against the colour map of its time.
        sm_font_free_all();
        sm_colormap_clear();
        screen = screen_new("fonts", 10, 30);
        other = screen_new("other", 10, 30);
        ASSERT_TRUE(screen && other);
        above = label_insert(screen, 2, 1, "above", 7);
        below = label_insert(screen, 7, 1, "below", 7);
        box = area_insert(screen, 1, 10, 3, 20, 7);
        layout = area_insert(screen, 5, 0, 5, 29, 7);
        ASSERT_TRUE(above && below && box && layout);
        // An area becomes a layout area through this flag alone; the box has the same type and
        // stays a plain box without it.
        layout->flags |= AREA_LAYOUT;
        requests().clear();
    }
    void TearDown() override
    {
        // The hook goes first, so that freeing the screens is not recorded.
        pi_set_control_hook(nullptr);
        screen_free(screen);
        screen_free(other);
        sm_font_free_all();
        sm_colormap_clear();
    }
};

} // namespace

// Inheritance climbs one container at a time. The marker lies in row 5, so the label in row 2 and
// the box in rows 1 to 3 belong to the layout area, while the label in row 7 belongs to the
// screen, where the climb ends with null.
TEST_F(ObjectFonts, EachObjectHasOneContainer)
{
    const struct {
        const char *what;
        void *object;
        void *container;
    } cases[] = {
        {"a text above the layout area's marker", above, layout},
        {"a box above it", box, layout},
        {"a text below it", below, screen},
        {"the layout area itself", layout, screen},
        {"the screen", screen, nullptr},
        {"nothing", nullptr, nullptr},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sm_font_container(c.object), c.container) << c.what;
}

// Checks the climb part by part. For the upper label, bold is its own explicit off, size 140 comes
// from the area and Courier from the screen, whose bold no longer counts.
TEST_F(ObjectFonts, MissingPartsComeFromTheContainersInTurn)
{
    give_font(screen, "Courier", 0, FONT_STYLE_ON);
    give_font(layout, nullptr, 140);
    give_font(above, nullptr, 0, FONT_STYLE_OFF);
    struct Case {
        const char *what;
        void *object;
        const char *name;
        int size, bold;
    };
    const Case cases[] = {
        {"own bold, the area's size, the screen's face", above, "Courier", 140, FONT_STYLE_OFF},
        {"below the area: the screen's face and bold only", below, "Courier", 0, FONT_STYLE_ON},
        {"the area: its own size and the screen's face", layout, "Courier", 140, FONT_STYLE_ON},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The 0 means that no base font is given, so the object's own edits are the start. The
        // result is a new entry that the caller frees.
        int f = sm_obj_font_compute(c.object, 0, 1);
        ASSERT_GT(f, 0);
        EXPECT_EQ(text_of(f, FONT_ATTR_NAME), c.name);
        EXPECT_EQ(value_of(f, FONT_ATTR_SIZE), c.size);
        EXPECT_EQ(value_of(f, FONT_ATTR_BOLD), c.bold);
        EXPECT_EQ(text_of(f, FONT_ATTR_DEVICE_NAME), c.name) << "no colour map: the face as named";
        sm_font_free(f);
    }
    // A base font is taken in place of the object's own edits.
    int base = sm_font_new();
    // Only the size is set, so name and bold have to come from the containers.
    sm_font_set(base, FONT_ATTR_SIZE, 90, nullptr);
    int f = sm_obj_font_compute(above, base, 1);
    EXPECT_EQ(value_of(f, FONT_ATTR_SIZE), 90);
    EXPECT_EQ(value_of(f, FONT_ATTR_BOLD), FONT_STYLE_ON) << "the object's own bold is not read";
    sm_font_free(f);
    sm_font_free(base);
}

// No object here has a font, so the climb ends at the application default, taken from the class
// line of the map, with size 10 read as 100 tenths.
TEST_F(ObjectFonts, WhatNothingNamesComesFromTheApplicationDefault)
{
    // The map has to be loaded before the first font is computed, because the application default
    // is worked out once and then kept.
    load_map("class windows face Serif size 10\nfont Serif device SerifDev\n");
    const int fonts_before = sm_font_count();
    int f = sm_obj_font_compute(below, 0, 1);
    EXPECT_EQ(text_of(f, FONT_ATTR_NAME), "Serif");
    EXPECT_EQ(text_of(f, FONT_ATTR_DEVICE_NAME), "SerifDev");
    EXPECT_EQ(value_of(f, FONT_ATTR_SIZE), 100);
    sm_font_free(f);
    EXPECT_LE(sm_font_count(), fonts_before + 1) << "only the application default stays";
}

// Label and box copies must be set up from the target screen. The originals lie in a screen with
// Courier, so Times on the copies can only come from the new one.
TEST_F(ObjectFonts, ACopyGetsItsFontInItsNewScreen)
{
    pi_set_control_hook(record);
    give_font(screen, "Courier", 0);
    give_font(other, "Times", 0);
    SmLabel *text = sm_label_copy(other, above);
    SmArea *frame = sm_area_copy(other, box);
    ASSERT_TRUE(text && frame);
    EXPECT_EQ(face_flag(text), "Times") << "the new screen's face, not the old one's";
    EXPECT_EQ(face_flag(frame), "Times");
    int computed = 0;
    // The argument is ignored here, as only the number of requests matters: one for the label and
    // one for the box.
    for (const auto &r : requests())
        computed += r.first == 4609;
    EXPECT_EQ(computed, 2) << "each copy's font is told to the presentation interface";
}

// A widget copied into another screen has its font computed there, as labels and boxes do.
TEST_F(ObjectFonts, ACopiedWidgetGetsItsFontInItsNewScreen)
{
    ASSERT_EQ(screen_elements_reserve(screen, 1), 0);
    SmWidget *field = widget_new(screen, 1, 1, 8, 1, 1, 0, 6, 0);
    ASSERT_NE(field, nullptr);
    pi_set_control_hook(record);
    give_font(screen, "Courier", 0);
    give_font(other, "Times", 0);
    SmWidget *copy = widget_copy(other, field);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(face_flag(copy), "Times");
    int told = 0;
    for (const auto &r : requests())
        told += r.first == 4609;
    // A lower bound, unlike the exact count for labels and boxes: copying a widget may tell the
    // font more than once.
    EXPECT_GE(told, 1) << "the copy's font is told to the presentation interface";
}

// Freeing a layout area changes the container of what it held, but the fonts are only marked at
// first. The faces change when the screen's fonts are applied, which also clears the marks.
TEST_F(ObjectFonts, AFreedLayoutAreaLeavesWhatItHeldToBeRefreshed)
{
    give_font(screen, "Courier", 0);
    give_font(layout, "Gothic", 0);
    pi_set_control_hook(record);
    // Puts Gothic on the label through the layout area, so that a later change to Courier can be
    // seen.
    sm_obj_font_refresh(above);
    ASSERT_EQ(face_flag(above), "Gothic");
    requests().clear();

    sm_area_free(layout);
    // The lower label never lay in the area and is marked as well, because the mark covers the
    // whole screen. The layout pointer is dead from here on and must not be used.
    for (void *object : std::vector<void *>{screen, above, below, box})
        EXPECT_EQ(sm_obj_font_marked(object), 1);
    EXPECT_EQ(count(3081, 140), 1) << "the screen's mark is told once";
    EXPECT_EQ(face_flag(above), "Gothic") << "not yet refreshed";

    sm_font_apply_down(box);
    EXPECT_EQ(count(3081, 140), 1) << "a screen already marked is not told again";

    sm_screen_font_apply(screen);
    EXPECT_EQ(face_flag(above), "Courier") << "the text now takes the screen's face";
    for (void *object : std::vector<void *>{screen, above, below, box})
        EXPECT_EQ(sm_obj_font_marked(object), 0);
    EXPECT_GE(count(3081, 4), 1) << "a changed face is told";
    requests().clear();
    // With the marks cleared by the first pass, a second one must send no request at all.
    sm_screen_font_apply(screen);
    EXPECT_TRUE(requests().empty()) << "nothing marked, nothing done";
}

// A screen saved while its changed font is not yet applied is saved with it applied.
TEST_F(ObjectFonts, SavingAppliesAChangedScreenFontFirst)
{
    pi_set_control_hook(record);
    give_font(screen, "Courier", 0);
    give_font(layout, "Gothic", 0);
    // Brings the label to Gothic first; freeing the area then leaves it marked, with a face that
    // is out of date at the time of saving.
    sm_obj_font_refresh(above);
    sm_area_free(layout);
    ASSERT_EQ(sm_obj_font_marked(above), 1);
    KFILE *file = kw_mem_new();
    ASSERT_EQ(screen_write(screen, file, 0), 0);
    kw_close(file, 0);
    // The file is not read back; the label's new face and the cleared marks show that the refresh
    // ran during the save.
    EXPECT_EQ(face_flag(above), "Courier");
    for (void *object : std::vector<void *>{screen, above, below, box})
        EXPECT_EQ(sm_obj_font_marked(object), 0);
}

// A plain box is nobody's container, so removing it changes no inherited font and there is nothing
// to refresh.
TEST_F(ObjectFonts, FreeingAPlainBoxMarksNothing)
{
    sm_area_free(box);
    for (void *object : std::vector<void *>{screen, above, below, layout})
        EXPECT_EQ(sm_obj_font_marked(object), 0);
}

// Bit 0x20 of attr is the drawn underline. With a control hook installed, a font refresh sets or
// clears it to follow the font; without one the bit stays as it was.
TEST_F(ObjectFonts, WithAPresentationDriverTheFontUnderlines)
{
    pr_props_reset();
    ASSERT_EQ(pr_builtin_install(), 0);
    // An empty font on the label, so that its underline is inherited from the screen.
    give_font(below, nullptr, 0);
    const struct {
        const char *what;
        bool driver;
        int underline; // of the screen's font
        unsigned expected;
    } cases[] = {
        {"a terminal keeps the drawn underline", false, FONT_STYLE_OFF, 0x20},
        {"the driver takes the font's underline", true, FONT_STYLE_ON, 0x20},
        {"and takes it away", true, FONT_STYLE_OFF, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        pi_set_control_hook(c.driver ? record : nullptr);
        // Set before each case, so that the last one has an underline to take away and the first
        // one has one to keep.
        below->attr |= 0x20;
        int f = sm_font_new();
        sm_font_set(f, FONT_ATTR_UNDERLINE, c.underline, nullptr);
        ASSERT_EQ(sm_font_to_edits(f, screen), 0);
        sm_font_free(f);
        sm_obj_font_refresh(below);
        EXPECT_EQ(below->attr & 0x20, c.expected);
    }
    pr_props_reset();
}

// Entries are normally the caller's to free. When the report writer answers request 23 with 1, the
// entry is kept for the object and owned by its screen, and the same number comes back each time.
TEST_F(ObjectFonts, AReportScreenKeepsItsObjectsFontsUntilItIsFreed)
{
    give_font(screen, "Courier", 120);
    const int before = sm_font_count();
    // Without the report writer's say, every call makes an entry the caller frees.
    int first = sm_obj_font_cached(1, above);
    int second = sm_obj_font_cached(1, above);
    EXPECT_NE(first, second);
    EXPECT_EQ(text_of(first, FONT_ATTR_NAME), "Courier");
    sm_font_free(first);
    sm_font_free(second);
    EXPECT_EQ(sm_font_count(), before + 1) << "only the application default was made";

    // Hooks are global, so the previous one is kept and put back at the end.
    RwCtrlHook previous = sm_rw_set_ctrl_hook([](int request, long, void *) { return request == 23 ? 1 : 0; });
    SmScreen *report = screen_new("report", 10, 30);
    SmLabel *line = label_insert(report, 1, 1, "total", 7);
    give_font(report, "Times", 100);
    int cached = sm_obj_font_cached(1, line);
    EXPECT_EQ(text_of(cached, FONT_ATTR_NAME), "Times");
    sm_font_free(cached); // kept: the screen owns it
    EXPECT_EQ(sm_obj_font_cached(1, line), cached);
    // One entry is the application default, the other the cached font, which survived the
    // sm_font_free above because it has an owner.
    EXPECT_EQ(sm_font_count(), before + 2);
    screen_free(report);
    EXPECT_EQ(sm_font_count(), before + 1) << "freed with its screen";
    sm_rw_set_ctrl_hook(previous);
}

namespace {

// How the report writer's hook answers request 30: 0, the number it was given, or a new entry
// of its own named "Report".
enum { kAnswerZero, kAnswerSame, kAnswerOwn };
// The test sets this before each computation and the hook below reads it.
int layout_answer = kAnswerZero;

// Answers only request 30, whose argument is the number of a font entry; any other request gets 0.
int report_layout_hook(int request, long argument, void *)
{
    if (request != 30)
        return 0;
    if (layout_answer == kAnswerSame)
        return static_cast<int>(argument);
    if (layout_answer == kAnswerOwn) {
        // The hook gives this entry away: the test checks that none is left over once the computed
        // font is freed.
        int own = sm_font_new();
        sm_font_set(own, FONT_ATTR_NAME, 0, "Report");
        return own;
    }
    return 0;
}

} // namespace

// The report writer is asked when a layout area's font is computed. With a hook installed the
// area's own Gothic is passed over and the screen's font is offered instead, which the hook may
// leave, keep or replace.
TEST_F(ObjectFonts, TheReportWriterMayGiveALayoutAreaAnotherFont)
{
    give_font(screen, "Courier", 120);
    give_font(layout, "Gothic", 0);
    // Makes the application default now; made during the first case, it would raise the count by
    // one and look like a leftover.
    sm_app_font();
    const int before = sm_font_count();
    const struct {
        const char *what;
        bool hook;
        int answer;
        const char *name;
        int size;
    } cases[] = {
        {"without the report writer the area's own font", false, kAnswerZero, "Gothic", 120},
        {"a hook that leaves it: the screen's font", true, kAnswerZero, "Courier", 120},
        {"a hook that keeps it", true, kAnswerSame, "Courier", 120},
        {"a hook's own entry, completed from the application", true, kAnswerOwn, "Report", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        layout_answer = c.answer;
        // The hook is in place only for the one computation, so it cannot affect the other cases.
        RwCtrlHook previous = sm_rw_set_ctrl_hook(c.hook ? report_layout_hook : nullptr);
        int f = sm_obj_font_compute(layout, 0, 1);
        sm_rw_set_ctrl_hook(previous);
        EXPECT_EQ(text_of(f, FONT_ATTR_NAME), c.name);
        EXPECT_EQ(value_of(f, FONT_ATTR_SIZE), c.size);
        sm_font_free(f);
        EXPECT_EQ(sm_font_count(), before) << "no entry is left behind";
    }
}

// The cache needs three things at once: the report writer's consent, the compatibility switch off
// and no report running. The last two cases each break one of them while the hook still consents.
TEST_F(ObjectFonts, ReportFontsAreCachedOnlyWhenNothingForbidsIt)
{
    give_font(screen, "Times", 100);
    const struct {
        const char *what;
        unsigned compat;
        int running;
        bool cached;
    } cases[] = {
        {"the report writer asks for it", 0, 0, true},
        {"the application switched the cache off", PR_QEL7_DISABLE_RW_FONT_CACHE, 0, false},
        {"a report is running", 0, 1, false},
    };
    RwCtrlHook previous = sm_rw_set_ctrl_hook([](int request, long, void *) { return request == 23 ? 1 : 0; });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new label for each case, so that an entry cached for an earlier one cannot answer.
        SmLabel *line = label_insert(screen, 3, 1, "line", 4);
        ASSERT_NE(line, nullptr);
        pr_qel7_set(c.compat, 1);
        // rw_run_mark returns the state it replaces, which is put back as soon as both fonts have
        // been fetched.
        const int was_running = rw_run_mark(c.running);
        const int first = sm_obj_font_cached(1, line);
        const int second = sm_obj_font_cached(1, line);
        rw_run_mark(was_running);
        pr_qel7_set(c.compat, 0);
        // The same number twice means the entry was kept; different numbers mean a new one for
        // each call.
        EXPECT_EQ(first == second, c.cached);
        EXPECT_EQ(text_of(second, FONT_ATTR_NAME), "Times");
        // Both calls fit either outcome: uncached entries are freed here, while a cached one has
        // an owner and is left alone.
        sm_font_free(first);
        sm_font_free(second);
        sm_label_free(line);
    }
    sm_rw_set_ctrl_hook(previous);
}

// A change of size or weight leaves the face as it was, yet the presentation interface has to hear
// of it. Each property set must send exactly one request 3081 with argument 4.
TEST_F(ObjectFonts, AFontPropertyTellsThePresentationEvenWhenTheFaceStays)
{
    pr_props_reset();
    ASSERT_EQ(pr_builtin_install(), 0);
    give_font(screen, "Courier", 0);
    pi_set_control_hook(record);
    const int id = pr_obj_id(0, below);
    ASSERT_GT(id, 0);
    const struct {
        int prop;
        const char *text; // null: the int
        int value;
    } cases[] = {{PR_POINT_SIZE, "12", 0}, {PR_POINT_SIZE, "14", 0}, {PR_BOLD, nullptr, 1}, {PR_FONT_NAME, "Times", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.prop);
        // Emptied for each case, so that the count covers one property alone.
        requests().clear();
        // A case with a text is set as a string and one without as a number. Point sizes are given
        // in points here, \"12\", not in tenths.
        EXPECT_EQ(c.text ? pr_set_str(0, id, 0, c.prop, 0, c.text) : pr_set_int(0, id, 0, c.prop, 0, c.value), 0);
        EXPECT_EQ(count(3081, 4), 1);
    }
    pi_set_control_hook(nullptr);
    requests().clear();
    // Setting the property must still succeed when no driver is installed.
    EXPECT_EQ(pr_set_str(0, id, 0, PR_POINT_SIZE, 0, "16"), 0);
    EXPECT_TRUE(requests().empty()) << "nothing to tell without a presentation driver";
    pr_props_reset();
}

// Computing a font also has an effect on the objects: with a driver, the underline bit is brought
// into line for the object and for the containers passed on the way up.
TEST_F(ObjectFonts, WorkingOutAFontUnderlinesItsContainersByTheirOwn)
{
    pr_props_reset();
    ASSERT_EQ(pr_builtin_install(), 0);
    pi_set_control_hook(record);
    int f = sm_font_new();
    sm_font_set(f, FONT_ATTR_UNDERLINE, FONT_STYLE_ON, nullptr);
    ASSERT_EQ(sm_font_to_edits(f, layout), 0);
    sm_font_free(f);
    // Both bits are cleared first, so that only the computation can have set them.
    layout->attr &= ~0x20u;
    above->attr &= ~0x20u;
    int computed = sm_obj_font_compute(above, 0, 1);
    EXPECT_EQ(value_of(computed, FONT_ATTR_UNDERLINE), FONT_STYLE_ON);
    sm_font_free(computed);
    EXPECT_EQ(above->attr & 0x20u, 0x20u) << "the text's inherited underline";
    EXPECT_EQ(layout->attr & 0x20u, 0x20u) << "the layout area's own, worked out on the way";
    pr_props_reset();
}
