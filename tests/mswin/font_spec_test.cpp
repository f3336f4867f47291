// Font names: suffixes parsed from the right, the canonical form (decimal point "." under any
// locale), names longer than the work area, and the stock font names.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "mswin/core/paint/mw_font_spec.h"
#include "vnt/sm_memory.h"

namespace {

// The parser writes only the values it finds in the name, so -1 means "not mentioned".
struct Parsed {
    std::string face;
    bool has_face = false;
    int32_t size = -1, bold = -1, italic = -1, underline = -1;
};

Parsed parse(const char* name)
{
    Parsed p;
    // A pointer that is neither null nor usable: only if the parser itself stores null does a null
    // name count as having no face. It must be overwritten before the test below reads through it.
    char* face = reinterpret_cast<char*>(1);
    mw_font_spec_parse(name, &face, &p.size, &p.bold, &p.italic, &p.underline);
    if (face) {
        p.has_face = true;
        p.face = face;
        // The face is allocated by the parser and belongs to the caller.
        sm_ffree(face);
    }
    return p;
}

// Copies the formatted name and frees the original; "<null>" stands for a null result.
std::string format(const char* face, int32_t size, int32_t bold, int32_t italic, int32_t underline)
{
    char* text = mw_font_spec_format(face, size, bold, italic, underline);
    std::string out = text ? text : "<null>";
    sm_ffree(text);
    return out;
}

TEST(FontSpec, ParseTable)
{
    // Suffixes are taken off from the right until one is not understood, and the rest is the face.
    // In "Arial-10-12" the 12 is read first and the 10 after it replaces it, giving 100. Styles
    // must be in lower case, a blank after a number is accepted but "pt" is not, and a number too
    // large stays part of the face.
    struct Case {
        const char* name;
        const char* face;
        int32_t size, bold, italic, underline; // -1: left as it was
        const char* canonical;
    } cases[] = {
        {"Arial-10-bold-italic", "Arial", 100, 1, 1, -1, "Arial-10-bold-italic"},
        {"Arial-bold-10", "Arial", 100, 1, -1, -1, "Arial-10-bold"},
        {"Arial-10.5", "Arial", 105, -1, -1, -1, "Arial-10.5"},
        {"Arial-10-12", "Arial", 100, -1, -1, -1, "Arial-10"},
        {"Foo-Bar", "Foo-Bar", -1, -1, -1, -1, "Foo-Bar"},
        {"Arial-", "Arial", -1, -1, -1, -1, "Arial"},
        {"Arial-12pt", "Arial-12pt", -1, -1, -1, -1, "Arial-12pt"},
        {"Arial-Bold", "Arial-Bold", -1, -1, -1, -1, "Arial-Bold"},
        {"Arial-12 ", "Arial", 120, -1, -1, -1, "Arial-12"},
        {"Times New Roman-underline-8", "Times New Roman", 80, -1, -1, 1,
         "Times New Roman-8-underline"},
        {"Arial-99999999999999", "Arial-99999999999999", -1, -1, -1, -1, "Arial-99999999999999"},
        {"", "", -1, -1, -1, -1, ""},
    };
    for (const auto& c : cases) {
        Parsed p = parse(c.name);
        ASSERT_TRUE(p.has_face) << c.name;
        EXPECT_EQ(p.face, c.face) << c.name;
        EXPECT_EQ(p.size, c.size) << c.name;
        EXPECT_EQ(p.bold, c.bold) << c.name;
        EXPECT_EQ(p.italic, c.italic) << c.name;
        EXPECT_EQ(p.underline, c.underline) << c.name;
        // A size not mentioned is passed as 0, which leaves it out. The styles may stay at -1,
        // since only 1 is written.
        EXPECT_EQ(format(p.face.c_str(), p.size > 0 ? p.size : 0, p.bold, p.italic, p.underline),
                  c.canonical)
            << c.name;
    }
}

TEST(FontSpec, NullNameLeavesOutputs)
{
    Parsed p = parse(nullptr);
    EXPECT_FALSE(p.has_face);
    EXPECT_EQ(p.size, -1);
    EXPECT_EQ(p.bold, -1);
    // Every output may be null when the caller does not want it.
    mw_font_spec_parse("Arial-10", nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST(FontSpec, LongNamesAreCut)
{
    // The cut comes before the suffixes are looked for, so "-bold" behind 300 letters is lost.
    const std::string face(300, 'x');
    Parsed p = parse((face + "-bold").c_str());
    EXPECT_EQ(p.face, std::string(MW_FONT_SPEC_MAX, 'x')); // the suffix lies past the cut
    EXPECT_EQ(p.bold, -1);
    // 200 + 3 + 5 = 208 characters still fit, so both suffixes are found.
    Parsed q = parse((std::string(200, 'y') + "-12-bold").c_str());
    EXPECT_EQ(q.face, std::string(200, 'y'));
    EXPECT_EQ(q.size, 120);
    // Formatting has no such limit.
    EXPECT_EQ(format(face.c_str(), 0, 1, 0, 0), face + "-bold");
}

TEST(FontSpec, FormatRules)
{
    EXPECT_EQ(format(nullptr, 100, 1, 0, 0), "<null>");
    EXPECT_EQ(format("Arial", 0, 0, 0, 0), "Arial");
    // A negative size is left out like 0, and a bold of 2 does not count.
    EXPECT_EQ(format("Arial", -20, 2, 0, 1), "Arial-underline"); // flags must be exactly 1
    // The size is in tenths of a point, so 5 becomes 0.5.
    EXPECT_EQ(format("Arial", 5, 0, 0, 0), "Arial-0.5");
    EXPECT_EQ(format("Arial", 2147483647, 0, 0, 0), "Arial-214748364.7");
    EXPECT_EQ(format("A", 120, 1, 1, 1), "A-12-bold-italic-underline");
}

TEST(FontSpec, DecimalPointUnderACommaLocale)
{
    // Copied into a string because later setlocale() calls may overwrite the returned text.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // Takes the first comma locale installed; with none of them the checks run under the current
    // locale.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "German_Germany.1252"})
        if (std::setlocale(LC_NUMERIC, name))
            break;
    EXPECT_EQ(format("Arial", 105, 0, 0, 0), "Arial-10.5");
    Parsed p = parse("Arial-10.5");
    EXPECT_EQ(p.size, 105);
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(FontSpec, StockNames)
{
    // The numbers are the stock object indexes of Windows. Case does not matter, but the whole
    // name must match: a trailing blank is enough to miss, and then the object keeps its -1.
    struct Case {
        const char* name;
        int found;
        int32_t object;
    } cases[] = {
        {"DEFAULT_GUI_FONT", 1, 17}, {"ansi_fixed_font", 1, 11}, {"Ansi_Var_Font", 1, 12},
        {"OEM_FIXED_FONT", 1, 10},   {"system_fixed_font", 1, 16}, {"SYSTEM_FONT", 1, 13},
        {"SYSTEM_FONT ", 0, -1},     {"Arial", 0, -1},           {"", 0, -1},
    };
    for (const auto& c : cases) {
        int32_t object = -1;
        EXPECT_EQ(wc_stock_font_lookup(c.name, &object), c.found) << c.name;
        EXPECT_EQ(object, c.object) << c.name;
    }
    // Without an output the call only tells whether the name is a stock font; a null name is
    // simply not found.
    EXPECT_EQ(wc_stock_font_lookup("SYSTEM_FONT", nullptr), 1);
    EXPECT_EQ(wc_stock_font_lookup(nullptr, nullptr), 0);
}

} // namespace
