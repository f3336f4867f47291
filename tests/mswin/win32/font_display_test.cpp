// Fonts on Wine's display: what the display says about a face, font names turned into
// LOGFONTs, the default font from the ini file, the widget font lookup, the character cell and
// the enumeration of families and sizes.
// Metrics are Wine's own: the tests check relations, never a face's pixel values.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "manager/display/sm_display_fonts.h"
#include "mswin/core/paint/mw_font_logfont.h"
#include "mswin/core/paint/mw_gdi_cache.h"
#include "mswin/core/driver/wc_ini.h"
#include "mswin/core/driver/wc_setup.h"
#include "mswin/win32/wc_win32.h"
#include "tests/foundation/test_support.h"

namespace {

// Checks the font routines against whichever fonts the display has, so the fixture first looks up
// a TrueType face and the tests build their font names from it. Expected values are taken from GDI
// directly and compared with what the routines answer. The default font, the font records, the ini
// name and the GDI cache are shared by the whole process, so the fixture sets them up and clears
// them around each test. The enumeration tests add a callback that gathers what it is handed and
// can ask for an early stop.
int CALLBACK first_truetype(const LOGFONTA *font, const TEXTMETRICA *, DWORD type, LPARAM data)
{
    // A name starting with '@' is the variant of a face for vertical writing, not a face of its
    // own here. Returning 1 goes on with the enumeration; the 0 below ends it at the first match.
    if (!(type & TRUETYPE_FONTTYPE) || font->lfFaceName[0] == '@')
        return 1;
    *reinterpret_cast<std::string *>(data) = font->lfFaceName;
    return 0;
}

// A TrueType face the display has.
std::string known_face()
{
    // Stays empty if the display has no TrueType face, which SetUp treats as a failure.
    std::string face;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesA(screen, nullptr, first_truetype, reinterpret_cast<LPARAM>(&face));
    ReleaseDC(nullptr, screen);
    return face;
}

// Asks GDI itself, so that the value in the display record has something independent to be
// compared with.
int screen_logpixels_y()
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

class FontDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        mw_gdi_cache_win32_install();
        // A test may count on there being no default font until it sets one.
        wc_globals()->default_font = 0;
        wc_font_display_win32(&display);
        face = known_face();
        ASSERT_FALSE(face.empty());
    }
    void TearDown() override
    {
        // The records a test hands over may be local to it, so they are dropped before anything
        // can ask for a widget font again.
        wc_font_set_records(nullptr);
        mw_gdi_cache_destroy();
        wc_globals_reset(); // the default font and the ini file's name
    }
    WcFontDisplay display{};
    std::string face;
};

// The window system's own fonts are installed (Wine's fonts package): the caption buttons of
// every window are letters of Marlett, and without it they show as "0 1 r".
TEST(SystemFonts, TheCaptionButtonsFontIsInstalled)
{
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    LOGFONTA wanted{};
    // Marlett is a symbol font; DEFAULT_CHARSET lets it match by name whatever its character set.
    wanted.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(wanted.lfFaceName, "Marlett");
    // If the face is missing the callback may never run, and this stays false.
    bool found = false;
    EnumFontFamiliesExA(
        dc, &wanted,
        [](const LOGFONTA *font, const TEXTMETRICA *, DWORD, LPARAM data) -> int {
            *reinterpret_cast<bool *>(data) = lstrcmpiA(font->lfFaceName, "Marlett") == 0;
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    EXPECT_TRUE(found) << "Wine's fonts (fonts-wine, scripts/install-deps.sh) are missing";
}

TEST_F(FontDisplay, DisplayAnswers)
{
    EXPECT_EQ(display.logpixels_y, screen_logpixels_y());
    uint8_t sets[8] = {};
    // The answer is the number of character sets written, at most the 8 there is room for; an
    // unknown face gives 0.
    EXPECT_GT(display.face_charsets(display.context, face.c_str(), sets, 8), 0);
    EXPECT_EQ(display.face_charsets(display.context, "Nowhere Face", sets, 8), 0);
}

TEST_F(FontDisplay, FontNamesBecomeLogfonts)
{
    WcLogFont font;
    std::memset(&font, 0, sizeof font);
    ASSERT_EQ(mw_font_spec_to_logfont(&font, (face + "-10-bold").c_str(), &display), 1);
    EXPECT_EQ(font.weight, 700);
    // A negative height asks GDI for a character height rather than a cell height. The division
    // truncates before the sign is applied: at 96 dpi, 96 * 10 / 72 is 13, so the height is -13.
    EXPECT_EQ(font.height, -(display.logpixels_y * 10 / 72));
    EXPECT_STREQ(font.face_name, face.c_str());

    WcLogFont untouched;
    // Cleared with memset because the memcmp below looks at every byte of the structure, padding
    // included.
    std::memset(&untouched, 0, sizeof untouched);
    WcLogFont unknown = untouched;
    // An unknown face is refused with 0 and the structure is left as it was, so a caller keeps its
    // earlier values.
    EXPECT_EQ(mw_font_spec_to_logfont(&unknown, "Nowhere Face-10", &display), 0);
    EXPECT_EQ(std::memcmp(&unknown, &untouched, sizeof unknown), 0);
}

TEST_F(FontDisplay, DefaultFontFromTheIni)
{
    test_support::TempDir dir;
    const std::string ini = dir.file("fonts.ini");
    struct Case {
        std::string fonts;
        // Tells a font made through the GDI cache from a stock font, which the cache does not
        // count. The weight is checked only for a cached font.
        bool cached;
        int weight;
    } cases[] = {
        {"ApplicationFont=" + face + "-9-bold\r\n", true, 700},
        {"SystemFont=ANSI_FIXED_FONT\r\n", false, 0},
        {"ApplicationFont=Nowhere Face-9\r\n", false, 0}, // the stock font of the version
    };
    for (const Case &c : cases) {
        test_support::write_file(ini, "[Vantorell Fonts]\r\n" + c.fonts);
        // The ini name must be set before the default font is initialised, since that is where the
        // font is read from.
        ASSERT_EQ(wc_set_ini_name(ini.c_str()), 0);
        EXPECT_EQ(mw_default_font_init(), 0);
        HFONT font = reinterpret_cast<HFONT>(wc_globals()->default_font);
        ASSERT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT)) << c.fonts;
        EXPECT_EQ(mw_gdi_cache_count(WC_GDI_FONT), c.cached ? 1 : 0) << c.fonts;
        if (c.cached) {
            LOGFONTA made{};
            GetObjectA(font, sizeof made, &made);
            EXPECT_EQ(made.lfWeight, c.weight);
            EXPECT_STREQ(made.lfFaceName, face.c_str());
        } else {
            // Either uncached case passes with any of these three, so the test does not depend on
            // which stock font is chosen.
            EXPECT_TRUE(font == GetStockObject(ANSI_FIXED_FONT) || font == GetStockObject(DEFAULT_GUI_FONT) ||
                        font == GetStockObject(SYSTEM_FONT))
                << c.fonts;
        }
        // Empties the cache so that the next case counts from 0. The default font is set afresh
        // there before it is used.
        mw_gdi_cache_destroy();
    }
}

// The font records take plain function pointers, which cannot capture, so the fonts to answer with
// are kept at file level.
HFONT own_font;
HFONT form_font;
HFONT own(int, void *) { return own_font; }
HFONT form(int, void *) { return form_font; }

TEST_F(FontDisplay, WidgetFontOwnFormDefault)
{
    HFONT a = static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
    HFONT b = static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
    HFONT d = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(mw_get_widget_font(WC_FONT_KIND_ARRAY, nullptr), nullptr) << "no default font yet";
    wc_globals()->default_font = reinterpret_cast<uintptr_t>(d);
    const WcFontRecords slots{own, form};
    wc_font_set_records(&slots);
    // The first font that is not null wins: the widget's own, then the form's, then the default.
    // In the second case own is null, so b is expected although a default font is set.
    struct Case {
        HFONT own, form, expect;
    } cases[] = {{a, b, a}, {nullptr, b, b}, {nullptr, nullptr, d}};
    for (const Case &c : cases) {
        own_font = c.own;
        form_font = c.form;
        EXPECT_EQ(mw_get_widget_font(WC_FONT_KIND_ARRAY, nullptr), c.expect);
    }
}

TEST_F(FontDisplay, CharacterCell)
{
    // Starting from -1 makes it visible that a failing call writes nothing.
    int width = -1, height = -1, widest = -1;
    EXPECT_EQ(mw_font_metrics(WC_FONT_KIND_HANDLE, nullptr, &width, &height, &widest), -2);
    EXPECT_EQ(width, -1) << "untouched without a font";

    HFONT font = static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
    ASSERT_EQ(mw_font_metrics(WC_FONT_KIND_HANDLE, font, &width, &height, &widest), 0);
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(screen, &tm);
    // The font is deselected before the DC is released, and the measurements stay valid in tm.
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    EXPECT_GE(width, tm.tmAveCharWidth);
    EXPECT_GT(height, tm.tmHeight);
    // With the check above this brackets the line gap: a height of 16 without external leading
    // must give exactly 17, and with a leading of 3 anything from 17 to 19.
    EXPECT_LE(height, tm.tmHeight + (tm.tmExternalLeading ? tm.tmExternalLeading : 1));
    EXPECT_GE(widest, width);

    wc_globals()->default_font = reinterpret_cast<uintptr_t>(font);
    // Filled with the width first and then the height, matching the cell measured above for the
    // same font.
    int16_t sizes[2] = {};
    EXPECT_EQ(wc_default_char_size(sizes), 0);
    EXPECT_EQ(sizes[0], width);
    EXPECT_EQ(sizes[1], height);
}

} // namespace

namespace {

// Filled by a plain callback without a context argument, so it has to live at file level.
std::vector<std::string> handed;
int stop_after = 0;
// Records the entry's face name or, if it has none, its size in digits. The text is copied because
// the entries are freed by the end of the enumeration. The index counts from 0, so it is one less
// than the number handed so far; returning 1 asks for a stop.
int take(int entry, int index)
{
    const char *face = nullptr;
    int size = 0;
    sm_font_get(entry, FONT_ATTR_NAME, nullptr, &face);
    sm_font_get(entry, FONT_ATTR_SIZE, &size, nullptr);
    handed.push_back(face ? face : std::to_string(size));
    EXPECT_EQ(index + 1, static_cast<int>(handed.size()));
    return static_cast<int>(handed.size()) >= stop_after ? 1 : 0;
}

// Takes the first bitmap face and stops. If there is none, the caller's string stays empty.
int CALLBACK find_raster(const LOGFONTA *font, const TEXTMETRICA *, DWORD type, LPARAM data)
{
    if (!(type & RASTER_FONTTYPE))
        return 1;
    *reinterpret_cast<std::string *>(data) = font->lfFaceName;
    return 0;
}

class FontEnum : public FontDisplay {
protected:
    void SetUp() override
    {
        FontDisplay::SetUp();
        handed.clear();
        // High enough that the callback does not stop by itself; a test lowers it to try an early
        // stop.
        stop_after = 1000000;
        // Entries may already exist, so the tests compare with this count rather than with 0.
        before = sm_font_count();
    }
    // An entry whose font name is the given one.
    int entry_named(const std::string &name)
    {
        // The caller owns the entry and must free it, or the count no longer returns to its
        // starting value.
        const int entry = sm_font_new();
        sm_font_set(entry, FONT_ATTR_DEVICE_NAME, 0, name.c_str());
        return entry;
    }
    int before = 0;
};

TEST_F(FontEnum, FamiliesAndAnEarlyStop)
{
    // Entry 0 asks for the families; an existing entry asks for the sizes of its face.
    const int families = wc_font_enumerate(0, reinterpret_cast<void *>(take));
    EXPECT_GT(families, 0);
    EXPECT_EQ(static_cast<int>(handed.size()), families);
    EXPECT_NE(std::find(handed.begin(), handed.end(), face), handed.end());
    handed.clear();
    stop_after = 1;
    // The result is still the full number of families, even though the callback stopped after the
    // first.
    EXPECT_EQ(wc_font_enumerate(0, reinterpret_cast<void *>(take)), families);
    EXPECT_EQ(handed.size(), 1u);
    EXPECT_EQ(sm_font_count(), before) << "every entry freed";
}

TEST_F(FontEnum, SizesOfAFace)
{
    const int truetype = entry_named(face + "-10");
    EXPECT_EQ(wc_font_enumerate(truetype, reinterpret_cast<void *>(take)), 0);
    EXPECT_TRUE(handed.empty()) << "a scalable face has no sizes to offer";
    const int unknown = entry_named("Nowhere Face-10");
    // An unknown face gives -1, distinct from the 0 of a known face without sizes; neither reaches
    // the callback.
    EXPECT_EQ(wc_font_enumerate(unknown, reinterpret_cast<void *>(take)), -1);
    EXPECT_TRUE(handed.empty());

    std::string raster;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesA(screen, nullptr, find_raster, reinterpret_cast<LPARAM>(&raster));
    ReleaseDC(nullptr, screen);
    // Bitmap faces are optional on a display, so this part runs only if one was found.
    if (!raster.empty()) {
        const int bitmap = entry_named(raster);
        const int sizes = wc_font_enumerate(bitmap, reinterpret_cast<void *>(take));
        EXPECT_GT(sizes, 0) << raster;
        EXPECT_EQ(static_cast<int>(handed.size()), sizes);
        // A set drops duplicates, so equal sizes mean that no size was offered twice.
        EXPECT_EQ(std::set<std::string>(handed.begin(), handed.end()).size(), handed.size()) << "distinct";
        sm_font_free(bitmap);
    }
    // With the test's own entries freed, the final count shows that the enumeration left none of
    // its own.
    sm_font_free(truetype);
    sm_font_free(unknown);
    EXPECT_EQ(sm_font_count(), before);
}

} // namespace
