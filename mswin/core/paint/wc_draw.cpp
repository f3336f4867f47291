// Colour shades, label escaping, trimming and text hit positions of the MS-Windows layer.
#include "mswin/core/paint/wc_draw.h"

#include <algorithm>
#include <cstdint>

// Holds independent helpers that work on their arguments and keep no state. Shading converts a
// colour to hue, lightness and saturation, shifts those numbers and converts back; hue is in
// degrees, the other two run from 0 to 255. RGB (192, 64, 128), for example, becomes hue 330,
// lightness 128, saturation 128. The rest escapes menu labels, trims strings in place, finds a
// character position by measuring prefixes, and scales a picture to a printed page.
void wc_rgb_to_hls(WcColorRef color, uint16_t* hue, uint16_t* lightness, uint16_t* saturation)
{
    const int r = WC_GET_R(color);
    const int g = WC_GET_G(color);
    const int b = WC_GET_B(color);
    const int max = std::max({r, g, b});
    const int min = std::min({r, g, b});
    const int l = (max + min) / 2;
    int h = 0;
    int s = 0;
    if (max != min) {
        const int delta = max - min;
        // Neither divisor can be zero, as max and min differ here: their sum is at least 1 and at
        // most 509.
        s = l <= 127 ? 255 * delta / (max + min) : 255 * delta / (510 - max - min);
        double part;
        if (r == max)
            part = static_cast<double>(g - b) / delta;
        else if (g == max)
            part = static_cast<double>(b - r) / delta + 2.0;
        else
            part = static_cast<double>(r - g) / delta + 4.0;
        double degrees = 60.0 * part;
        if (degrees < 0.0)
            degrees += 360.0;
        h = static_cast<int>(degrees);
    }
    if (hue)
        *hue = static_cast<uint16_t>(h);
    if (lightness)
        *lightness = static_cast<uint16_t>(l);
    if (saturation)
        *saturation = static_cast<uint16_t>(s);
}

// Gives one channel's value around the colour circle: rising from m1 to m2 up to 60 degrees, held
// to 180, back at m1 by 240. hue is corrected by one turn only, so it must lie between -360 and
// 720.
int32_t wc_hue_to_value(double m1, double m2, int32_t hue)
{
    if (hue > 360)
        hue -= 360;
    else if (hue < 0)
        hue += 360;
    double value;
    if (hue < 60)
        value = m1 + (m2 - m1) * hue / 60.0;
    else if (hue < 180)
        value = m2;
    else if (hue < 240)
        value = m1 + (m2 - m1) * (240 - hue) / 60.0;
    else
        value = m1;
    return static_cast<int32_t>(value);
}

void wc_hls_to_rgb(WcColorRef* color, uint16_t hue, uint16_t lightness, uint16_t saturation)
{
    if (!color)
        return;
    const double l = lightness;
    const double s = saturation;
    if (saturation == 0) {
        *color = WC_RGB(lightness, lightness, lightness);
        return;
    }
    // m2 is the strongest channel and m1 the weakest, with the lightness midway. Hue 0, lightness
    // 100 and saturation 255 give m2 200 and m1 0, hence RGB (200, 0, 0).
    const double m2 = lightness <= 127 ? l * (s / 255.0 + 1.0) : l + s - l * s / 255.0;
    const double m1 = 2.0 * l - m2;
    const int h = hue;
    const auto r = static_cast<uint32_t>(wc_hue_to_value(m1, m2, h + 120)) & 0xFF;
    const auto g = static_cast<uint32_t>(wc_hue_to_value(m1, m2, h)) & 0xFF;
    const auto b = static_cast<uint32_t>(wc_hue_to_value(m1, m2, h - 120)) & 0xFF;
    *color = WC_RGB(r, g, b);
}

WcColorRef wc_color_shade(WcColorRef color, int32_t mode)
{
    uint16_t h = 0, l = 0, s = 0;
    wc_rgb_to_hls(color, &h, &l, &s);
    int hue = h, light = l, sat = s;
    switch (mode) {
    case WC_SHADE_DARKER:
        // Lightness 200 becomes 104, 100 becomes 36 and 50 becomes 0. From 32 down it goes to 64
        // instead, so black still gets a distinct shade.
        light = l > 192 ? l - 96 : l > 64 ? l - 64 : l > 32 ? 0 : 64;
        break;
    case WC_SHADE_LIGHTER:
        light = l < 160 ? l + 96 : l < 240 ? 255 : 192;
        break;
    case WC_SHADE_CONTRAST:
        hue = h + 180;
        if (hue > 360)
            hue -= 360;
        if (s == 0) {
            // Middle greys move by about half the range because inverting them would barely change
            // them: 120 becomes 247, where inversion would give 135.
            if (l < 96 || l > 160)
                light = 255 - l;
            else
                light = l < 128 ? l + 127 : l - 128;
        } else {
            // Every test looks at the colour as it came; the changes add up.
            if (s < 64)
                sat += 64;
            if (l < 64)
                light += 64;
            // Lightness 40 with saturation 50 ends as 136 and 146, both steps having applied.
            if (l + s < 128) {
                light += 32;
                sat += 32;
            }
            if (l >= 192)
                light -= 64;
        }
        break;
    default:
        return 0;
    }
    WcColorRef out = 0;
    wc_hls_to_rgb(&out, static_cast<uint16_t>(hue), static_cast<uint16_t>(light),
                  static_cast<uint16_t>(sat));
    return out;
}

// destination needs room for twice the source length plus one, the case of a label made only of
// ampersands. A position outside the text marks no mnemonic.
void wc_menu_escape_label(const char* source, char* destination, int32_t mnemonic_position)
{
    if (!destination)
        return;
    char* out = destination;
    if (source) {
        for (int32_t i = 0; source[i] != '\0'; ++i) {
            if (source[i] == '&' || i == mnemonic_position)
                *out++ = '&';
            *out++ = source[i];
        }
    }
    *out = '\0';
}

// With leading set, the result may point inside text, so a caller that frees the buffer must keep
// the original pointer.
char* wc_trim_spaces(char* text, int32_t leading)
{
    if (!text || text[0] == '\0')
        return text;
    char* end = text;
    while (end[1] != '\0')
        ++end;
    while (end > text && *end == ' ')
        *end-- = '\0';
    if (!leading)
        return text;
    while (*text == ' ')
        ++text;
    return text;
}

int32_t wc_text_char_at_x(WcTextWidthFn measure, void* context, int32_t x, const char* text,
                          int32_t count)
{
    if (x < 1 || count <= 0 || !measure || !text)
        return 0;
    int32_t lo = 0;
    int32_t lo_width = 0;
    int32_t hi = count;
    int32_t hi_width = measure(context, text, count);
    // Inside the loop the first lo characters are narrower than x and the first hi wider or equal.
    // This relies on widths not shrinking as the prefix grows.
    while (x > lo_width && x < hi_width && hi - lo > 1) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int32_t width = measure(context, text, mid);
        if (width < x) {
            lo = mid;
            lo_width = width;
        } else {
            hi = mid;
            hi_width = width;
        }
    }
    const int64_t to_lo = static_cast<int64_t>(x) - lo_width;
    const int64_t to_hi = static_cast<int64_t>(hi_width) - x;
    // The nearer boundary wins and a tie goes to hi. With characters 10 wide, x 24 gives 2 and x
    // 25 gives 3; an x past the end gives count.
    return to_lo < to_hi ? lo : hi;
}

WcSize wc_print_fit_size(WcSize picture, int32_t printer_dpi_x, int32_t printer_dpi_y,
                         int32_t screen_dpi_x, int32_t screen_dpi_y, int32_t page_width,
                         int32_t page_height)
{
    // 64-bit intermediates: a large picture at printer resolution overflows 32 bits.
    int64_t w = picture.cx;
    int64_t h = picture.cy;
    if (screen_dpi_x > 0)
        w = w * printer_dpi_x / screen_dpi_x;
    if (screen_dpi_y > 0)
        h = h * printer_dpi_y / screen_dpi_y;
    if (page_width > 0 && w > page_width) {
        // h is scaled while w still holds the old width: 6000 by 3000 on a page 4800 wide becomes
        // 4800 by 2400.
        h = h * page_width / w;
        w = page_width;
    }
    if (page_height > 0 && h > page_height) {
        w = w * page_height / h;
        h = page_height;
    }
    WcSize out;
    out.cx = static_cast<int32_t>(w);
    out.cy = static_cast<int32_t>(h);
    return out;
}
