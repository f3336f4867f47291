// Widget properties of position, shifting, scrolling and single occurrences: where the
// elements stand (read here; set through the field settings in pr_widget_layout.cpp), the
// shift record, the scroll record, the occurrences in use and the first one shown, and the
// properties that address one occurrence: field number, label text, active, selected and the
// per-occurrence texts such as push-button control strings.
//
// Every handler that names a field by number makes the widget's screen current for the call:
// a widget of a second open screen must never read or write a field of the current one.
#include "property/handlers/pr_widget.h"

#include "screen/arrays/array_scroll.h"
#include "screen/display/display_marks.h"
#include "property/core/manager_slots.h"
#include "screen/field/field_array.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/oprop.h"
#include "screen/rules/rules.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_field.h"
#include "vnt/sm_rules.h"

#include <climits>
#include <cstring>
#include <string>

namespace {


// The shift record sits in the widget's extension chain. Null means that the widget does not
// shift, and both shift handlers then answer PR_E_PROP.
ShiftRecord *shift_record(SmWidget *widget)
{
    return reinterpret_cast<ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT));
}

// Updates the indicators and marks every array that scrolls in the same ring, not just this
// widget. Ring members without a widget are skipped.
void mark_indicators(SmWidget *widget)
{
    manager_scroll_indicator_update(widget);
    for (ScrollRecord *member : scroll_ring_members(widget->scroll))
        if (SmWidget *array = sm_array_widget(member))
            display_mark_widget(array);
}

} // namespace

SmElement *widget_request_element(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    // Occurrence 0 means the widget as a whole, for which the first element stands. It can be null
    // when there are no elements, so callers must test the result.
    if (request->occurrence == 0)
        return widget->first;
    // Only start_row, start_column and length report on a given element, and only when read.
    const int prop = request->prop;
    if ((request->flags & PR_REQ_SETTING) || (prop != PR_START_ROW && prop != PR_START_COLUMN && prop != PR_LENGTH))
        return nullptr;
    return pr_request_element(request);
}

// Returns true for a horizontal array and puts the gap between elements in spacing. Only the first
// two elements are compared, and they are read as neighbours in one block.
bool widget_spacing(const SmWidget *widget, int *spacing)
{
    // A single element has no direction; it counts as vertical with spacing 1.
    if (widget->element_count < 2 || !widget->first) {
        *spacing = 1;
        return false;
    }
    const SmElement &first = widget->first[0];
    const SmElement &second = widget->first[1];
    // Horizontal spacing counts the blank columns between elements: columns 5 and 17 with length
    // 10 give 2. Vertical spacing is the row difference, so rows 3 and 5 give 2, and touching
    // elements give 1 where a horizontal array gives 0.
    if (first.row == second.row) {
        *spacing = second.col - first.col - widget->length;
        return true;
    }
    *spacing = second.row - first.row;
    return false;
}

int pr_wg_position_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    int prop = request->prop;
    // Inside a grid only the two lengths still belong to the widget; its position and arrangement
    // are not answered.
    if (pr_widget_grid(widget) && prop != PR_LENGTH && prop != PR_MAX_DATA_LENGTH)
        return PR_E_PROP;
    // A wrapped widget whose data length equals its length on screen has no separate maximum data
    // length to report.
    if (prop == PR_MAX_DATA_LENGTH && pr_widget_wrapped(widget) && widget_data_length(widget) == widget->length)
        return PR_E_PROP;
    SmElement *element = widget_request_element(request);
    if (!element)
        return PR_E_ITEM;
    int spacing = 1;
    bool horizontal = widget_spacing(widget, &spacing);
    switch (prop) {
    // Rows and columns are stored from 0 and reported from 1.
    case PR_START_ROW: return pr_answer_int(request, element->row + 1);
    case PR_START_COLUMN: return pr_answer_int(request, element->col + 1);
    case PR_LENGTH: {
        // Radio buttons and check boxes have a stored length 4 greater than the reported one: a
        // stored 14 is answered as 10.
        bool boxed = widget->type == WT_RADIO_BUTTON || widget->type == WT_CHECK_BOX;
        return pr_answer_int(request, widget->length - (boxed ? 4 : 0));
    }
    case PR_MAX_DATA_LENGTH: return pr_answer_int(request, widget_data_length(widget));
    case PR_ARRAY_SIZE:
    case PR_ONSCREEN_ROWS: return pr_answer_int(request, widget->element_count);
    case PR_SPACING:
        // With fewer than two elements the fallback values of widget_spacing are not reported;
        // spacing and direction are PR_E_PROP instead.
        return widget->element_count < 2 ? PR_E_PROP : pr_answer_int(request, spacing);
    case PR_HORIZONTAL:
        return widget->element_count < 2 ? PR_E_PROP : pr_answer_flag(request, horizontal);
    case PR_SIZE_TO_CONTENTS: {
        // The setting is kept as text, and only a leading '1' counts as on. An absent edit reads
        // as off.
        const char *text = edit_text_raw(widget->head.ext, 102);
        return pr_answer_flag(request, text && text[0] == '1');
    }
    default: return PR_E_PROP;
    }
}

int pr_wg_scale_position_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    // A scale is addressed only as a whole, so naming an occurrence is refused.
    if (request->occurrence != 0)
        return PR_E_ITEM;
    const SmElement *first = widget->first;
    if (!first)
        return PR_E_ITEM;
    switch (request->prop) {
    case PR_START_ROW: return pr_answer_int(request, first->row + 1);
    case PR_START_COLUMN: return pr_answer_int(request, first->col + 1);
    case PR_END_ROW: {
        // The end row is the last one occupied, counted from 1. Adding the height to a row counted
        // from 0 gives it directly: stored row 4 with height 3 covers rows 5 to 7 and answers 7.
        int height = widget->type == WT_VERTICAL_SCALE ? scale_width(widget) : 1;
        return pr_answer_int(request, first->row + height);
    }
    // The same reckoning as for the end row: stored column 9 with length 20 answers 29.
    case PR_END_COLUMN: return pr_answer_int(request, first->col + widget->length);
    case PR_DECIMAL_PLACES: return pr_answer_int(request, widget_decimals(widget));
    default: return PR_E_PROP;
    }
}

int pr_wg_shift_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    ShiftRecord *shift = shift_record(widget);
    if (!shift)
        return PR_E_PROP;
    switch (request->prop) {
    case PR_SHIFT_INCREMENT: return pr_answer_int(request, shift->increment);
    case PR_HOR_SCROLL_BAR:
        // Within a grid the widget's own horizontal scroll bar is not a property, though the
        // increment and offset still are.
        if (pr_widget_grid(widget))
            return PR_E_PROP;
        return pr_answer_flag(request, shift->flags & 0x1);
    // Every property other than the two above is answered as the shift offset; the setter treats
    // its default case the same way.
    default: return pr_answer_int(request, shift->offset);
    }
}

int pr_wg_shift_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    ShiftRecord *shift = shift_record(widget);
    if (!shift)
        return PR_E_PROP;
    int value = request->ival;
    switch (request->prop) {
    case PR_SHIFT_INCREMENT:
        // A single shift may not exceed the visible length, and an increment of 0 is refused.
        if (int error = pr_range_check(request, 1, widget->length))
            return error;
        shift->increment = static_cast<unsigned char>(value);
        break;
    case PR_HOR_SCROLL_BAR:
        shift->flags = static_cast<unsigned char>(value ? shift->flags | 0x1 : shift->flags & ~0x1);
        pr_pi_request(PI_CTL_ARRAY_CHANGED_11, value ? 1 : 0, widget);
        break;
    default: {
        // The greatest offset brings the end of the data into view: data length 40 in a field of
        // 15 allows 0 to 25. When the data is no longer than the field, only 0 is accepted.
        int high = widget_data_length(widget) - widget->length;
        if (int error = pr_range_check(request, 0, high < 0 ? 0 : high))
            return error;
        shift->offset = static_cast<unsigned char>(value);
        // The announcement is a local variable passed by address and is valid only for the
        // duration of this request.
        ElementAnnouncement data{widget->first, value, 0};
        pr_pi_request(PI_CTL_VALUE_WORD_CHANGED, 0, &data);
        break;
    }
    }
    // The increment is also the indicator switch: the cells beside the field are laid out anew.
    manager_scroll_indicator_update(widget);
    // All three properties end here, so the widget is redrawn after each successful change; range
    // errors have returned before anything was stored.
    display_mark_widget(widget);
    return 0;
}

int pr_wg_scroll_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    int prop = request->prop;
    if (pr_widget_grid(widget) && prop != PR_ALT_SCROLL_FUNC)
        return PR_E_PROP;
    ScrollRecord *scroll = widget->scroll;
    // Answered before the null test below, because the lack of a scroll record is itself the
    // answer.
    if (prop == PR_SCROLLING)
        return pr_answer_flag(request, scroll != nullptr);
    // Without scrolling the maximum is simply the number of elements on screen. It can be read but
    // not set this way, and the other scrolling properties do not exist.
    if (!scroll) {
        if (prop != PR_MAX_OCCURRENCES)
            return PR_E_PROP;
        if (request->flags & PR_REQ_SETTING)
            return PR_E_NO_SET;
        return pr_answer_int(request, widget->element_count);
    }
    bool wrapped = pr_widget_wrapped(widget);
    switch (prop) {
    case PR_MAX_OCCURRENCES: return pr_answer_int(request, scroll->store.maximum);
    case PR_SCROLL_INCREMENT: return pr_answer_int(request, scroll->increment);
    case PR_VERT_SCROLL_BAR: return pr_answer_flag(request, scroll->store.flags & 0x1);
    case PR_CIRCULAR:
        // A wrapped widget's circular flag can be read, but not for setting or interactive use.
        if (wrapped && (request->flags & (PR_REQ_SETTING | PR_REQ_INTERACTIVE)))
            return PR_E_NO_SET;
        return pr_answer_flag(request, scroll->store.flags & 0x20);
    case PR_ALT_SCROLL_FUNC:
        if (wrapped)
            return PR_E_PROP;
        return pr_widget_edit_text_get(request);
    default: return PR_E_PROP;
    }
}

// The parts of the scrolling setter that need no new scroll record.
int pr_wg_scroll_change(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    ScrollRecord *scroll = widget->scroll;
    int prop = request->prop;
    int value = request->ival;
    if (!scroll)
        return PR_E_PROP;
    bool synchronised = scroll->sync != nullptr;
    // A synchronised array may not change its maximum, increment or circular flag by itself. The
    // scroll bar and the alternative scroll function remain its own.
    if (synchronised && (prop == PR_MAX_OCCURRENCES || prop == PR_SCROLL_INCREMENT || prop == PR_CIRCULAR))
        return PR_E_PROP;
    switch (prop) {
    case PR_MAX_OCCURRENCES: {
        int maximum = value;
        // A positive maximum must be at least the number of elements on screen; 0 or less means no
        // limit and is passed on as INT_MAX.
        if (value > 0) {
            request->ival = value;
            if (int error = pr_range_check(request, widget->element_count, -1))
                return error;
        } else {
            maximum = INT_MAX;
        }
        // The call below names the field by number, so the guard must exist before it and last
        // until it has returned.
        PrScreenGuard guard(widget);
        return manager_sc_max(widget->first->field_no, maximum) ? 0 : PR_E_MALLOC;
    }
    case PR_SCROLL_INCREMENT:
        // One scrolling step may cover at most the elements on screen, so an array of 5 accepts 1
        // to 5.
        if (int error = pr_range_check(request, 1, widget->element_count))
            return error;
        scroll->increment = static_cast<unsigned char>(value);
        return 0;
    case PR_VERT_SCROLL_BAR:
    case PR_CIRCULAR: {
        // Both properties are bits in the store's flags: 0x20 for circular and 0x1 for the bar.
        // Only the bar is announced to the display driver, but either change redraws the
        // indicators of the whole ring.
        unsigned char flag = prop == PR_CIRCULAR ? 0x20 : 0x1;
        scroll->store.flags = static_cast<unsigned char>(value ? scroll->store.flags | flag : scroll->store.flags & ~flag);
        if (prop == PR_VERT_SCROLL_BAR)
            pr_pi_request(PI_CTL_ARRAY_CHANGED_10, value ? 1 : 0, widget);
        mark_indicators(widget);
        return 0;
    }
    case PR_ALT_SCROLL_FUNC: {
        // The text is stored first; if that is refused, the store is not reinitialised.
        // Reinitialising passes the attributes the store already has.
        if (int error = pr_edit_text_set(request))
            return error;
        return sm_scroll_store_reinit(&scroll->store, scroll->store.attributes) < 0 ? PR_E_MALLOC : 0;
    }
    default: return PR_E_PROP;
    }
}

int pr_wg_num_occurrences_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    PrScreenGuard guard(widget);
    // A negative count is an error and not a number of occurrences, so it is turned into
    // PR_E_MALLOC before answering.
    int count = widget_num_occurs(widget);
    return count < 0 ? PR_E_MALLOC : pr_answer_int(request, count);
}

int pr_wg_first_occurrence_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    // A widget that does not scroll shows its occurrences from the first, hence 1.
    return pr_answer_int(request, widget->scroll ? widget->scroll->store.first_displayed : 1);
}

int pr_wg_first_occurrence_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    if (!widget->scroll)
        return PR_E_PROP;
    // The last allowed start still fills the screen: maximum 20 with 5 elements gives 16. With an
    // unlimited maximum of INT_MAX the subtraction must come before the + 1, or the sum would
    // overflow.
    int high = widget->scroll->store.maximum - widget->element_count + 1;
    if (int error = pr_range_check(request, 1, high < 1 ? 1 : high))
        return error;
    PrScreenGuard guard(widget);
    return manager_array_scroll(widget->first->field_no, request->ival, -1) < 0 ? PR_E_MALLOC : 0;
}

int pr_wg_fldnum_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    // Occurrence 0 is taken as the first one here and in the label handlers.
    int n = request->occurrence ? request->occurrence : 1;
    int element = n;
    // An element id already names a place on screen. Otherwise the number is an occurrence and
    // must be translated through the present scroll position; one that is scrolled out of view has
    // no field number and ends as PR_E_ITEM.
    if (!pr_element_id(request)) {
        // A wrapped widget is one text across its elements, so it has no occurrence beyond the
        // first.
        if (n > 1 && pr_widget_wrapped(widget))
            return PR_E_ITEM;
        element = sm_occ_to_elem(n, widget->first);
    }
    if (element < 1 || element > widget->element_count)
        return PR_E_ITEM;
    return pr_answer_int(request, widget->first[element - 1].field_no);
}

int pr_wg_label_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    int n = request->occurrence ? request->occurrence : 1;
    PrScreenGuard guard(widget);
    char *text;
    // An element is read through its own field number, an occurrence through the first field plus
    // its number, which also reaches occurrences that are not on screen.
    if (pr_element_id(request)) {
        if (n < 0 || n > widget->element_count)
            return PR_E_ITEM;
        text = sm_fptr(widget->first[n - 1].field_no);
    } else {
        text = sm_o_fptr(widget->first->field_no, n);
    }
    if (!text)
        return PR_E_ITEM;
    // Trailing blanks are cut from a copy, so the text behind the pointer stays as it was. "AB  "
    // is answered as "AB", and a field of blanks as an empty string.
    std::string trimmed = text;
    while (!trimmed.empty() && trimmed.back() == ' ')
        trimmed.pop_back();
    return pr_answer_str(request, trimmed.c_str());
}

int pr_wg_label_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    int n = request->occurrence ? request->occurrence : 1;
    // A missing string clears the text instead of being refused.
    const char *text = request->sval ? request->sval : "";
    PrScreenGuard guard(widget);
    if (pr_element_id(request)) {
        if (n < 1 || n > widget->element_count)
            return PR_E_ITEM;
        sm_putfield(widget->first[n - 1].field_no, text);
    } else {
        sm_o_putfield(widget->first->field_no, n, text);
    }
    return 0;
}

int pr_wg_active_get(PropRequest *request)
{
    int answer = pr_widget_bit_get(request);
    // The underlying bit means protected, the opposite of active, so a successful answer is
    // inverted in place. On error the request is left untouched.
    if (answer >= 0)
        request->ival = !request->ival;
    return answer;
}

int pr_wg_active_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    // Making a widget active clears the protection bit, and making it inactive sets it.
    int operation = request->ival ? BIT_CLR : BIT_SET;
    int n = request->occurrence;
    PrScreenGuard guard(widget);
    int answer;
    // Occurrence 0 changes the whole array, an element id one place on screen, and any other
    // number one occurrence. In each case the flag change is announced before the bit is altered
    // and the display is marked afterwards.
    if (n == 0) {
        for (int i = 0; i < widget->element_count; i++) {
            SmElement *element = widget->first + i;
            pr_pi_request(PI_CTL_ELEM_FLAGS_CHANGED, 0, element);
        }
        answer = sm_t_bitop(widget->first->field_no, operation, SM_NBIT_TPROTECT);
        display_mark_widget(widget);
    } else if (pr_element_id(request)) {
        if (n < 1 || n > widget->element_count)
            return PR_E_ITEM;
        SmElement *element = widget->first + (n - 1);
        pr_pi_request(PI_CTL_ELEM_FLAGS_CHANGED, 0, element);
        answer = sm_bitop(element->field_no, operation, SM_NBIT_TPROTECT);
        display_mark_element(element);
    } else {
        // The occurrence may be scrolled out of view. Its bit is still changed, but there is no
        // element to announce or to mark, so both steps are skipped.
        int shown = sm_occ_to_elem(n, widget->first);
        SmElement *element = shown >= 1 && shown <= widget->element_count ? widget->first + (shown - 1) : nullptr;
        if (element)
            pr_pi_request(PI_CTL_ELEM_FLAGS_CHANGED, 0, element);
        answer = sm_o_bitop(widget->first->field_no, n, operation, SM_NBIT_TPROTECT);
        if (element)
            display_mark_element(element);
    }
    return answer < 0 ? PR_E_ITEM : 0;
}

int pr_wg_selected_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    int occurrence = pr_request_occurrence(request);
    if (occurrence < 0)
        return PR_E_ITEM;
    PrScreenGuard guard(widget);
    // Negative means that the selection does not apply to this field; otherwise zero is unselected
    // and anything else selected.
    int answer = field_occ_selected(widget->first->field_no, occurrence);
    if (answer < 0)
        return PR_E_PROP;
    return pr_answer_flag(request, answer != 0);
}

int pr_wg_selected_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    int occurrence = pr_request_occurrence(request);
    if (occurrence < 0)
        return PR_E_ITEM;
    PrScreenGuard guard(widget);
    int field = widget->first->field_no;
    // Selecting goes through the group's own toggle and not a plain bit change, so that the group
    // handling takes part. A refusal there is reported as a bad value.
    if (request->ival)
        return group_toggle_field(field, occurrence) < 0 ? PR_E_PROP_VAL : 0;
    // A radio button cannot be turned off by itself, since that could leave its group with no
    // choice. Other widgets simply have the selected bit cleared below.
    if (widget->type == WT_RADIO_BUTTON || element_in_radio_group(widget->first))
        return PR_E_PROP_VAL;
    return sm_o_bitop(field, occurrence, BIT_CLR, SM_NBIT_SELECTED) < 0 ? PR_E_ERROR : 0;
}

namespace {

// The widget's list of one per-occurrence property, made when absent.
OpropList *occurrence_list(SmWidget *widget, int key)
{
    // The list is made even when only a read asked for it, so null here means that it could not be
    // created.
    OpropList *list = oprop_find(widget, key);
    return list ? list : oprop_new(widget, key);
}

} // namespace

int pr_wg_occ_text_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    OpropList *list = occurrence_list(widget, request->prop);
    if (!list)
        return PR_E_ERROR;
    // The number is set in the request itself, because pr_request_occurrence reads it from there.
    if (request->occurrence == 0)
        request->occurrence = 1;
    int occurrence = pr_request_occurrence(request);
    PrScreenGuard guard(widget);
    if (occurrence < 1 || occurrence > sm_max_occur(widget->first->field_no))
        return PR_E_ITEM;
    // The list may be shorter than the array. With 2 entries and a maximum of 10, occurrence 7
    // answers an empty string, while 11 has already been refused as PR_E_ITEM.
    if (occurrence > list->count)
        return pr_answer_str(request, "");
    char buffer[OPROP_ITEM_WIDTH + 8];
    if (oprop_get_text(list, occurrence, buffer) < 0)
        return PR_E_ERROR;
    return pr_answer_str(request, buffer);
}

int pr_wg_occ_text_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    OpropList *list = occurrence_list(widget, request->prop);
    if (!list)
        return PR_E_ERROR;
    int occurrence = pr_request_occurrence(request);
    // Unlike the getter, a number below 1 is not refused here but taken as the first occurrence.
    if (occurrence < 1)
        occurrence = 1;
    PrScreenGuard guard(widget);
    // A missing string is stored as an empty one. The guard above covers this call and is released
    // on return.
    return oprop_set_text(list, occurrence, request->sval ? request->sval : "") < 0 ? PR_E_ERROR : 0;
}
