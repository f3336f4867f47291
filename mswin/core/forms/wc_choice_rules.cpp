// Option menus, combo boxes and list boxes: the rules the Win32 widgets apply.
#include "mswin/core/forms/wc_choice_rules.h"

#include <algorithm>
#include <cstring>

int32_t wc_dropdown_height(int32_t rows, int32_t line_height, int32_t border_y, int32_t allowance,
                           int32_t screen_height)
{
    // Five rows of 16 pixels, a border of 1 and an allowance of 4 make 80 + 2 + 16 + 4 = 102; on a
    // screen 600 high the cap is 284.
    const int32_t height = rows * line_height + 2 * border_y + line_height + allowance;
    return std::min(height, screen_height / 2 - line_height);
}

int32_t wc_edit_replacement(const char *old_text, const char *new_text, size_t *start, size_t *old_count,
                            size_t *new_count)
{
    // Null texts count as empty, so the offsets handed back are valid for them too.
    const char *a = old_text ? old_text : "", *b = new_text ? new_text : "";
    const size_t a_len = std::strlen(a);
    size_t b_len = std::strlen(b);
    size_t prefix = 0;
    while (prefix < a_len && prefix < b_len && a[prefix] == b[prefix])
        prefix++;
    size_t a_rest = a_len - prefix, b_rest = b_len - prefix;
    // Blanks go only while the new remainder is the longer one, so blanks that overwrite old
    // characters stay. "AB" to "ABC  " becomes an insertion of "C" at 2.
    while (b_rest > a_rest && b[prefix + b_rest - 1] == ' ')
        b_rest--;
    // "abcd" to "abXd" replaces one character at 2, while "ac" to "abc" has unequal remainders and
    // replaces "c" with "bc".
    if (a_rest == b_rest)
        while (a_rest > 0 && a[prefix + a_rest - 1] == b[prefix + b_rest - 1]) {
            a_rest--;
            b_rest--;
        }
    *start = prefix;
    *old_count = a_rest;
    *new_count = b_rest;
    return a_rest || b_rest ? 1 : 0;
}

uint32_t wc_list_selection_style(int32_t group)
{
    switch (group) {
    case WC_LIST_GROUP_MULTIPLE: return WC_LBS_EXTENDEDSEL;
    case WC_LIST_GROUP_NONE: return WC_LBS_MULTIPLESEL;
    default: return 0;
    }
}

int32_t wc_redraw_suspend(WcRedrawNest *nest, int32_t skip)
{
    // The depth before the increment is this suspension's bit number; wc_redraw_resume gets the
    // same number by decrementing first.
    const int32_t depth = nest->depth++;
    // Beyond what the mask remembers, suspensions are never skipped.
    if (skip && depth < 64) {
        nest->skipped |= uint64_t{1} << depth;
        return WC_REDRAW_NOTHING;
    }
    // Clears the bit so that the matching resume cannot take this suspension for a skipped one.
    if (depth < 64)
        nest->skipped &= ~(uint64_t{1} << depth);
    // Skipped suspensions never reach count, so the first real one freezes even when nested inside
    // skipped ones.
    return nest->count++ == 0 ? WC_REDRAW_FREEZE : WC_REDRAW_NOTHING;
}

int32_t wc_redraw_resume(WcRedrawNest *nest)
{
    if (nest->depth <= 0)
        return WC_REDRAW_UNPAIRED;
    const int32_t depth = --nest->depth;
    // A skipped level is undone without touching count, which keeps the thaw for the resume that
    // brings the real suspensions to zero.
    if (depth < 64 && (nest->skipped >> depth) & 1) {
        nest->skipped &= ~(uint64_t{1} << depth);
        return WC_REDRAW_NOTHING;
    }
    if (nest->count <= 0)
        return WC_REDRAW_UNPAIRED;
    return --nest->count == 0 ? WC_REDRAW_THAW : WC_REDRAW_NOTHING;
}
