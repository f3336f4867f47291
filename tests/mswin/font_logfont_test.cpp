// Font names into LOGFONTs over a fake display, the height of a point size, and the completion
// of the screen manager's font-list entries through the driver.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "manager/display/sm_display_fonts.h"
#include "mswin/core/paint/mw_font_logfont.h"
#include "mswin/core/driver/wc_driver.h"
#include "mswin/core/driver/wc_globals.h"
#include "present/core/pi_alias.h"
#include "present/core/pi_globals.h"
#include "vnt/pi_driver.h"

namespace {

// Faces the fake display has, with the character sets of their fonts in enumeration order.
const std::map<std::string, std::vector<uint8_t>> display_faces = {
    {"Arial", {0, 238, 204}},
    {"Courier", {0, 204}},
    {"Symbol", {2}},
    {"Cyrillic Sans", {204, 0}},
    {std::string(31, 'F'), {0}},
};

// Stands in for the display's font enumeration. It stores at most max sets but returns the full
// number, and 0 means the display has no such face.
int32_t face_charsets(void *, const char *face, uint8_t *sets, int32_t max)
{
    // The lookup is exact, so a face must arrive here already cut and without suffixes.
    auto found = display_faces.find(face);
    if (found == display_faces.end())
        return 0;
    int32_t count = 0;
    for (uint8_t set : found->second)
        if (count < max)
            sets[count++] = set;
    return static_cast<int32_t>(found->second.size());
}

// By default 96 pixels per inch and 238 as the character set of the code page, which Arial has in
// the table above and Courier has not.
WcFontDisplay display(int32_t logpixels = 96, uint8_t acp = 238)
{
    return WcFontDisplay{face_charsets, nullptr, acp, logpixels};
}

TEST(FontHeight, WholePointsAtTheDisplayResolution)
{
    // Tenths of a point are cut to whole points first: 105 gives 10, and 10 x 96 / 72 = 13.3 gives
    // 13, where 10.5 points would give 14. The height is negative because a LOGFONT then takes it
    // as character height, not cell height. In the last case the product exceeds 32 bits although
    // the result fits.
    struct Case {
        int32_t tenths, logpixels, height;
    } cases[] = {
        {100, 96, -13}, {105, 96, -13}, {95, 96, -12}, {120, 96, -16}, {90, 120, -15},
        {0, 96, 0},     {9, 96, 0},     {80, 72, -8},  {2000000000, 96, -266666666},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wc_font_height(c.tenths, c.logpixels), c.height) << c.tenths << " at " << c.logpixels;
}

TEST(FontCharset, FirstFontsSetUnlessAnsiAndTheCodePagesSetExists)
{
    // Set 0 at the front gives way to the code page's set only if that one is in the list too.
    const uint8_t ansi_then_ee[] = {0, 238};
    const uint8_t ansi_then_cyr[] = {0, 204};
    const uint8_t symbol[] = {2, 238};
    uint8_t chosen = 99;
    EXPECT_EQ(wc_font_choose_charset(ansi_then_ee, 2, 238, &chosen), 1);
    EXPECT_EQ(chosen, 238);
    // 238 is not among these sets, so the first font's 0 stands.
    EXPECT_EQ(wc_font_choose_charset(ansi_then_cyr, 2, 238, &chosen), 1);
    EXPECT_EQ(chosen, 0);
    // The first set is not 0, so it stays although 238 follows it.
    EXPECT_EQ(wc_font_choose_charset(symbol, 2, 238, &chosen), 1);
    EXPECT_EQ(chosen, 2);
    // With no fonts there is nothing to choose, and the result is 0.
    EXPECT_EQ(wc_font_choose_charset(symbol, 0, 238, &chosen), 0);
}

TEST(FontLogfont, FontNamesOnTheDisplay)
{
    // A name without a size leaves the height at 0, one without "bold" gets weight 400. The
    // character set follows from the fake display: Arial's 0 becomes 238, Courier lacks 238 and
    // keeps 0, Cyrillic Sans starts with 204 and keeps it.
    struct Case {
        const char *name;
        const char *face;
        int32_t height, weight;
        uint8_t italic, underline, charset;
    } cases[] = {
        {"Arial-10-bold-italic", "Arial", -13, 700, 1, 0, 238},
        {"Arial-10.5", "Arial", -13, 400, 0, 0, 238},
        {"Courier-12-underline", "Courier", -16, 400, 0, 1, 0},
        {"Symbol", "Symbol", 0, 400, 0, 0, 2},
        {"Cyrillic Sans-bold", "Cyrillic Sans", 0, 700, 0, 0, 204},
        {"Arial-", "Arial", 0, 400, 0, 0, 238},
    };
    const WcFontDisplay screen = display();
    for (const Case &c : cases) {
        WcLogFont font{};
        // The other checks mean nothing if the name was refused, so a failure here ends the test.
        ASSERT_EQ(mw_font_spec_to_logfont(&font, c.name, &screen), 1) << c.name;
        EXPECT_STREQ(font.face_name, c.face) << c.name;
        EXPECT_EQ(font.height, c.height) << c.name;
        EXPECT_EQ(font.weight, c.weight) << c.name;
        EXPECT_EQ(font.italic, c.italic) << c.name;
        EXPECT_EQ(font.underline, c.underline) << c.name;
        EXPECT_EQ(font.char_set, c.charset) << c.name;
        EXPECT_EQ(font.quality, WC_PROOF_QUALITY) << c.name;
        EXPECT_EQ(font.width, 0) << c.name;
        EXPECT_EQ(font.pitch_and_family, 0) << c.name;
    }
}

TEST(FontLogfont, FacesCutToTheFaceNameField)
{
    const WcFontDisplay screen = display();
    WcLogFont font{};
    // The field holds 31 characters and a NUL. The display knows only the face of 31 letters, so
    // the name has to be cut before it is looked up, or the 40 letters would not be found.
    const std::string long_name = std::string(40, 'F') + "-10";
    ASSERT_EQ(mw_font_spec_to_logfont(&font, long_name.c_str(), &screen), 1);
    EXPECT_EQ(std::string(font.face_name), std::string(31, 'F'));
    const std::string huge(1000, 'F'); // beyond the name parser's work area too
    WcLogFont other{};
    EXPECT_EQ(mw_font_spec_to_logfont(&other, huge.c_str(), &screen), 1);
    EXPECT_EQ(std::string(other.face_name), std::string(31, 'F'));
}

TEST(FontLogfont, NoNameOrAnUnknownFaceLeavesTheLogfontAlone)
{
    const WcFontDisplay screen = display();
    // No name, an empty one, a face the display lacks despite valid suffixes, and suffixes without
    // a face.
    for (const char *name : {static_cast<const char *>(nullptr), "", "Nowhere-10-bold", "-10"}) {
        WcLogFont font{};
        // Values put in beforehand show that a refused name changes nothing, not even the height
        // that "-10" would give.
        font.height = 77;
        std::memcpy(font.face_name, "Kept", 5);
        EXPECT_EQ(mw_font_spec_to_logfont(&font, name, &screen), 0) << (name ? name : "(null)");
        EXPECT_EQ(font.height, 77);
        EXPECT_STREQ(font.face_name, "Kept");
        EXPECT_EQ(font.weight, 0);
    }
}

// One completion: the entry as the font list holds it (face, font name, size, bold, italic,
// underline), the font name to complete it from, and the merged result.
struct CompleteCase {
    WcFontFields entry;
    const char *font_name;
    // Set when the font name is the application's default because the entry had none.
    int took_default;
    // In the cases below it is 1 where the entry came without a face, so the merged fields must be
    // written back.
    int store_fields;
    const char *face;
    int32_t size, bold, italic, underline;
    // What becomes of the entry's font name: left alone, replaced by the canonical one, or
    // cleared, as for the default font.
    int name_action;
    const char *canonical;
};

TEST(FontCompletion, NamesSizesAndStylesMerge)
{
    // Suffixes in the font name win over the entry's own values: "Times-9" turns 120 into 90. What
    // the name leaves open comes from the entry, so a bold of 2 survives the merge, but the
    // canonical name lists only styles that are exactly 1.
    const CompleteCase cases[] = {
        {{nullptr, "Arial-10-bold", 0, 0, 0, 0}, "Arial-10-bold", 0, 1, "Arial", 100, 1, 0, 0,
         WC_FONT_NAME_KEEP, "Arial-10-bold"},
        {{"Arial", "Arial-bold-10", 0, 0, 0, 0}, "Arial-bold-10", 0, 0, "Arial", 100, 1, 0, 0,
         WC_FONT_NAME_STORE, "Arial-10-bold"},
        {{"Times", "Times", 120, 1, 2, 0}, "Times", 0, 0, "Times", 120, 1, 2, 0, WC_FONT_NAME_STORE,
         "Times-12-bold"},
        {{"Times", "Times-9", 120, 2, 0, 1}, "Times-9", 0, 0, "Times", 90, 2, 0, 1, WC_FONT_NAME_STORE,
         "Times-9-underline"},
        {{nullptr, nullptr, 0, 0, 0, 0}, "SYSTEM_FONT", 1, 1, "SYSTEM_FONT", 0, 0, 0, 0,
         WC_FONT_NAME_CLEAR, "SYSTEM_FONT"},
        // An alias keeps its name: its translation is already canonical.
        {{nullptr, "Heading", 0, 0, 0, 0}, "Verdana-14-italic", 0, 1, "Verdana", 140, 0, 1, 0,
         WC_FONT_NAME_KEEP, "Verdana-14-italic"},
    };
    for (const CompleteCase &c : cases) {
        WcFontCompletion done;
        // The completion holds memory that wc_font_completion_free() releases, so the strings are
        // compared before that call.
        wc_font_complete(&c.entry, c.font_name, c.took_default, &done);
        EXPECT_EQ(done.store_fields, c.store_fields) << c.font_name;
        EXPECT_STREQ(done.face, c.face) << c.font_name;
        EXPECT_EQ(done.size, c.size) << c.font_name;
        EXPECT_EQ(done.bold, c.bold) << c.font_name;
        EXPECT_EQ(done.italic, c.italic) << c.font_name;
        EXPECT_EQ(done.underline, c.underline) << c.font_name;
        EXPECT_EQ(done.name_action, c.name_action) << c.font_name;
        EXPECT_STREQ(done.canonical, c.canonical) << c.font_name;
        wc_font_completion_free(&done);
    }
}

// Puts the shared state back however the test ends. The alias table is a local of the test, so the
// global pointer to it must be cleared when the test is over.
struct FontListGuard {
    ~FontListGuard()
    {
        sm_font_free_all();
        *pi_globals()->font_aliases = nullptr;
        wc_globals_reset();
    }
};

// A missing text reads as "<null>", which keeps it apart from an empty one.
std::string text_of(int number, int attribute)
{
    const char *text = nullptr;
    sm_font_get(number, attribute, nullptr, &text);
    return text ? text : "<null>";
}

int value_of(int number, int attribute)
{
    // Stays -1 if the call stores nothing.
    int value = -1;
    sm_font_get(number, attribute, &value, nullptr);
    return value;
}

TEST(FontNormalize, CompletesFontListEntriesThroughTheDriver)
{
    FontListGuard guard;
    wc_globals_reset();
    wc_driver_routines_reset();
    wc_globals()->ini_path = nullptr; // the default ini name: no such file here

    const int named = sm_font_new();
    // Only the font name is set; face, size and style have to come out of it, and the name returns
    // with its size ahead of the style.
    sm_font_set(named, FONT_ATTR_DEVICE_NAME, 0, "Arial-bold-10");
    EXPECT_EQ(wc_driver(PI_OP_FONT_NORMALIZE, named, nullptr), 0);
    EXPECT_EQ(text_of(named, FONT_ATTR_NAME), "Arial");
    EXPECT_EQ(value_of(named, FONT_ATTR_SIZE), 100);
    EXPECT_EQ(value_of(named, FONT_ATTR_BOLD), 1);
    EXPECT_EQ(text_of(named, FONT_ATTR_DEVICE_NAME), "Arial-10-bold");

    // Without a font name the application's default is completed and its name left out.
    const int empty = sm_font_new();
    EXPECT_EQ(wc_driver(PI_OP_FONT_NORMALIZE, empty, nullptr), 0);
    EXPECT_EQ(text_of(empty, FONT_ATTR_NAME), "SYSTEM_FONT");
    EXPECT_EQ(text_of(empty, FONT_ATTR_DEVICE_NAME), "<null>");

    // Translated through the font aliases only when asked.
    PiAliasEntry entries[] = {{"Heading", const_cast<char *>("Verdana-14-italic"), nullptr}};
    PiAliasTable aliases{1, entries};
    *pi_globals()->font_aliases = &aliases;
    const int alias = sm_font_new();
    sm_font_set(alias, FONT_ATTR_DEVICE_NAME, 0, "Heading");
    // Copied before the first entry is completed, so both start from the same bare "Heading".
    const int plain = sm_font_copy(alias);
    // The driver takes the switch by pointer; the null passed for the other entries means no
    // translation.
    int translate = 1;
    EXPECT_EQ(wc_driver(PI_OP_FONT_NORMALIZE, alias, &translate), 0);
    EXPECT_EQ(text_of(alias, FONT_ATTR_NAME), "Verdana");
    EXPECT_EQ(value_of(alias, FONT_ATTR_ITALIC), 1);
    EXPECT_EQ(text_of(alias, FONT_ATTR_DEVICE_NAME), "Heading");
    // Untranslated, the alias is taken for a face name and stays as it is.
    EXPECT_EQ(wc_driver(PI_OP_FONT_NORMALIZE, plain, nullptr), 0);
    EXPECT_EQ(text_of(plain, FONT_ATTR_NAME), "Heading");
    EXPECT_EQ(text_of(plain, FONT_ATTR_DEVICE_NAME), "Heading");

    // A number that is not in the font list is reported as -1.
    EXPECT_EQ(wc_driver(PI_OP_FONT_NORMALIZE, 99999, nullptr), -1);
}

} // namespace
