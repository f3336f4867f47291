// Colour texts: triples, system colour names and the basic colours as 16-bit components.
#include "mswin/core/paint/wc_color.h"

#include <cstring>

namespace {

// Turns colour texts into values: a text is either three numbers with slashes between them or one
// of the names in this table. A name's position is its system colour index, so lookups run both
// ways over the table and reordering it changes the indexes. The triple parser moves one pointer
// through small readers, left to right, and writes its result only once all five parts were read.
// Validation and the palette conversion both build on that parser.
const char* const sys_color_names[WC_SYS_COLOR_COUNT] = {
    "ScrollBars",          "Desktop",         "ActiveTitleBar",  "InactiveTitleBar",
    "MenuBar",             "WindowBackground", "WindowFrame",    "MenuText",
    "WindowText",          "ActiveTitleBarText", "ActiveBorder", "InactiveBorder",
    "ApplicationWorkspace", "Highlight",      "HighlightedText", "ButtonFace",
    "ButtonShadow",        "DisabledText",    "ButtonText",      "InactiveTitleBarText",
    "ButtonHilight",
};

bool color_is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// One unsigned decimal number as the C library's %u reads it (optional sign, wrapping), kept
// modulo 256; the wrap is done by hand so that a huge number stays defined.
bool read_number(const char*& p, unsigned& value)
{
    while (color_is_blank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (*p < '0' || *p > '9')
        return false;
    unsigned v = 0;
    while (*p >= '0' && *p <= '9') {
        // Reducing after each digit gives the same result as reducing the whole number, since only
        // the low eight bits count: 300 goes 3, 30, 44.
        v = (v * 10u + static_cast<unsigned>(*p - '0')) & 0xFFu;
        ++p;
    }
    // A minus sign wraps as unsigned arithmetic does, so -1 becomes 255.
    value = negative ? (0u - v) & 0xFFu : v;
    return true;
}

bool read_slash(const char*& p)
{
    while (color_is_blank(*p))
        ++p;
    if (*p != '/')
        return false;
    ++p;
    return true;
}

} // namespace

int32_t wc_color_parse_triple(const char* text, WcColorRef* color)
{
    if (!text)
        return 0;
    const char* p = text;
    unsigned r = 0, g = 0, b = 0;
    // The short circuit keeps the reads in text order. Nothing is checked after the third number,
    // so "1/2/3 x" still counts as a triple.
    if (!read_number(p, r) || !read_slash(p) || !read_number(p, g) || !read_slash(p) ||
        !read_number(p, b))
        return 0;
    if (color)
        *color = WC_RGB(r, g, b);
    return 1;
}

int32_t wc_sys_color_index(const char* name)
{
    if (!name)
        return -1;
    for (int32_t i = 0; i < WC_SYS_COLOR_COUNT; ++i)
        if (std::strcmp(name, sys_color_names[i]) == 0)
            return i;
    return -1;
}

const char* wc_sys_color_name(int32_t index)
{
    return index >= 0 && index < WC_SYS_COLOR_COUNT ? sys_color_names[index] : nullptr;
}

int32_t wc_color_name_valid(const char* text)
{
    if (!text)
        return 0;
    return wc_color_parse_triple(text, nullptr) || wc_sys_color_index(text) >= 0 ? 1 : 0;
}

void wc_palette_rgb16(const char* const* texts, WcRgb16* data, int32_t count)
{
    if (!texts || !data || count <= 0)
        return;
    if (count > 16)
        count = 16;
    for (int32_t i = 0; i < count; ++i) {
        WcColorRef c = 0;
        if (!wc_color_parse_triple(texts[i], &c))
            continue;
        // The 8-bit value lands in the high byte: 255 becomes 65280, not 65535.
        data[i].red = static_cast<uint16_t>(WC_GET_R(c) << 8);
        data[i].green = static_cast<uint16_t>(WC_GET_G(c) << 8);
        data[i].blue = static_cast<uint16_t>(WC_GET_B(c) << 8);
    }
}
