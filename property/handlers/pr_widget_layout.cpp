// Widget properties that change a widget's layout: position, length, array size, spacing and
// direction, data length, scale position and values, making an array scroll or not, and word
// wrapping. The setters never move elements themselves: they check the value against the
// screen, translate it into a field-setting code and let the field settings (sm_fset) do the
// work with the widget's screen current, then rebuild the screen's derived tables.
#include "property/handlers/pr_widget.h"

#include "property/handlers/pr_field_settings.h"

#include "screen/arrays/array_scroll.h"
#include "screen/display/display_marks.h"
#include "foundation/messages/yes_no_decimal.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/manager_slots.h"
#include "screen/objects/pi_flags.h"
#include "screen/rules/rules.h"
#include "vnt/pi_driver.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_field.h"
#include "vnt/sm_options.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The record under this key works as a flag: its presence alone switches sizing to contents on.
constexpr int kSizeToContentsKey = 102;
constexpr int kScaleKey = 14;
// These have to agree with the keys pr_wi_range_set works with, since store_bound hands them to
// it.
constexpr int kMinKey = 2, kMaxKey = 3;

// Such requests skip or widen the screen limits in the geometry checks below.
bool interactive_with_hook(const PropRequest *request)
{
    return pr_pi_running() && (request->flags & PR_REQ_INTERACTIVE);
}

int fset_on(SmWidget *widget, int code, int value) { return pr_fset(widget, code, value); }

// Null when the widget has no shift extension. The result points into the widget's extension
// chain, so flags written through it change the widget, and it should be looked up again after a
// field setting.
ShiftRecord *shift_record(SmWidget *widget)
{
    return reinterpret_cast<ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT));
}

void report_property(void *object, int code)
{
    if (pr_pi_running()) {
        PiKindObject which{SM_OBJ_WIDGET, object};
        pr_pi_request(PI_CTL_PROP_CHANGED_KIND, code, &which);
    }
}

} // namespace

// Tests request->ival against the room on the screen and answers 0 or an error. It can also change
// the request, so callers must read ival after the check.
int widget_geometry_check(PropRequest *request, SmWidget *widget)
{
    SmScreen *screen = widget->head.owner;
    int prop = request->prop;
    bool loose = interactive_with_hook(request);
    if (loose && (prop == PR_START_ROW || prop == PR_START_COLUMN || prop == PR_SPACING || prop == PR_HORIZONTAL))
        return 0;
    // Rows and columns of elements are 0-based, property values 1-based. The spacing s is the gap
    // between neighbours in a horizontal array, which stand L + s apart, but the distance from row
    // to row in a vertical one.
    int S = screen->rows, C = screen->cols;
    int r0 = widget->first->row, c0 = widget->first->col;
    int L = widget->length, n = widget->element_count;
    int s = 1;
    bool H = widget_spacing(widget, &s);
    bool array = n > 1;
    switch (prop) {
    // The last element has to fit too: three elements at spacing 2 on 24 rows may start at row 20
    // at most, giving rows 20, 22 and 24.
    case PR_START_ROW: return pr_range_check(request, 1, array && !H ? S - (n - 1) * s : S);
    // With 80 columns and three elements of length 10 and gap 2 the limit is 80 - 10 + 1 - 24 =
    // 47, and the last element covers columns 71 to 80.
    case PR_START_COLUMN: return pr_range_check(request, 1, C - L + 1 - (array && H ? (n - 1) * (L + s) : 0));
    case PR_LENGTH: {
        int high;
        if (loose) {
            high = 255;
        } else if (pr_widget_grid(widget)) {
            high = 254;
        } else {
            // The length may reach from the last element to the screen edge. A horizontal array
            // whose equal share is wider than L + s is limited to that share, because the setter
            // then packs the elements: four elements from column 0 of 80 may each be 20 long.
            high = C - widget_last_element(widget)->col;
            if (H && array && L + s < (C - c0) / n)
                high = (C - c0) / n;
        }
        if (widget->type == WT_RADIO_BUTTON || widget->type == WT_CHECK_BOX)
            high -= 4;
        return pr_range_check(request, 1, high < 1 ? 1 : high);
    }
    case PR_MAX_DATA_LENGTH: return pr_range_check(request, 1, 255);
    case PR_ARRAY_SIZE:
    case PR_ONSCREEN_ROWS: {
        // Zero is taken as one, and the setter stores the changed value.
        if (request->ival == 0)
            request->ival = 1;
        int high;
        // Without the platform driver the array has to end on the screen. From row 4 of 24 at
        // spacing 2 that is 19 / 2 + 1 = 10 elements, the last in row 22. The max calls keep the
        // divisor from being zero.
        if (!H)
            high = pr_pi_running() ? 255 - r0 : (S - 1 - r0) / std::max(s, 1) + 1;
        else
            high = pr_pi_running() ? 255 : (C - c0 - L) / std::max(s + L, 1) + 1;
        return pr_range_check(request, 1, high);
    }
    case PR_SPACING: {
        if (n < 2)
            return PR_E_PROP;
        // Three elements of length 10 from column 0 of 80 leave 50 columns for two gaps, so 25
        // each. Horizontal neighbours may touch, but vertical ones at spacing 0 would share a row,
        // hence the different lower limits.
        int high = H ? (C - c0 - L * n) / (n - 1) : (S - 1 - r0) / (n - 1);
        return pr_range_check(request, H ? 0 : 1, high < 0 ? 0 : high);
    }
    case PR_HORIZONTAL:
        // Uses a spacing of at least 1 because the setter also raises spacing 0 to 1 when an array
        // becomes vertical.
        if (!request->ival && r0 + (n - 1) * std::max(s, 1) >= S)
            return PR_E_BEYOND_SCREEN;
        if (request->ival && c0 + (n - 1) * (s + L) + L > C)
            return PR_E_BEYOND_SCREEN;
        return 0;
    default: return 0;
    }
}

// A length above the on-screen length only sets the shift length; a smaller one shortens the field
// first and then sets the shift length to match. With 20 on screen, 50 leaves the 20 alone, while
// 10 makes both 10.
int widget_set_data_length(SmWidget *widget, int length)
{
    int L = widget->length;
    bool newly_shifting;
    bool indicator;
    int answer = 0;
    if (length > L) {
        answer = fset_on(widget, FD_SHLENG, length);
        newly_shifting = true;
        indicator = false;
        ShiftRecord *shift = shift_record(widget);
        if (answer == 0 && shift && (widget->type == WT_MULTILINE_TEXT || widget->type == WT_LIST_BOX)) {
            indicator = !(shift->flags & 0x1);
            shift->flags |= 0x1;
        }
    } else {
        // The old state is captured before the field settings change the widget, since the
        // notification at the end depends on it.
        ShiftRecord *shift = shift_record(widget);
        newly_shifting = shift == nullptr;
        indicator = shift && (shift->flags & 0x1);
        if (length < L)
            answer = fset_on(widget, FD_LENG, length);
        else if (indicator)
            display_mark_widget(widget);
        if (answer == 0)
            answer = fset_on(widget, FD_SHLENG, length);
    }
    display_mark_widget(widget);
    // Sent only when the shift flag was just switched on, with 1, or was on and the data no longer
    // exceeds the field, with 0.
    if (indicator && pr_pi_running())
        pr_pi_request(PI_CTL_ARRAY_CHANGED_11, newly_shifting ? 1 : 0, widget);
    return answer ? PR_E_MALLOC : 0;
}

int pr_wg_position_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    int prop = request->prop;
    // The size of an array that scrolls in step with others cannot be changed on its own.
    if (prop == PR_ARRAY_SIZE && widget->scroll && widget->scroll->sync)
        return PR_E_PROP;
    if (int error = widget_geometry_check(request, widget))
        return error;
    int spacing = 1;
    bool horizontal = widget_spacing(widget, &spacing);
    int code = request->desc->param;
    int value = request->ival;
    pr_call_ext_hook(PR_HOOK_GEOMETRY, request);
    switch (prop) {
    case PR_START_ROW:
    case PR_START_COLUMN: value -= 1; break;
    case PR_LENGTH:
        // A length given explicitly ends sizing to contents, so the record goes before the new
        // length is set.
        if (edit_find_raw(widget->head.ext, kSizeToContentsKey))
            edit_put(widget, kSizeToContentsKey, -1, 0, nullptr, 0);
        if (pr_pi_running()) {
            pi_flag_set(widget, 14, 0, nullptr);
            report_property(widget, 14);
        }
        // Needed only when the new length exceeds the present distance between elements. Going
        // from length 10 with gap 2 to length 20 moves the columns to 0, 20, 40 and so on; length
        // 12 still fits and moves nothing.
        if (horizontal && widget->element_count > 1 && widget->length + spacing < value) {
            // The elements stand next to each other at the new length.
            int column = widget->first->col;
            for (int i = 0; i < widget->element_count; i++)
                widget->first[i].col = static_cast<unsigned char>(column + i * value);
        }
        break;
    case PR_MAX_DATA_LENGTH: return widget_set_data_length(widget, value);
    case PR_ARRAY_SIZE:
    case PR_ONSCREEN_ROWS:
        if ((widget->type == WT_LIST_BOX || widget->type == WT_MULTILINE_TEXT) && pr_pi_running()) {
            pi_flag_set(widget, 13, 0, nullptr);
            report_property(widget, 13);
        }
        break;
    // Spacing has one code for each direction, so the descriptor's code is replaced.
    case PR_SPACING: code = horizontal ? FD_HOFF : FD_VOFF; break;
    case PR_HORIZONTAL:
        // The code has to be chosen first, as the next line overwrites the requested direction
        // with the spacing to keep. Spacing 0 stays 0 for a horizontal array and becomes 1 for a
        // vertical one.
        code = value ? FD_HOFF : FD_VOFF;
        value = !value && spacing < 1 ? 1 : spacing;
        if (value && spacing < 0)
            value = 0;
        break;
    case PR_SIZE_TO_CONTENTS: {
        // If any of these three flags is on, the request is accepted but changes nothing.
        if (request->ival && pr_pi_running()) {
            int set = 0;
            for (int flag : {28, 36, 29}) {
                int on = 0;
                pi_flag_get(widget->head.ext, flag, &on);
                set |= on;
            }
            if (set)
                return 0;
        }
        int answer = request->ival ? edit_put(widget, kSizeToContentsKey, -1, 0, "1", 1)
                                   : edit_put(widget, kSizeToContentsKey, -1, 0, nullptr, 0);
        if (answer < 0)
            return PR_E_MALLOC;
        if (pr_pi_running()) {
            int width = 0, height = 0;
            pi_flag_get(widget->head.ext, 14, &width);
            pi_flag_get(widget->head.ext, 13, &height);
            // Switching on clears both size flags and always reports the change. Switching off
            // reports it only if at least one of the two flags was not set.
            if (request->ival) {
                pi_flag_set(widget, 14, 0, nullptr);
                pi_flag_set(widget, 13, 0, nullptr);
                report_property(widget, 0);
            } else if (!(width && height)) {
                report_property(widget, 0);
            }
        }
        return 0;
    }
    default: break;
    }
    int answer = fset_on(widget, code, value);
    // Every other property that gets this far can move or add elements, so the screen's derived
    // tables are built again.
    if (prop != PR_LENGTH)
        screen_refresh_tables(widget->head.owner);
    return answer ? PR_E_MALLOC : 0;
}

// A vertical scale takes several rows and any other widget here one row; the start row must leave
// room for them, so a height of 5 on 24 rows allows row 20 at most.
int scale_geometry_check(PropRequest *request, SmWidget *widget)
{
    if (interactive_with_hook(request))
        return 0;
    const SmScreen *screen = widget->head.owner;
    const int S = screen->rows, C = screen->cols;
    const int r0 = widget->first->row, c0 = widget->first->col;
    const int height = widget->type == WT_VERTICAL_SCALE ? scale_width(widget) : 1;
    switch (request->prop) {
    case PR_START_ROW: return pr_range_check(request, 1, S - height + 1);
    case PR_START_COLUMN: return pr_range_check(request, 1, C - widget->length + 1);
    // r0 is 0-based, so r0 + 1 is the start row as the property counts it: the end may equal the
    // start but not come before it.
    case PR_END_ROW: return pr_range_check(request, r0 + 1, S);
    default: return pr_range_check(request, c0 + 1, C);
    }
}

int pr_wg_scale_position_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    if (request->prop == PR_DECIMAL_PLACES)
        return pr_wg_scale_value_set(request);
    SmScreen *screen = widget->head.owner;
    if (int error = scale_geometry_check(request, widget))
        return error;
    // All four positions count from 1 in the property and from 0 in the field settings, so one
    // subtraction serves them all.
    int answer = fset_on(widget, request->desc->param, request->ival - 1);
    screen_refresh_tables(screen);
    return answer;
}

namespace {

// A scale value text cut or padded to exactly d decimals; ":" texts stay as they are.
std::string with_decimals(const std::string &text, int d)
{
    if (text.empty() || text[0] == ':')
        return text;
    std::size_t point = std::string::npos;
    for (std::size_t i = 0; i < text.size(); i++)
        if (is_decimal_point(static_cast<unsigned char>(text[i]))) {
            point = i;
            break;
        }
    std::string out = text;
    if (point == std::string::npos) {
        if (d == 0)
            return out;
        out.push_back(static_cast<char>(sm_decimal_point()));
        point = out.size() - 1;
    }
    if (d == 0)
        return out.substr(0, point);
    std::string decimals = out.substr(point + 1);
    // The resize both cuts and pads, and cutting does not round: with 3 decimals "1.5" becomes
    // "1.500", with 1 decimal "2.756" becomes "2.7". A text without a point has been given one
    // above, so "7" ends as "7.00" for 2.
    decimals.resize(static_cast<std::size_t>(d), '0');
    return out.substr(0, point + 1) + decimals;
}

// Checks a value text: optional sign, digits, optionally a decimal point and digits, with at
// least one digit. Answers its number of decimals without trailing zeros, -1 when invalid.
int value_decimals(const std::string &text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        i++;
    // last_nonzero remembers the place of the last decimal that counts: "1.2300" has four decimals
    // but answers 2. The digit count is what refuses a lone sign or point.
    int digits = 0, decimals = 0, last_nonzero = 0;
    bool point = false;
    for (; i < text.size(); i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= '0' && c <= '9') {
            digits++;
            if (point) {
                decimals++;
                if (c != '0')
                    last_nonzero = decimals;
            }
        } else if (!point && is_decimal_point(c)) {
            point = true;
        } else {
            return -1;
        }
    }
    return digits ? last_nonzero : -1;
}

std::string edit_value(SmWidget *widget, int key)
{
    const char *text = edit_text_raw(widget->head.ext, key);
    return text ? text : "";
}

// Goes through pr_wi_range_set so that a scale's bounds get the same paired records as those of
// fields. The request and descriptor live only for this call, and an empty text removes the bound.
int store_bound(SmWidget *widget, int key, const std::string &text)
{
    PropRequest request{};
    request.object = widget;
    request.kind = SM_OBJ_WIDGET;
    PropDescriptor desc{key == kMinKey ? PR_MINIMUM_VALUE : PR_MAXIMUM_VALUE, key, 0, nullptr, nullptr};
    request.desc = &desc;
    request.type = PR_TYPE_STR;
    request.sval = text.c_str();
    return pr_wi_range_set(&request);
}

} // namespace

int pr_wg_scale_value_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    int decimals = widget_decimals(widget);
    if (request->prop == PR_DECIMAL_PLACES) {
        if (request->ival < 0 || request->ival > 9)
            return PR_E_PROP_VAL;
        // The whole scale record is copied, one byte is changed and all ten bytes are put back, so
        // the other scale settings survive.
        ScaleInfo info = *widget_scale_info(widget);
        info.decimals = static_cast<unsigned char>(request->ival);
        if (edit_put(widget, kScaleKey, -1, 0, info.values, 10) < 0)
            return PR_E_MALLOC;
        decimals = request->ival;
        // Both bounds are rewritten to the new number of decimals, so that they keep matching the
        // scale: "5" becomes "5.00" for 2. Absent bounds stay absent.
        for (int key : {kMinKey, kMaxKey}) {
            std::string text = with_decimals(edit_value(widget, key), decimals);
            if (int error = store_bound(widget, key, text))
                return error;
        }
    } else {
        bool minimum = request->prop == PR_MINIMUM_VALUE;
        std::string text = request->sval ? request->sval : "";
        // Texts starting with a colon are stored as they are, without a syntax or range check. An
        // empty text is not exempt and is refused as a value.
        if (text.empty() || text[0] != ':') {
            int places = value_decimals(text);
            // Trailing zeros do not count. With 2 decimals "1.500" is accepted and cut to "1.50",
            // while "1.505" is refused.
            if (places < 0 || places > decimals)
                return PR_E_PROP_VAL;
            long value = scale_parse(text.c_str(), decimals);
            // The minimum must stay strictly below the maximum, so equal bounds are refused from
            // either side.
            if (minimum ? value >= widget_max_value(widget) : value <= widget_min_value(widget))
                return PR_E_RANGE;
            text = with_decimals(text, decimals);
        }
        if (int error = store_bound(widget, minimum ? kMinKey : kMaxKey, text))
            return error;
    }
    display_mark_widget(widget);
    // The value texts need width characters. The field settings give a scale a data buffer of
    // that length while its on-screen length stays, and the scale's readers read the on-screen
    // length: so the buffer only ever grows here, never below what the readers read.
    int width = scale_text_width(widget);
    if (width > widget_data_length(widget))
        fset_on(widget, FD_LENG, width);
    display_mark_widget(widget);
    // Storing the current value again brings its text in line with the new decimals and bounds.
    if (widget->first) {
        PrScreenGuard guard(widget);
        scale_put_value(widget->first, scale_current_value(widget->first));
    }
    pr_pi_request(PI_CTL_ELEM_CHANGED_15, 1, widget->first);
    return 0;
}

int pr_wg_scroll_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    if (request->prop != PR_SCROLLING)
        return pr_wg_scroll_change(request);
    bool bar_widget = widget->type == WT_MULTILINE_TEXT || widget->type == WT_LIST_BOX;
    int bar = 0;
    if (request->ival) {
        // Asking for the state the widget already has succeeds early, without a notification.
        if (widget->scroll)
            return 0;
        if (pr_make_scrolling(widget, widget->element_count, bar_widget ? 0x1 : 0) < 0)
            return PR_E_MALLOC;
        bar = bar_widget ? 1 : 0;
    } else {
        if (!widget->scroll)
            return 0;
        // Word wrapping depends on the scroll record, so wrapping has to be switched off before
        // scrolling can be.
        if (pr_widget_wrapped(widget))
            return PR_E_WW_SCROLLING;
        bar = 0;
        sm_scroll_store_release(widget->scroll);
    }
    if (pr_pi_running()) {
        report_property(widget, 17);
        pr_pi_request(PI_CTL_ARRAY_CHANGED_10, bar, widget);
    }
    return 0;
}

namespace {

constexpr unsigned kNotDisplayedBit = 0x8;

// The hook decides first; its -1 means it gives no verdict, and then only multiline text may wrap.
bool may_wrap(SmWidget *widget)
{
    int answer = sm_rw_ctrl(RW_OP_MAY_WRAP, 0, widget, -1);
    if (answer == -1)
        return widget->type == WT_MULTILINE_TEXT;
    return answer != 0;
}

} // namespace

int pr_wi_word_wrap_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    if (!may_wrap(widget))
        return PR_E_PROP;
    return pr_answer_flag(request, pr_widget_wrapped(widget));
}

// Switching on first removes what does not go with wrapping: right justification, a data length
// beyond the on-screen length, a number of edits and several attribute bits. Switching off clears
// only the wrap bit, so none of these come back.
int pr_wi_word_wrap_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    bool on = request->ival != 0;
    if (on) {
        if (widget->first && (widget->first->bits[2] & B2_RTJUST))
            widget_set_justification(widget, 0);
        if (widget_data_length(widget) != widget->length)
            widget_set_data_length(widget, widget->length);
        // Among these keys are both masks (12 and 43) and the range bounds (2 and 3). The null
        // value, key 52, is not in the list and stays.
        for (int key : {51, 43, 15, 57, 47, 12, 24, 20, 97, 3, 2, 45, 46})
            edit_put(widget, key, -1, 0, nullptr, 0);
    }
    PrScreenGuard guard(widget);
    for (int i = 0; i < widget->element_count; i++) {
        SmElement &element = widget->first[i];
        if (on) {
            element.bits[1] |= B1_WRAP;
            element.bits[0] &= static_cast<unsigned char>(~B0_CLASS);
            element.bits[2] &= static_cast<unsigned char>(~0x80);
            element.bits[3] &= static_cast<unsigned char>(~0x0f);
            // A wrapped text is always shown: no password masking (bit 0x8).
            manager_elem_set_attr(&element, manager_elem_effective_attr(&element) & ~kNotDisplayedBit);
        } else {
            element.bits[1] &= static_cast<unsigned char>(~B1_WRAP);
        }
    }
    int failed = 0;
    if (ScrollRecord *scroll = widget->scroll) {
        if (on)
            scroll->store.attributes[1] |= B1_WRAP;
        else
            scroll->store.attributes[1] &= static_cast<unsigned char>(~B1_WRAP);
        // The store is kept and set up again when wrapping starts, when it is synchronized, or
        // when it holds another number of occurrences than there are elements. Otherwise nothing
        // is left to scroll and it is released.
        if (on || scroll->sync || scroll->store.maximum != widget->element_count) {
            scroll->store.flags &= static_cast<unsigned char>(~0x20);
            // Runs after the wrap bit was changed above, because the store is set up from these
            // attributes.
            failed = sm_scroll_store_reinit(&scroll->store, scroll->store.attributes) < 0;
        } else {
            sm_scroll_store_release(scroll);
        }
    } else if (on) {
        // A wrapped widget needs a scroll record even if it did not scroll before; it starts with
        // as many occurrences as elements.
        failed = pr_make_scrolling(widget, widget->element_count, 0x1) < 0;
    }
    // The array is cleared in both directions, and unlike in widget_set_justification no texts
    // were read beforehand, so the contents do not survive the switch.
    sm_clear_array(widget->first->field_no);
    if (failed)
        return PR_E_MALLOC;
    pr_pi_request(PI_CTL_ARRAY_UNREGISTER, 1, widget);
    return 0;
}
