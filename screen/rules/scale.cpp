// Scale widgets (horizontal and vertical scales): a fixed-point value between a minimum and a
// maximum, held as text in the element, and the marker position that shows it.
//
// The scale record is the widget's edit 14. Its compact form is 12 bytes {length 12, key 14,
// two big-endian words carried unchanged, decimal places 0-9, width of a vertical scale}; a
// record read from a file may be longer and hold the decimal places as text from byte 12, and
// is compacted the first time it is consulted while running.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/messages/yes_no_decimal.h"
#include "screen/field/field_ref.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "screen/objects/property_slots.h"
#include "vnt/pi_driver.h"
#include "vnt/pi_hooks.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_memory.h"
#include "vnt/pi_changes.h"
#include "vnt/sm_options.h"

namespace {

constexpr int kScaleKey = 14;
constexpr long kSaturated = 999999999L;

long power_of_ten(int decimals)
{
    long value = 1;
    for (int i = 0; i < decimals; i++)
        value *= 10;
    return value;
}

int clamp_decimals(int decimals) { return decimals < 0 ? 0 : (decimals > 9 ? 9 : decimals); }

bool is_vertical(const SmWidget *widget) { return widget->type == WT_VERTICAL_SCALE; }

long clamp(long value, long low, long high)
{
    if (value < low)
        return low;
    return value > high ? high : value;
}

int cells(SmWidget *widget) { return is_vertical(widget) ? scale_width(widget) : widget->length; }

} // namespace

const ScaleInfo *widget_scale_info(SmWidget *widget)
{
    static ScaleInfo fallback;
    const unsigned char *record = widget ? edit_find_raw(widget->head.ext, kScaleKey) : nullptr;
    if (!record || record[0] < 12) {
        std::memset(&fallback, 0, sizeof fallback);
        fallback.length = 12;
        fallback.key = kScaleKey;
        if (record) // a short record: what it holds, the rest zero
            std::memcpy(&fallback, record, record[0]);
        fallback.length = 12;
        if (widget && is_vertical(widget) && fallback.width == 0)
            fallback.width = 1;
        return &fallback;
    }
    if (record[0] > 12) {
        std::string text(reinterpret_cast<const char *>(record + 12), static_cast<size_t>(record[0] - 12));
        int decimals = clamp_decimals(std::atoi(text.c_str()));
        unsigned char compact[10];
        std::memcpy(compact, record + 2, 10);
        compact[8] = static_cast<unsigned char>(decimals);
        SmScreen *screen = widget->head.owner;
        bool running = (!screen || !(screen->flags & SCR_EDITING)) && !(sm_inquire(I_INXFORM) & 0x8);
        if (!running) {
            std::memcpy(&fallback, record, 12);
            fallback.length = 12;
            fallback.decimals = static_cast<unsigned char>(decimals);
            return &fallback;
        }
        if (edit_set(widget, kScaleKey, compact, 10) != 0) {
            std::memcpy(&fallback, record, 12);
            fallback.decimals = static_cast<unsigned char>(decimals);
            return &fallback;
        }
        // The compact record is in place, so the width below reads it without coming back here.
        prop_fset_widget(widget, FD_LENG, scale_text_width(widget));
        record = edit_find_raw(widget->head.ext, kScaleKey);
    }
    return reinterpret_cast<const ScaleInfo *>(record);
}

int widget_decimals(SmWidget *widget) { return clamp_decimals(widget_scale_info(widget)->decimals); }

long widget_min_value(SmWidget *widget)
{
    const char *text = widget ? edit_text_raw(widget->head.ext, RANGEL) : nullptr;
    return text ? scale_parse(text, widget_decimals(widget)) : 0;
}

long widget_max_value(SmWidget *widget)
{
    const char *text = widget ? edit_text_raw(widget->head.ext, RANGEH) : nullptr;
    int decimals = widget_decimals(widget);
    return text ? scale_parse(text, decimals) : 100 * power_of_ten(decimals);
}

int scale_width(SmWidget *widget)
{
    if (!widget || !is_vertical(widget))
        return 1;
    int width = widget_scale_info(widget)->width;
    return width > 0 ? width : 1;
}

long scale_parse(const char *text, int decimals)
{
    decimals = clamp_decimals(decimals);
    if (!text)
        return 0;
    while (*text == ' ' || *text == '\t')
        text++;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    while (*text == '0')
        text++;
    long value = 0;
    int integer_digits = 0;
    while (*text >= '0' && *text <= '9') {
        if (++integer_digits > 9 - decimals)
            return negative ? -kSaturated : kSaturated;
        value = value * 10 + (*text++ - '0');
    }
    if (*text == sm_decimal_point())
        text++;
    for (int i = 0; i < decimals; i++) {
        int digit = (*text >= '0' && *text <= '9') ? *text++ - '0' : 0;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

char *scale_format(char *buffer, int decimals, long value)
{
    decimals = clamp_decimals(decimals);
    char digits[32];
    // The magnitude in unsigned arithmetic: the most negative value has no positive twin.
    unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    std::snprintf(digits, sizeof digits, "%lu", magnitude);
    std::string text = digits;
    if (decimals > 0) {
        if (static_cast<int>(text.size()) <= decimals)
            text.insert(0, static_cast<size_t>(decimals) + 1 - text.size(), '0');
        text.insert(text.size() - static_cast<size_t>(decimals), 1, static_cast<char>(sm_decimal_point()));
    }
    if (value < 0)
        text.insert(0, 1, '-');
    std::strcpy(buffer, text.c_str());
    return buffer;
}

long scale_current_value(SmElement *element)
{
    SmWidget *widget = element->widget;
    long low = widget_min_value(widget), high = widget_max_value(widget);
    std::string text(element->data, static_cast<size_t>(std::min<int>(widget->length, widget_data_length(widget))));
    if (text.find_first_not_of(' ') == std::string::npos)
        return low;
    return clamp(scale_parse(text.c_str(), widget_decimals(widget)), low, high);
}

int scale_put_value(SmElement *element, long value)
{
    SmWidget *widget = element->widget;
    if (PiControlHook hook = pi_get_control_hook()) {
        PiElementChange data{element, -1, 0};
        hook(PI_CTL_FIELD_CHANGED, 0, &data);
    }
    value = clamp(value, widget_min_value(widget), widget_max_value(widget));
    char text[40];
    scale_format(text, widget_decimals(widget), value);
    // Cut to the on-screen length, and never past the buffer: a compacted scale's data length
    // is its text width, which may be less than its cells.
    int buffer_length = widget_data_length(widget);
    int length = std::min<int>(widget->length, buffer_length);
    int n = static_cast<int>(std::strlen(text));
    std::memset(element->data, ' ', static_cast<size_t>(buffer_length));
    std::memcpy(element->data, text, static_cast<size_t>(n < length ? n : length));
    element->bits[3] = static_cast<unsigned char>((element->bits[3] & ~0x40) | 0x10);
    if (SmScreen *screen = widget->head.owner)
        screen->flags |= SCR_WIDGETS_MARKED;
    element->bits[0] = static_cast<unsigned char>((element->bits[0] & ~B0_VALIDED) | B0_MDT);
    return 0;
}

int scale_value_pos(SmElement *element)
{
    SmWidget *widget = element->widget;
    long v = scale_current_value(element);
    long lo = widget_min_value(widget), hi = widget_max_value(widget);
    int w = cells(widget);
    // A value between the ends on a scale too short to show it proportionally sits at a
    // fixed cell, counted the same way for both orientations.
    if (v > lo && v < hi && w <= 2)
        return 0;
    if (v > lo && v < hi && (w <= 4 || hi - lo - 1 <= 0))
        return 1;
    long p;
    if (v == lo)
        p = 1;
    else if (v == hi)
        p = w - 2;
    else {
        p = static_cast<long>(static_cast<double>(v - (lo + 1)) * (w - 4) / static_cast<double>(hi - lo - 1)) + 2;
        if (p > w - 3)
            p = w - 3;
    }
    p = clamp(p, 0, w - 1 > 0 ? w - 1 : 0);
    return static_cast<int>(is_vertical(widget) ? w - p - 1 : p);
}

long scale_step(SmWidget *widget)
{
    long lo = widget_min_value(widget), hi = widget_max_value(widget);
    int n = cells(widget);
    if (n <= 4)
        return hi - lo;
    long step = (hi - lo - 1) / (n - 4);
    return step < 1 ? 1 : step;
}

int scale_text_width(SmWidget *widget)
{
    char low[32], high[32];
    std::snprintf(low, sizeof low, "%ld", widget_min_value(widget));
    std::snprintf(high, sizeof high, "%ld", widget_max_value(widget));
    int c = static_cast<int>(std::max(std::strlen(low), std::strlen(high)));
    int d = widget_decimals(widget);
    if (d == 0)
        return c;
    return d < c ? c + 1 : d + 2;
}
