// Font names: parsing the suffixes from the right, the canonical form, stock font names.
#include "mswin/core/paint/mw_font_spec.h"

#include <cstring>
#include <string>

#include "vnt/sm_memory.h"

namespace {

// Splits a font name into face, size and style flags, builds a name from those parts, and maps
// stock font names to object numbers. Parsing peels one suffix at a time off the right end of a
// private copy and stops at the first one it does not know, so what is left, dashes included, is
// the face. Formatting appends in a fixed order: size, bold, italic, underline. The stock lookup
// is separate and scans a constant table.
bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A point size: digits with an optional decimal part, then nothing but blanks. Read by hand so
// that the locale's decimal separator does not matter. Answers the size in tenths.
bool read_size(const char* text, int32_t& tenths)
{
    double value = 0.0;
    const char* p = text;
    while (*p >= '0' && *p <= '9')
        value = value * 10.0 + (*p++ - '0');
    if (*p == '.') {
        ++p;
        double scale = 0.1;
        while (*p >= '0' && *p <= '9') {
            value += (*p++ - '0') * scale;
            scale /= 10.0;
        }
    }
    while (is_blank(*p))
        ++p;
    if (*p != '\0')
        return false;
    // Adding 0.5 before the truncating cast rounds to the nearest tenth: 10.25 gives 103 and 10.5
    // gives 105. Going through float first absorbs the tiny errors the digit loop gathers.
    const double scaled = static_cast<double>(static_cast<float>(value)) * 10.0 + 0.5;
    if (!(scaled < 2147483647.0))
        return false; // no size a font can have
    tenths = static_cast<int32_t>(scaled);
    return true;
}

struct StockFont {
    const char* name;
    int32_t object;
};

const StockFont stock_fonts[] = {
    {"DEFAULT_GUI_FONT", 17}, {"ANSI_FIXED_FONT", 11},   {"ANSI_VAR_FONT", 12},
    {"OEM_FIXED_FONT", 10},   {"SYSTEM_FIXED_FONT", 16}, {"SYSTEM_FONT", 13},
};

// Folds a to z only, whatever the locale. Where one string ends first, its NUL differs from the
// other's character, so the loop stops there.
bool same_ignoring_case(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 32) : *a;
        char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 32) : *b;
        if (x != y)
            return false;
        if (x == '\0')
            return true;
    }
}

} // namespace

void mw_font_spec_parse(const char* name, char** face, int32_t* size, int32_t* bold,
                        int32_t* italic, int32_t* underline)
{
    if (!name) {
        if (face)
            *face = nullptr;
        return;
    }
    // Longer names are cut, never copied past the work area.
    std::string work(name, strnlen(name, MW_FONT_SPEC_MAX));
    for (;;) {
        // The rightmost dash is taken each time, so when a name holds two sizes the left one is
        // read last and wins: "Arial-10-12" stores 120, then 100.
        const size_t dash = work.rfind('-');
        if (dash == std::string::npos)
            break;
        const char* suffix = work.c_str() + dash + 1;
        // An empty suffix ends the parse once its dash is dropped: "Arial-bold-" gives the face
        // "Arial-bold" and leaves the bold flag unwritten.
        if (*suffix == '\0') {
            work.resize(dash);
            break;
        }
        if (*suffix >= '0' && *suffix <= '9') {
            int32_t tenths = 0;
            if (!read_size(suffix, tenths))
                break;
            if (size)
                *size = tenths;
        } else if (std::strcmp(suffix, "bold") == 0) {
            if (bold)
                *bold = 1;
        } else if (std::strcmp(suffix, "italic") == 0) {
            if (italic)
                *italic = 1;
        } else if (std::strcmp(suffix, "underline") == 0) {
            if (underline)
                *underline = 1;
        } else {
            break;
        }
        // suffix points into work, so the cut has to wait until the suffix has been evaluated.
        work.resize(dash);
    }
    if (face)
        *face = sm_strdup(work.c_str());
}

char* mw_font_spec_format(const char* face, int32_t size, int32_t bold, int32_t italic,
                          int32_t underline)
{
    if (!face)
        return nullptr;
    std::string text = face;
    if (size > 0) {
        text += '-';
        text += std::to_string(size / 10);
        // A whole size gets no decimal part: 100 becomes "-10", 105 becomes "-10.5".
        if (size % 10 != 0) {
            text += '.';
            text += static_cast<char>('0' + size % 10);
        }
    }
    if (bold == 1)
        text += "-bold";
    if (italic == 1)
        text += "-italic";
    if (underline == 1)
        text += "-underline";
    auto* out = static_cast<char*>(sm_alloc_or_msg(text.size() + 1));
    if (!out)
        return nullptr;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

int32_t wc_stock_font_lookup(const char* name, int32_t* stock_object)
{
    if (!name)
        return 0;
    for (const auto& font : stock_fonts) {
        if (same_ignoring_case(name, font.name)) {
            if (stock_object)
                *stock_object = font.object;
            return 1;
        }
    }
    return 0;
}
