// The widget part of the built-in set (kind 2): eight class rows whose descriptors carry a
// widget-type mask (bit n admits widget type n), and the handlers of this subsystem's widget
// properties that are not the widget property tables' own: colours and attributes, the
// drop-down properties of option menus and combo boxes, C types, id, widget type and card.
// The rows are laid out so that the widget property tables add their descriptors in place.
#include "property/handlers/pr_handlers.h"
#include "property/handlers/pr_widget.h"

#include "property/core/pr_shared.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_field.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"
#include "vnt/sm_rules.h"
#include "screen/objects/option_list.h"
#include "screen/objects/manager_slots.h"
#include "property/core/manager_slots.h"

#include <cstring>
#include <string>

namespace {

// The edit record that describes where the item list comes from; store_source lays it out.
constexpr int kListSourceKey = 87;
constexpr int kItemKey = 26;
// A longer screen name is cut by store_source without an error, whereas a constant item over its
// own limit of 254 is refused.
constexpr int kScreenNameLimit = 251;
constexpr int kItemTextLimit = 254;
constexpr unsigned kOptionTypes = (1u << WT_OPTION_MENU) | (1u << WT_COMBO_BOX);
// Also admits the plain field type. Only the item data and source rows use this mask; size, init,
// screen and index stay with option menus and combo boxes.
constexpr unsigned kOptionOrField = kOptionTypes | (1u << WT_FIELD);

// The cast is unchecked. It relies on the handlers being registered for SM_OBJ_WIDGET rows only.
SmWidget *widget_of(PropRequest *request) { return static_cast<SmWidget *>(request->object); }

int answer_int(PropRequest *request, int value)
{
    request->type = PR_TYPE_INT;
    request->ival = value;
    return 0;
}

using ListSource = OptListSource;
// Returns a copy: changes to it take effect only when store_source writes it back.
ListSource list_source(SmWidget *widget) { return sm_optmnu_list_source(widget); }

// The option menu's item list goes stale with every change of its source.
void list_stale(SmWidget *widget) { manager_optmnu_list_invalidate(widget, 0); }

// Writes the whole source record and marks the built list stale. On failure it returns before the
// list is marked.
int store_source(SmWidget *widget, const ListSource &source)
{
    unsigned char data[EDIT_RECORD_MAX];
    std::size_t name = source.screen.size() > kScreenNameLimit ? kScreenNameLimit
                                                                 : source.screen.size();
    // Layout: mode byte, line count byte, screen name, closing zero. Mode 1 with 10 lines and
    // screen "cust" takes 4 + 3 = 7 bytes. The line count has a single byte, which is why
    // set_drop_down_setting admits only 0 to 255.
    data[0] = static_cast<unsigned char>(source.mode);
    data[1] = static_cast<unsigned char>(source.lines);
    std::memcpy(data + 2, source.screen.data(), name);
    data[2 + name] = 0;
    if (edit_put(widget, kListSourceKey, -1, 0, data, static_cast<int>(name + 3)) < 0)
        return PR_E_MALLOC;
    list_stale(widget);
    return 0;
}

// The text of a constant item (edit record 26 in item order); null when there is none.
const char *constant_item(SmWidget *widget, int item)
{
    int length = 0;
    const unsigned char *data = edit_find_nth(widget->head.ext, kItemKey, -1, item, &length);
    if (!data)
        return nullptr;
    char *text = sm_scratch_buf();
    int n = 0;
    // Stops at the record length, the buffer limit or a zero byte, so an unterminated record is
    // not read past its end.
    while (n < length && n < SM_SCRATCH_SIZE - 1 && data[n])
        n++;
    std::memcpy(text, data, static_cast<std::size_t>(n));
    text[n] = '\0';
    return text;
}

int get_drop_down_data(PropRequest *r)
{
    // Items count from 1, and there is no default item: 0 is refused.
    if (r->item <= 0)
        return PR_E_PROP_ITEM;
    SmWidget *widget = widget_of(r);
    int force = (r->flags & PR_REQ_SETTING) ? 1 : 0;
    r->type = PR_TYPE_STR;
    // While a set is under way the read answers an empty text and returns 1. The list is not built
    // and the item is not compared with its count, so an item beyond the present end can still be
    // set.
    if (force)
        return (r->sval = "", 1);
    OptionList *list = manager_optmnu_build_list(widget, 0);
    if (!list) {
        // Without a list the cause decides the error: a constant source whose first item is
        // missing is just an empty list, so the item is out of range; anything else is a general
        // error.
        ListSource source = list_source(widget);
        return source.present && source.mode == 2 && !constant_item(widget, 1) ? PR_E_PROP_ITEM : PR_E_ERROR;
    }
    if (r->item > list->count)
        return PR_E_PROP_ITEM;
    // The text is copied so that the answer does not point into the list, which can be rebuilt
    // after the next change.
    char *text = sm_scratch_buf();
    std::snprintf(text, SM_SCRATCH_SIZE, "%s", list->items[r->item - 1]);
    r->sval = text;
    return 0;
}

// Where the text goes depends on the source record. With one, the item becomes an edit record of
// the widget; without one, it is written to that occurrence of the widget's field. Both ways leave
// the list stale.
int set_drop_down_data(PropRequest *r)
{
    if (r->item <= 0)
        return PR_E_PROP_ITEM;
    SmWidget *widget = widget_of(r);
    ListSource source = list_source(widget);
    std::string text = r->sval ? r->sval : "";
    if (source.present) {
        // The items of an external screen cannot be set from here; only constant data takes them.
        if (source.mode != 2)
            return PR_E_ERROR;
        // Checked before the trailing blanks are removed, so blanks count towards the 254
        // characters.
        if (text.size() > kItemTextLimit)
            return PR_E_PROP_VAL;
        // Trailing blanks are not stored, so a text of blanks alone becomes an empty item.
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        // An empty item keeps its place in the list as an empty record.
        if (pr_edit_put_item(widget, kItemKey, -1, r->item, text.c_str()) < 0)
            return PR_E_MALLOC;
    } else {
        if (!widget->first)
            return PR_E_ERROR;
        // sm_o_putfield takes a field number, which has a meaning only on the current screen. The
        // owner is therefore made current for the call, and the previous screen is put back before
        // the result is tested, so the error path restores it too.
        SmScreen *previous = screen_set_current(widget->head.owner);
        int answer = sm_o_putfield(widget->first->field_no, r->item, text.c_str());
        screen_set_current(previous);
        if (answer < 0)
            return PR_E_ERROR;
    }
    list_stale(widget);
    return 0;
}

int get_drop_down_index(PropRequest *r)
{
    SmWidget *widget = widget_of(r);
    // The lookup starts from the first element, so a widget without elements has no index to give.
    if (!widget->first)
        return PR_E_ERROR;
    return answer_int(r, manager_optmnu_find_item(widget->first));
}

// Choosing an item writes its text into the field; the list must have been built.
int set_drop_down_index(PropRequest *r)
{
    SmWidget *widget = widget_of(r);
    // Only a list that already exists is used. A stale one is rebuilt first, but one that was
    // never built leaves the pointer null and the set is refused with PR_E_NO_SET.
    auto *list = reinterpret_cast<OptionList *>(ext_find(widget->head.ext, EXT_ITEM_LIST));
    if (list && list->stale)
        list = manager_optmnu_build_list(widget, 0);
    if (!list || !widget->first)
        return PR_E_NO_SET;
    // The index is 1-based, so it is checked against 1 to count before items[ival - 1] is used.
    if (int error = pr_range_check(r, 1, list->count))
        return error;
    // The text is copied before the screen changes and the field is written, so it does not depend
    // on the list during the write.
    std::string text = list->items[r->ival - 1];
    SmScreen *previous = screen_set_current(widget->head.owner);
    // The chosen text goes to occurrence 1 of the field, with the owner screen current as in
    // set_drop_down_data.
    int answer = sm_o_putfield(widget->first->field_no, 1, text.c_str());
    screen_set_current(previous);
    return answer < 0 ? PR_E_ERROR : 0;
}

// Unlike the setter, the getter needs an existing source record and answers PR_E_ERROR without
// one.
int get_drop_down_setting(PropRequest *r)
{
    ListSource source = list_source(widget_of(r));
    if (!source.present)
        return PR_E_ERROR;
    switch (r->prop) {
    case PR_DROP_DOWN_SIZE: return answer_int(r, source.lines);
    case PR_DROP_DOWN_SOURCE:
        // One mode number carries two properties. Mode 2 is constant data; modes 0 and 1 both mean
        // an external screen and differ only in when the list is filled. A mode above 2 is
        // answered as 2.
        return answer_int(r, source.mode == 2 ? PV_CONSTANT_DATA : source.mode <= 1 ? PV_EXTERNAL_SCREEN : 2);
    default: break;
    }
    // The fill time and the screen name have a meaning only for an external screen, so with
    // constant data they are refused with PR_E_PROP.
    if (source.mode != 0 && source.mode != 1)
        return PR_E_PROP;
    if (r->prop == PR_DROP_DOWN_INIT)
        return answer_int(r, source.mode == 0 ? PV_FILL_AT_INIT : PV_FILL_AT_POPUP);
    // What is left here is the screen name. It is copied because source is a local object that
    // ends with this function.
    char *text = sm_scratch_buf();
    std::snprintf(text, SM_SCRATCH_SIZE, "%s", source.screen.c_str());
    r->type = PR_TYPE_STR;
    r->sval = text;
    return 0;
}

// Reads the current source, changes the one setting and writes the whole record back, so the other
// settings survive. Each error returns before the write. The write also happens when there was no
// source record, so the first setting creates it.
int set_drop_down_setting(PropRequest *r)
{
    SmWidget *widget = widget_of(r);
    ListSource source = list_source(widget);
    switch (r->prop) {
    case PR_DROP_DOWN_SIZE:
        if (int error = pr_range_check(r, 0, 255))
            return error;
        source.lines = r->ival;
        break;
    case PR_DROP_DOWN_SOURCE:
        // Constant data takes mode 2. Items already stored for the widget are left alone.
        if (r->ival == PV_CONSTANT_DATA) {
            source.mode = 2;
        } else if (r->ival == PV_EXTERNAL_SCREEN) {
            // The constant items are cleared before the mode changes. If that fails, the source
            // record keeps its old content.
            if (edit_put(widget, kItemKey, -1, 0, nullptr, 0) < 0)
                return PR_E_MALLOC;
            // A new external source starts as filled at popup; PR_DROP_DOWN_INIT can change that
            // afterwards.
            source.mode = 1;
        } else {
            return PR_E_PROP_VAL;
        }
        // A change of source forgets the screen name, even when the same source is set again. Set
        // the source first and the screen after it.
        source.screen.clear();
        break;
    case PR_DROP_DOWN_INIT:
        if (r->ival != PV_FILL_AT_INIT && r->ival != PV_FILL_AT_POPUP)
            return PR_E_PROP_VAL;
        // The fill time shares the mode with the source, so setting it also makes the source
        // external. It belongs after PR_DROP_DOWN_SOURCE, which sets the mode anew.
        source.mode = r->ival == PV_FILL_AT_INIT ? 0 : 1;
        break;
    case PR_DROP_DOWN_SCREEN: source.screen = r->sval ? r->sval : ""; break;
    default: return PR_E_PROP;
    }
    return store_source(widget, source);
}

// Getter and setter pass the same size, widget_data_length less one, so a type is read back under
// the same limit as it was set.
int get_ctype(PropRequest *r) { return pr_ctype_get(r, widget_data_length(widget_of(r)) - 1); }
int set_ctype(PropRequest *r) { return pr_ctype_set(r, widget_data_length(widget_of(r)) - 1); }

// Closes the descriptor tables of this part; new rows go before it.
constexpr PropDescriptor kEnd{0, 0, 0, nullptr, nullptr};

// Widget-type masks: bit n admits widget type n.
constexpr unsigned T(int type) { return 1u << type; }
// Sets the bits from first to last, both included: R(2, 4) is 4 | 8 | 16 = 28. The recursion ends
// when first passes last, and an empty range gives 0.
constexpr unsigned R(int first, int last) { return first > last ? 0u : T(first) | R(first + 1, last); }
// The type numbers have gaps: 14 and 16 to 19 are in no mask here.
constexpr unsigned kAll = R(0, 13) | T(15) | T(20) | T(21);   // every widget
constexpr unsigned kShown = R(0, 13) | T(15) | T(20);         // all but type 21
constexpr unsigned kEntry = T(0) | R(2, 13) | T(20);          // all but labels, cards, 21
// kEntry with type 15 added.
constexpr unsigned kHelp = T(0) | R(2, 13) | T(15) | T(20);
constexpr unsigned kText = T(0) | T(2) | T(3);
// kText with type 12 added. Filters, masks of typed input and range checks use it.
constexpr unsigned kTyped = T(0) | T(2) | T(3) | T(12);      // fields that take typed text
constexpr unsigned kColumn = T(1) | T(2) | T(9);              // the types a grid column may have
// The column types with type 3 added.
constexpr unsigned kSorted = R(1, 3) | T(9);
constexpr unsigned kScrolling = R(0, 7) | T(9);
constexpr unsigned kScales = T(10) | T(11);
// Has no type in common with kScales, so the two rows each for start row and start column never
// admit the same widget. Type 15 is in neither and has no start position of its own.
constexpr unsigned kPlaced = R(0, 9) | T(12) | T(13) | T(20) | T(21);
// Leaves out types 3 and 9. Those two reach the same FD_ASIZE value through PR_ONSCREEN_ROWS, so a
// widget has one property or the other, not both.
constexpr unsigned kArrays = R(0, 2) | R(4, 7) | T(13);

// The rows have no handlers because the class row's own functions do the work, with the second
// column as the edit record key. Keys 37 and 50 appear twice: on type 15 they are the tab
// functions, on the kEntry types the entry and exit functions. The masks do not overlap, so the
// records cannot clash.
const PropDescriptor edit_text_rows[] = {
    {PR_MEMO1, 27, kAll, nullptr, nullptr}, {PR_MEMO2, 28, kAll, nullptr, nullptr},
    {PR_MEMO3, 29, kAll, nullptr, nullptr}, {PR_MEMO4, 30, kAll, nullptr, nullptr},
    {PR_MEMO5, 31, kAll, nullptr, nullptr}, {PR_MEMO6, 32, kAll, nullptr, nullptr},
    {PR_MEMO7, 33, kAll, nullptr, nullptr}, {PR_MEMO8, 34, kAll, nullptr, nullptr},
    {PR_MEMO9, 35, kAll, nullptr, nullptr},
    {PR_ENTRY_FUNCTION, 37, kEntry, nullptr, nullptr},
    {PR_EXIT_FUNCTION, 50, kEntry, nullptr, nullptr},
    {PR_CARD_ENTRY_FUNC, 105, T(15), nullptr, nullptr},
    {PR_CARD_EXIT_FUNC, 106, T(15), nullptr, nullptr},
    {PR_EXPOSE_FUNCTION, 108, T(15), nullptr, nullptr},
    {PR_HIDE_FUNCTION, 107, T(15), nullptr, nullptr},
    {PR_TAB_ENTRY_FUNC, 37, T(15), nullptr, nullptr},
    {PR_TAB_EXIT_FUNC, 50, T(15), nullptr, nullptr},
    {PR_EXTERNAL_HELP_TAG, 71, kHelp, nullptr, nullptr},
    {PR_VALIDATION_FUNC, 7, kShown, nullptr, nullptr},
    {PR_DOUBLE_CLICK, 101, R(1, 3) | T(9) | T(12) | T(13), nullptr, nullptr},
    {PR_CALCULATION, 10, R(0, 13) | T(20), nullptr, nullptr},
    {PR_POPUP_MENU, 25, kEntry, nullptr, nullptr},
    {PR_TABLE_LOOKUP, 44, kTyped, nullptr, nullptr},
    {PR_WORD_WRAP_FUNC, 89, T(0) | T(1) | T(3), nullptr, nullptr},
    {PR_JAVA_TAG, 109, kShown, nullptr, nullptr},
    {PR_COMMENTS, 58, kAll, nullptr, nullptr},
    {PR_TOOLTIP, 119, kShown, nullptr, nullptr},
    kEnd,
};

// For the pr_attr handlers the second column is a bit mask of the attribute word. PR_ATTRIB spans
// all the others: 0x87 | 0x08 | 0x10 | 0x20 | 0x40 | 0x1000 | 0xC700 = 0xD7FF, so writing it
// affects every single attribute below it. The type and name of a colour share one number, 83 or
// 84, and the font rows go through the manager slots.
const PropDescriptor attribute_rows[] = {
    {PR_FG_COLOR_TYPE, 83, kShown, pr_color_type_get, pr_color_type_set},
    {PR_FG_COLOR_NAME, 83, kShown, pr_color_name_get, pr_color_name_set},
    {PR_FG_COLOR_NUM, 0x87, kShown, pr_attr_get, pr_attr_set},
    {PR_UNDERLINE, 0x20, kShown, pr_attr_get, pr_attr_set},
    {PR_BLINK, 0x40, kShown, pr_attr_get, pr_attr_set},
    {PR_DIM, 0x1000, kShown, pr_attr_get, pr_attr_set},
    {PR_REVERSE, 0x10, kShown, pr_attr_get, pr_attr_set},
    {PR_BG_COLOR_TYPE, 84, kShown, pr_color_type_get, pr_color_type_set},
    {PR_BG_COLOR_NAME, 84, kShown, pr_color_name_get, pr_color_name_set},
    {PR_BG_COLOR_NUM, 0xC700, kShown, pr_attr_get, pr_attr_set},
    {PR_ATTRIB, 0xD7FF, kShown, pr_attr_get, pr_attr_set},
    {PR_PASSWORD_FIELD, 0x8, kText, pr_attr_get, pr_attr_set},
    {PR_FONT_NAME, 0, kShown, manager_font_prop_get, manager_font_prop_set},
    {PR_POINT_SIZE, 0, kShown, manager_font_prop_get, manager_font_prop_set},
    {PR_BOLD, 0, kShown, manager_font_prop_get, manager_font_prop_set},
    {PR_ITALIC, 0, kShown, manager_font_prop_get, manager_font_prop_set},
    {PR_UNDERLINED, 0, kShown, manager_font_prop_get, manager_font_prop_set},
    kEnd,
};

// A property may appear more than once when widget types need different handlers. The masks of
// such rows must stay disjoint, as with kPlaced and kScales. Type 11 alone has an end row and type
// 10 alone an end column; PR_NUM_OCCURRENCES is read-only.
const PropDescriptor geometry_rows[] = {
    {PR_START_ROW, FD_LINE, kPlaced, pr_wg_position_get, pr_wg_position_set},
    {PR_START_ROW, FD_LINE, kScales, pr_wg_scale_position_get, pr_wg_scale_position_set},
    {PR_START_COLUMN, FD_COLM, kPlaced, pr_wg_position_get, pr_wg_position_set},
    {PR_START_COLUMN, FD_COLM, kScales, pr_wg_scale_position_get, pr_wg_scale_position_set},
    {PR_END_ROW, FD_ELINE, T(11), pr_wg_scale_position_get, pr_wg_scale_position_set},
    {PR_END_COLUMN, FD_ECOLM, T(10), pr_wg_scale_position_get, pr_wg_scale_position_set},
    {PR_LENGTH, FD_LENG, R(0, 9) | T(12) | T(13) | T(15) | T(21), pr_wg_position_get, pr_wg_position_set},
    {PR_ARRAY_SIZE, FD_ASIZE, kArrays, pr_wg_position_get, pr_wg_position_set},
    {PR_SPACING, FD_VOFF, kArrays, pr_wg_position_get, pr_wg_position_set},
    {PR_HORIZONTAL, 0, kArrays, pr_wg_position_get, pr_wg_position_set},
    {PR_ONSCREEN_ROWS, FD_ASIZE, T(3) | T(9), pr_wg_position_get, pr_wg_position_set},
    {PR_SIZE_TO_CONTENTS, 102, T(1) | R(4, 7), pr_wg_position_get, pr_wg_position_set},
    {PR_MAX_DATA_LENGTH, 0, R(0, 3) | T(9) | T(12) | T(20), pr_wg_position_get, pr_wg_position_set},
    {PR_SHIFT_INCREMENT, 0, T(0) | T(2) | T(3) | T(9) | T(12), pr_wg_shift_get, pr_wg_shift_set},
    {PR_HOR_SCROLL_BAR, 0x1, T(0) | T(3) | T(9), pr_wg_shift_get, pr_wg_shift_set},
    {PR_CURRENT_OFFSET, 0, T(0) | T(2) | T(3) | T(9) | T(12), pr_wg_shift_get, pr_wg_shift_set},
    {PR_SCROLLING, 0, kScrolling, pr_wg_scroll_get, pr_wg_scroll_set},
    {PR_MAX_OCCURRENCES, 0, kScrolling, pr_wg_scroll_get, pr_wg_scroll_set},
    {PR_NUM_OCCURRENCES, 0, kShown, pr_wg_num_occurrences_get, nullptr},
    {PR_SCROLL_INCREMENT, 0, kScrolling, pr_wg_scroll_get, pr_wg_scroll_set},
    {PR_VERT_SCROLL_BAR, 0x1, T(3) | T(9), pr_wg_scroll_get, pr_wg_scroll_set},
    {PR_CIRCULAR, 0x20, kScrolling, pr_wg_scroll_get, pr_wg_scroll_set},
    {PR_ALT_SCROLL_FUNC, 51, kScrolling, pr_wg_scroll_get, pr_wg_scroll_set},
    {PR_FIRST_OCCURRENCE, 0, kScrolling, pr_wg_first_occurrence_get, pr_wg_first_occurrence_set},
    kEnd,
};

// Some properties share a handler pair and a second column, like the tab stops and their
// alternatives; the handler has to tell them apart by the property id. The minimum and maximum
// values have two rows each, one for scales and one for typed fields, with disjoint masks. A null
// setter marks a read-only property, such as the id, the widget type and the deck.
const PropDescriptor behaviour_rows[] = {
    // Texts, names, states, tab stops, help, buttons, list boxes, borders
    {PR_STATUS_LINE_TEXT, 6, kHelp, pr_widget_edit_text_get, pr_wt_status_text_set},
    {PR_PASSWORD_CHAR, 97, kText, pr_widget_edit_text_get, pr_wt_password_set},
    {PR_POPUP_SCRIPT_FILE, 18, kEntry, pr_widget_edit_text_get, pr_wt_popup_script_set},
    {PR_NAME, 0, kAll, pr_wt_name_get, pr_wt_name_set},
    {PR_HIDDEN, 0, kShown, pr_wt_hidden_get, pr_wt_hidden_set},
    {PR_NEXT_TAB_STOP, 4, kShown, pr_wt_tab_stop_get, pr_wt_tab_stop_set},
    {PR_ALT_NEXT_TAB_STOP, 4, kShown, pr_wt_tab_stop_get, pr_wt_tab_stop_set},
    {PR_PREV_TAB_STOP, 49, kHelp, pr_wt_tab_stop_get, pr_wt_tab_stop_set},
    {PR_ALT_PREV_TAB_STOP, 49, kHelp, pr_wt_tab_stop_get, pr_wt_tab_stop_set},
    {PR_HELP_SCREEN, 9, kHelp, pr_wt_help_get, pr_wt_help_set},
    {PR_SELECTION_SCREEN, 20, kText, pr_wt_help_get, pr_wt_help_set},
    {PR_AUTO_HELP, 23, kHelp, pr_wt_help_get, pr_wt_help_set},
    {PR_AUTO_ITEM, 24, kText, pr_wt_help_get, pr_wt_help_set},
    {PR_DEFAULT_CANCEL, 0, T(4), pr_wt_default_cancel_get, pr_wt_default_cancel_set},
    {PR_LISTBOX_TYPE, 0, T(9), pr_wt_listbox_type_get, pr_wt_listbox_type_set},
    {PR_BORDER, 17, T(3) | T(9) | T(13) | T(20), pr_wt_border_get, pr_wt_border_set},
    {PR_STYLE, 0, T(3) | T(9) | T(13), pr_wt_border_get, pr_wt_border_set},
    {PR_BORDER_STYLE, 0, T(3) | T(9) | T(13), pr_wt_border_get, pr_wt_border_set},
    {PR_TITLE, 1, T(3) | T(9) | T(13), pr_wt_border_get, pr_wt_border_set},
    // Scales, occurrences
    {PR_MINIMUM_VALUE, 2, kScales, pr_widget_edit_text_get, pr_wg_scale_value_set},
    {PR_MAXIMUM_VALUE, 3, kScales, pr_widget_edit_text_get, pr_wg_scale_value_set},
    {PR_DECIMAL_PLACES, 0, kScales, pr_wg_scale_position_get, pr_wg_scale_value_set},
    {PR_FLDNUM, 0, kShown, pr_wg_fldnum_get, nullptr},
    {PR_LABEL, 0, T(1) | R(4, 7) | T(15), pr_wg_label_get, pr_wg_label_set},
    {PR_ACTIVE, SM_NBIT_TPROTECT, T(1) | R(4, 7) | T(13), pr_wg_active_get, pr_wg_active_set},
    {PR_SELECTED, 0, T(0) | R(5, 7) | T(9), pr_wg_selected_get, pr_wg_selected_set},
    {PR_CONTROL_STRING, 0, T(4) | T(9) | T(13), pr_wg_occ_text_get, pr_wg_occ_text_set},
    // Input and validation
    {PR_KEYSTROKE_FILTER, 0, kTyped, pr_wi_filter_get, pr_wi_filter_set},
    {PR_DATA_MASK, 0, R(0, 3) | T(12), pr_wi_mask_get, pr_wi_mask_set},
    {PR_REG_EXP_FILTER, 43, kTyped, pr_wi_regex_get, pr_wi_regex_set},
    {PR_REGULAR_EXP, 42, kTyped, pr_wi_regex_get, pr_wi_regex_set},
    {PR_MINIMUM_VALUE, 2, kTyped, pr_wi_range_get, pr_wi_range_set},
    {PR_MAXIMUM_VALUE, 3, kTyped, pr_wi_range_get, pr_wi_range_set},
    {PR_NULL_FIELD, 0, R(0, 9) | T(12) | T(13), pr_wi_null_get, pr_wi_null_set},
    {PR_NULL_TEXT, 0, R(0, 9) | T(12) | T(13), pr_wi_null_get, pr_wi_null_set},
    {PR_REPEATING, 0, R(0, 9) | T(12) | T(13), pr_wi_null_get, pr_wi_null_set},
    {PR_CONVERT_CASE, 0, kTyped, pr_wi_case_get, pr_wi_case_set},
    {PR_JUSTIFICATION, 0, R(0, 3) | R(6, 9) | T(12), pr_wi_justify_get, pr_wi_justify_set},
    {PR_MNEMONIC_POSITION, 0, T(1) | R(4, 7) | T(15), pr_wi_mnemonic_get, pr_wi_mnemonic_set},
    {PR_MNEMONIC_CHARACTER, 0, T(1) | R(4, 7), pr_wi_mnemonic_get, pr_wi_mnemonic_set},
    {PR_WORD_WRAP, 0, T(0) | T(1) | T(3), pr_wi_word_wrap_get, pr_wi_word_wrap_set},
    // Formats
    {PR_DATA_FORMATTING, 0, R(0, 9) | T(12), pr_wf_formatting_get, pr_wf_formatting_set},
    {PR_DATE_FORMAT, 0, R(0, 9) | T(12), pr_wf_date_get, pr_wf_date_set},
    {PR_SYSTEM_UPDATE, 0, R(0, 9) | T(12), pr_wf_date_get, pr_wf_date_set},
    {PR_CLOCK_TYPE, 0, R(0, 9) | T(12), pr_wf_date_get, pr_wf_date_set},
    {PR_FREQUENCY, 0, R(0, 9) | T(12), pr_wf_date_get, pr_wf_date_set},
    {PR_CUSTOM_FORMAT, 0, R(0, 9) | T(12), pr_wf_date_get, pr_wf_date_set},
    // Grid columns and memberships
    {PR_SORT_ORDER, 114, kSorted, pr_wm_sort_order_get, pr_wm_sort_order_set},
    {PR_SORT_ORDER_FUNC, 115, kSorted, pr_wm_custom_func_get, pr_edit_text_set},
    {PR_COLUMN_CLICK_ACTION, 113, kColumn, pr_wm_click_action_get, pr_wm_click_action_set},
    {PR_COLUMN_CLICK_FUNC, 110, kColumn, pr_wm_custom_func_get, pr_edit_text_set},
    {PR_COLUMN_ARROW_DIRECTION, 112, kColumn, pr_wm_arrow_get, pr_wm_arrow_set},
    {PR_COLUMN_ARROW_HIDDEN, 111, kColumn, pr_wm_arrow_get, pr_wm_arrow_set},
    {PR_COLUMN_TITLE, 92, kColumn, pr_wm_column_title_get, pr_wm_column_title_set},
    {PR_GRID_COLUMN, 0, kColumn, pr_wm_grid_column_get, pr_wm_grid_column_set},
    {PR_GRID, 0, kShown, pr_wm_grid_get, pr_wm_grid_set},
    {PR_GROUP, 0, kShown, pr_wm_group_get, pr_wm_group_set},
    {PR_TABLEVIEW, 0, R(0, 13) | T(15), pr_wm_tableview_get, pr_wm_tableview_set},
    {PR_SYNC_GROUP, 0, R(0, 13) | T(15), pr_wm_sync_group_get, pr_wm_sync_group_set},
    {PR_DECK, 0, T(15), pr_wm_deck_get, nullptr},
    {PR_CARD_NUMBER, 0, T(15), pr_wm_card_number_get, pr_wm_card_number_set},
    {PR_MEMBER, 0, T(15), pr_wm_member_get, nullptr},
    // Option menus and combo boxes
    {PR_DROP_DOWN_DATA, 0, kOptionOrField, get_drop_down_data, set_drop_down_data},
    {PR_DROP_DOWN_DATA_INDEX, 0, kOptionTypes, get_drop_down_index, set_drop_down_index},
    {PR_DROP_DOWN_SIZE, 0, kOptionTypes, get_drop_down_setting, set_drop_down_setting},
    {PR_DROP_DOWN_SOURCE, 0, kOptionOrField, get_drop_down_setting, set_drop_down_setting},
    {PR_DROP_DOWN_INIT, 0, kOptionTypes, get_drop_down_setting, set_drop_down_setting},
    {PR_DROP_DOWN_SCREEN, 0, kOptionTypes, get_drop_down_setting, set_drop_down_setting},
    // Shared
    {PR_C_TYPE, 0, R(0, 12), get_ctype, set_ctype},
    {PR_PRECISION, 0, R(0, 12), get_ctype, set_ctype},
    {PR_SIGN, 0, R(0, 12), get_ctype, set_ctype},
    {PR_ID, 0, kAll, pr_id_get, nullptr},
    {PR_WIDGET_TYPE, 0, kAll, pr_widget_type_get, nullptr},
    {PR_CARD, 0, kShown, pr_card_get, pr_card_set},
    kEnd,
};

// Amount format rows: {property id, byte offset}.
const PropDescriptor numeric_rows[] = {
    {PR_NUMERIC_TYPE, 0, 0, nullptr, nullptr},     {PR_FILL_CHARACTER, 1, 0, nullptr, nullptr},
    {PR_ZERO_FORMAT, 3, 0, nullptr, nullptr},      {PR_EMPTY_FORMAT, 4, 0, nullptr, nullptr},
    {PR_ROUNDING, 5, 0, nullptr, nullptr},         {PR_DECIMAL_SYMBOL, 6, 0, nullptr, nullptr},
    {PR_MIN_DECIMALS, 7, 0, nullptr, nullptr},     {PR_MAX_DECIMALS, 8, 0, nullptr, nullptr},
    {PR_THOUSAND_SEP, 9, 0, nullptr, nullptr},     {PR_PLACEMENT, 10, 0, nullptr, nullptr},
    {PR_CURRENCY_SYMBOL, 11, 0, nullptr, nullptr}, kEnd,
};

// Check-digit rows: {property id, record offset}.
const PropDescriptor check_digit_rows[] = {
    {PR_CHECK_DIGIT, 2, 0, nullptr, nullptr},
    {PR_MINIMUM_DIGITS, 5, 0, nullptr, nullptr},
    kEnd,
};

// Edit-bit rows: {property id, bit number, type mask}.
const PropDescriptor edit_bit_rows[] = {
    {PR_REQUIRED, SM_NBIT_REQD, kTyped, nullptr, nullptr},
    {PR_VALIDED, SM_NBIT_VALIDED, kShown, nullptr, nullptr},
    {PR_MDT, SM_NBIT_MDT, kShown, nullptr, nullptr},
    {PR_SELECT_ON_ENTRY, SM_NBIT_CLRINP, kTyped, nullptr, nullptr},
    {PR_QEL_5_MENU, SM_NBIT_MENU, T(0), nullptr, nullptr},
    {PR_QEL_5_RET_ENTRY, 15, T(0), nullptr, nullptr},
    {PR_MUST_FILL, SM_NBIT_FILLED, kTyped, nullptr, nullptr},
    {PR_INPUT_PROTECTION, SM_NBIT_EPROTECT, kTyped | T(13) | T(20), nullptr, nullptr},
    {PR_FOCUS_PROTECTION, SM_NBIT_TPROTECT, kText | R(8, 13) | T(20), nullptr, nullptr},
    {PR_CLEARING_PROTECT, SM_NBIT_CPROTECT, kText | R(9, 13) | T(20), nullptr, nullptr},
    {PR_NO_VALIDATION, SM_NBIT_VPROTECT, R(0, 13) | T(20), nullptr, nullptr},
    {PR_ALL_PROTECT, SM_NBIT_ALLPROTECT, kShown, nullptr, nullptr},
    kEnd,
};

// The stored bit says "no tab" while the property says "autotab", so this row needs the inverting
// class functions and cannot join edit_bit_rows.
const PropDescriptor inverted_bit_rows[] = {
    {PR_AUTOTAB, SM_NBIT_NOTAB, T(0) | T(2) | T(3) | T(8) | T(12), nullptr, nullptr},
    kEnd,
};

// Tests the widget's type against the mask of the descriptor found for the request; a missing
// descriptor is refused. Mask T(3) | T(9) is 520: type 9 gives 512 and is admitted, type 2 gives 4
// and is not.
bool admitted(PropRequest *request)
{
    // The remainder keeps the shift within the 32 bits of the mask.
    int type = widget_of(request)->type % 32;
    return request->desc && (request->desc->mask & (1u << type));
}

} // namespace

// Checks the type before the handler runs, so the handlers above can rely on a type from their
// row's mask. The widget rows of the web set use this function too. A row with mask 0 would be
// refused for every widget.
int pr_widget_class_get(PropRequest *request)
{
    return admitted(request) ? pr_desc_get(request) : PR_E_PROP;
}

// The same test for writes: a type that is not admitted gets PR_E_PROP, the answer it also gets
// when reading.
int pr_widget_class_set(PropRequest *request)
{
    return admitted(request) ? pr_desc_set(request) : PR_E_PROP;
}

// The extern is needed because a const array at namespace scope is otherwise private to its source
// file. All rows are of the widget kind and differ in their class functions. The numeric and
// check-digit tables have mask 0 and so must keep their own functions instead of
// pr_widget_class_get. There is no closing zero row, so a walk over the array has to know its
// length.
extern const PropClassRow pr_widget_rows[] = {
    {SM_OBJ_WIDGET, edit_text_rows, 12, pr_widget_edit_text_get, pr_edit_text_set},
    {SM_OBJ_WIDGET, attribute_rows, 20, pr_widget_class_get, pr_widget_class_set},
    {SM_OBJ_WIDGET, geometry_rows, 20, pr_widget_class_get, pr_widget_class_set},
    {SM_OBJ_WIDGET, behaviour_rows, 20, pr_widget_class_get, pr_widget_class_set},
    {SM_OBJ_WIDGET, numeric_rows, 8, pr_wf_numeric_get, pr_wf_numeric_set},
    {SM_OBJ_WIDGET, check_digit_rows, 8, pr_wf_check_digit_get, pr_wf_check_digit_set},
    {SM_OBJ_WIDGET, edit_bit_rows, 12, pr_widget_bit_get, pr_widget_bit_set},
    {SM_OBJ_WIDGET, inverted_bit_rows, 12, pr_widget_bit_inverted_get, pr_widget_bit_inverted_set},
};
