// Slider arithmetic: bar ranges in scaled integers divided by a step that keeps the span within
// the 32767 positions a bar offers.
#include "mswin/core/forms/wc_slider_math.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int32_t kSliderBarPositions = 32767;

// Decimals outside 0 to 32 are clamped, so a negative count scales by 1.
double slider_power_of_ten(int32_t decimals) { return std::pow(10.0, std::clamp(decimals, 0, 32)); }

} // namespace

// Equal bounds become 0 to 100 and reversed ones are swapped, which gives wc_slider_range_setup
// the ordered pair it insists on.
void wc_slider_normalise_bounds(float *minimum, float *maximum)
{
    if (*minimum == *maximum) {
        *minimum = 0;
        *maximum = 100;
    } else if (*maximum < *minimum) {
        std::swap(*minimum, *maximum);
    }
}

int32_t wc_slider_range_setup(float minimum, float maximum, int32_t decimals, int32_t horizontal,
                              WcSliderRange *range)
{
    if (minimum > maximum)
        return -1;
    const double scale = slider_power_of_ten(decimals);
    const double low = static_cast<double>(minimum) * scale, high = static_cast<double>(maximum) * scale;
    // The limits are tested as doubles, because converting a double that does not fit the integer
    // type is undefined. On -1 the range is left unwritten.
    if (low < -2147483648.0 || high > 2147483647.0)
        return -1;
    const int64_t lo = static_cast<int64_t>(low), hi = static_cast<int64_t>(high);
    const int64_t span = hi - lo;
    if (span < 0 || span > INT32_MAX)
        return -1;
    // The smallest step that keeps the bar within its positions. A span of 100001 gives 100000 /
    // 32767 + 1 = 4 and so 25000 positions; a span of 0 still gives step 1, so the divisions below
    // are sound.
    const int64_t step = (span - 1) / kSliderBarPositions + 1;
    const int32_t lo_bar = static_cast<int32_t>(lo / step), hi_bar = static_cast<int32_t>(hi / step);
    if (horizontal) {
        range->bar_min = lo_bar;
        range->bar_max = hi_bar;
        range->position = lo_bar;
        range->step = static_cast<int32_t>(step);
    } else {
        // A vertical bar runs over negated values, which puts the maximum at its low end. Bounds 0
        // to 100 give a bar from -100 to 0 starting at 0. The negative step undoes the negation
        // and also marks the bar as vertical for wc_slider_value_at.
        range->bar_min = -hi_bar;
        range->bar_max = -lo_bar;
        range->position = -lo_bar;
        range->step = -static_cast<int32_t>(step);
    }
    // A bar shorter than 10 positions gets frequency 0.
    range->tic_frequency = (hi_bar - lo_bar) / 10;
    return 0;
}

int32_t wc_slider_scaled(double value, int32_t decimals)
{
    const double product = value * slider_power_of_ten(decimals);
    // Rounds halves away from zero, since the cast truncates: 2.5 becomes 3 and -2.5 becomes -3.
    // The clamp has to come before the cast.
    const double rounded = product >= 0 ? product + 0.5 : product - 0.5;
    return static_cast<int32_t>(std::clamp(rounded, -2147483648.0, 2147483647.0));
}

int32_t wc_slider_value_at(const WcSliderRange *range, int32_t position, int32_t offset, float minimum,
                           float maximum, int32_t decimals)
{
    const bool vertical = range->step < 0;
    // The ends answer the exact bounds, because dividing by the step loses the remainder. With
    // bounds 0 to 100001 and step 4 the last position is 25000, which would read as 100000.
    const bool at_min = vertical ? position >= range->bar_max : position <= range->bar_min;
    const bool at_max = vertical ? position <= range->bar_min : position >= range->bar_max;
    if (at_min)
        return wc_slider_scaled(minimum, decimals);
    if (at_max)
        return wc_slider_scaled(maximum, decimals);
    // The sum and product are formed in 64 bits so that they cannot overflow before the final
    // cast.
    return static_cast<int32_t>((static_cast<int64_t>(position) + offset) * range->step);
}

int32_t wc_slider_position_of(const WcSliderRange *range, int32_t scaled, int32_t offset)
{
    // The inverse of wc_slider_value_at, up to truncation: with step 4 and offset 0, scaled 10
    // gives position 2, which reads back as 8. An unset step of 0 answers 0 instead of dividing.
    return range->step ? scaled / range->step - offset : 0;
}

void wc_slider_format(int32_t scaled, int32_t decimals, char decimal_char, char *out, size_t size)
{
    if (!out || size == 0)
        return;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(scaled));
    std::string text = digits;
    if (decimals > 0) {
        // The sign is set aside so that padding zeros go between it and the digits. With two
        // decimals, 12345 gives "123.45" and -5 gives "-.05"; no zero is put before the decimal
        // character.
        const size_t sign = text[0] == '-' ? 1 : 0;
        std::string number = text.substr(sign);
        const size_t n = static_cast<size_t>(decimals);
        if (number.size() < n)
            number = std::string(1, decimal_char) + std::string(n - number.size(), '0') + number;
        else
            number.insert(number.size() - n, 1, decimal_char);
        text = text.substr(0, sign) + number;
    }
    std::snprintf(out, size, "%s", text.c_str());
}

double wc_slider_typed_value(const char *text, char decimal_char, float minimum, float maximum, int32_t *blank)
{
    // Only the first 31 characters count.
    std::string s = text ? std::string(text).substr(0, 31) : "";
    for (char &c : s)
        if (c == decimal_char)
            c = '.';
    // Blank text yields the minimum, and the blank flag lets the caller tell it from a typed
    // minimum.
    const bool empty = s.find_first_not_of(" \t") == std::string::npos;
    if (blank)
        *blank = empty ? 1 : 0;
    if (empty)
        return minimum;
    // Text that is no number reads as 0 and is then clamped, so "abc" with bounds 10 to 20 gives
    // 10.
    const double value = std::strtod(s.c_str(), nullptr);
    if (value < minimum)
        return minimum;
    if (value > maximum)
        return maximum;
    return value;
}

// Both bounds are measured because a negative minimum can be the longer text: -100 and 5 with one
// decimal give "-100.0" and "5.0", so the width is 6 characters.
int32_t wc_slider_edit_width(float minimum, float maximum, int32_t decimals)
{
    char format[16] = "%.0f";
    if (decimals > 0)
        std::snprintf(format, sizeof format, "%%#.%df", std::min(decimals, 32));
    char a[400], b[400];
    std::snprintf(a, sizeof a, format, static_cast<double>(minimum));
    std::snprintf(b, sizeof b, format, static_cast<double>(maximum));
    return static_cast<int32_t>(std::max(std::strlen(a), std::strlen(b)));
}
