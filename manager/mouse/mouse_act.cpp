// Acting on mouse keys in the field input loop (mouse hook request 15): clicks on elements by
// what was hit, scrolling and shifting through the indicators, the window border (the window
// sizer), clicks on other windows, double clicks and help mode; and the drag selection of
// lists with sm_mouse_select and sm_mouse_apply_range.
//
// Everything here reads the event as the classification left it (mouse_support.cpp), so a
// key acted on later still refers to the window and element it was clicked on.
#include <algorithm>
#include <string>
#include <vector>

#include "screen/arrays/array_scroll.h"
#include "manager/input/edit_modes.h"
#include "manager/input/arrow_keys.h"
#include "manager/input/input_loop.h"
#include "manager/windows/window_open.h"
#include "manager/input/motion.h"
#include "manager/grid/grid_draw.h"
#include "manager/grid/grid_mouse.h"
#include "manager/mouse/mouse_internal.h"
#include "manager/display/sm_display_image.h"
#include "manager/display/sm_display_indicators.h"
#include "manager/term/sm_keys.h"
#include "manager/widgets/tab_cards.h"
#include "manager/windows/window_sizer.h"
#include "manager/windows/window_stack.h"
#include "screen/stores/wrap_engine.h"
#include "foundation/messages/yes_no_decimal.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/sm_screen.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "screen/rules/rules.h"
#include "vnt/sm_array.h"
#include "vnt/sm_field.h"
#include "vnt/sm_java.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_motion.h"
#include "vnt/pr_compat.h"
#include "vnt/sm_rules.h"

namespace {

constexpr int kEditDoubleClick = 101;
constexpr std::uint32_t kSystemMenuWindow = 0x1000;
constexpr int kValidateOccurrence = 517;
constexpr int kValidateCurrent = 1029;
constexpr int kValidateSingle = 5;
constexpr int kReasonClick = 5; // the exit chain's reason for a mouse click
constexpr int kEditAccelerator = 56; // 255: an inactive menu item
// In a list's selection flags: the drag record holds the list's anchor.
constexpr std::uint16_t kAnchorRecorded = 0x40;
// Occurrences a selection may change: any occurrence of the array, empty ones too, that
// could be entered.
constexpr int kSelectableOccurrence = MF_OCCURRENCES | MF_EMPTY_OK;

// The drag selection of a list.
struct Drag {
    bool running = false;
    SmWidget *widget = nullptr;
    int window_id = 0;
    int anchor = 0, end = 0, previous_end = 0;
    int mode = 0; // 0 none, 1 single, 2 add, 3 remove, 4 radio, 5 fixed
};
Drag drag;

// sm_mouse_apply_range for the key being acted on: after a click the current occurrence of a
// grid column is not validated for the window system.
int apply_range(SmElement *element, int operation, int replace, int count, const int *occurrences, int key);

SmMouseCtrlHandover ctrl_handover = nullptr;

bool character_mode() { return !pi_control_installed(); }

// The occurrence an element shows.
int occurrence_of(const SmElement *element) { return sm_occ_display_no(element); }

// The cursor to the clicked column of an element (of its shifted text), or to the field's start
// when `at_start`; the field-entered mark is cleared.
void go_to_click(SmElement *element, int offset, bool at_start = false)
{
    if (!element || !element->widget)
        return;
    offset = std::clamp(offset, 0, std::max(element->widget->length - 1, 0));
    if (auto *shift = reinterpret_cast<ShiftRecord *>(ext_find(element->widget->head.ext, EXT_SHIFT)))
        offset += shift->offset;
    sm_off_gofield(element->field_no, at_start ? 0 : offset);
    sm_input_clear_entered();
}

// The offset in an element of the clicked column: a grid cell's own offset, else the columns
// from the element's start; past the end of a wrapped line its last character position.
int clicked_offset(SmElement *element, const MouseEventView &event)
{
    SmWidget *widget = element->widget;
    int column = sm_widget_grid(widget) ? std::max(0, sm_grid_cell_offset_at(element, event.window_column))
                                        : event.window_column - element->col;
    ScrollStoreRecord *wrapped = (element->bits[1] & 0x40) && widget->scroll ? array_store_of(widget->scroll) : nullptr;
    if (wrapped && ww_record(wrapped)) {
        int last = ww_last_col_at(wrapped, occurrence_of(element), std::max(column, 0));
        column = last >= 0 ? last : 0;
    }
    return column;
}

// A menu item switched off (no mnemonic) does not take a click.
bool inactive_menu_item(SmWidget *widget)
{
    int length = 0;
    const unsigned char *data = edit_find_sub(widget->head.ext, kEditAccelerator, -1, &length);
    return data && length >= 1 && data[0] == 255;
}

// An empty select-on-entry field entered by a click: the whole (empty) text is selected, so the
// cursor goes to its start rather than to the clicked column, unless the application asks for
// the clicked column.
bool click_goes_to_start(const SmElement *element)
{
    if (!(element->bits[0] & IN_B0_SELECT_ON_ENTRY) || (pr_qel7_word() & PR_QEL7_CLICK_SELECT_ON_ENTRY) || !element->data)
        return false;
    const int length = widget_length(element->widget);
    for (int i = 0; i < length; i++)
        if (element->data[i] != ' ')
            return false;
    return true;
}

// A selection list: the drag selection is for list boxes only. Check boxes and radio buttons
// in a group select too, but through the key their release gives; a drag applied to them as
// well would tick a check box that the key then clears again.
bool is_list(const SmWidget *widget)
{
    return widget && widget->type == WT_LIST_BOX && widget_select_kind(widget) >= 0;
}

// The page step of an array, as the page keys move it: its scroll record's step, else one row
// less than it shows (1 for a one-row array).
int page_step(const SmWidget *widget)
{
    if (widget->scroll && widget->scroll->increment > 0)
        return widget->scroll->increment;
    return widget->element_count > 1 ? widget->element_count - 1 : 1;
}

ShiftRecord *shift_of(const SmWidget *widget)
{
    return reinterpret_cast<ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT));
}

// The thumb position of a pointer on a bar's track of `track` cells (0 .. track), as the first
// occurrence or shift offset over `range`: rounded to the nearest.
int thumb_value(int position, int track, int range)
{
    if (track <= 0 || range <= 0)
        return 0;
    position = std::clamp(position, 0, track);
    return (position * range + track / 2) / track;
}

// What a press on cell `cell` of a bar `length` cells long asks for: one step back or on at its
// end cells, a page (the track, the bar less its ends and thumb) beside the thumb, 0 on the
// thumb itself (a thumb of 255 is not shown).
int bar_step(int cell, int length, int thumb)
{
    const int page = std::max(length - 3, 1);
    if (cell <= 0)
        return -1;
    if (cell >= length - 1)
        return 1;
    if (thumb != 255 && cell - 1 < thumb)
        return -page;
    if (thumb != 255 && cell - 1 > thumb)
        return page;
    return 0;
}

// The vertical scroll bar beside an array: its ends scroll by one occurrence, the track above
// or below the thumb by a page (the bar's height less 3), the thumb drags the array along.
int vertical_bar_click(SmElement *element, const MouseEventView &event)
{
    SmWidget *widget = element->widget;
    const SmElement *first = widget->first;
    const int field = widget_first_field(widget);
    const int height = widget->element_count;
    const int cell = event.window_row - first->row;
    const int track = height - 3;
    const int delta = bar_step(cell, height, sm_scroll_thumb(widget->scroll));
    if (delta != 0) {
        if (sm_rscroll(field, delta) != 0)
            sm_fld_mark_dirty(widget);
        return MOUSE_ACT_HANDLED;
    }
    sm_mouse_track([&](const MouseEventView &now) {
        const ScrollStoreRecord &store = widget->scroll->store;
        int wanted = 1 + thumb_value(now.window_row - first->row - 1, track, sm_scroll_thumb_range(widget->scroll));
        if (wanted != static_cast<int>(store.first_displayed) && sm_ascroll(field, wanted) > 0)
            sm_fld_mark_dirty(widget);
    });
    return MOUSE_ACT_HANDLED;
}

// The shift bar below a shifting field: the same with the field's shift offset.
int horizontal_bar_click(SmElement *element, const MouseEventView &event)
{
    SmWidget *widget = element->widget;
    ShiftRecord *shift = shift_of(widget);
    if (!shift)
        return MOUSE_ACT_NOTHING;
    const int width = widget->length;
    const int cell = event.window_column - element->col;
    const int track = width - 3;
    sm_shift_indicators_update(widget); // the thumb as the shift stands now
    const int delta = bar_step(cell, width, shift->thumb);
    if (delta != 0) {
        if (sm_oshift(element->field_no, delta) != 0)
            sm_fld_mark_dirty(widget);
        return MOUSE_ACT_HANDLED;
    }
    sm_mouse_track([&](const MouseEventView &now) {
        int wanted = thumb_value(now.window_column - element->col - 1, track, shift->shift_length - width);
        if (wanted != shift->offset && sm_oshift(element->field_no, wanted - shift->offset) != 0)
            sm_fld_mark_dirty(widget);
    });
    return MOUSE_ACT_HANDLED;
}

// A click on a scale moves its thumb: the arrows at its ends give the step keys, the track
// beside the thumb a page key, the thumb itself (and a drag) the value under the pointer.
int scale_click(SmElement *element, const MouseEventView &event, const SmMouseButtons &buttons, int *key)
{
    SmWidget *widget = element->widget;
    const bool vertical = widget->type == WT_VERTICAL_SCALE;
    const int cells = vertical ? scale_width(widget) : widget->length;
    const int cell = vertical ? event.window_row - element->row : event.window_column - element->col;
    if (cells < 3 || cell < 0 || cell >= cells)
        return MOUSE_ACT_HANDLED;
    const int thumb = scale_value_pos(element);
    if (buttons.pressed[0] && cell != thumb) {
        // Vertical scales grow upwards: the top arrow and the track above the thumb raise it.
        if (cell == 0)
            *key = vertical ? UARR : LARR;
        else if (cell == cells - 1)
            *key = vertical ? DARR : RARR;
        else if (cell < thumb)
            *key = vertical ? SPGD : LSHF;
        else
            *key = vertical ? SPGU : RSHF;
        return MOUSE_ACT_RETURN;
    }
    if (!buttons.down[0])
        return MOUSE_ACT_HANDLED;
    // The track runs between the arrows: the minimum next to the low arrow, the maximum next
    // to the high one.
    const int track = cells - 3;
    const int position = std::clamp(vertical ? cells - 2 - cell : cell - 1, 0, std::max(track, 0));
    const long low = widget_min_value(widget), high = widget_max_value(widget);
    long value = low;
    if (track > 0)
        value = low + (static_cast<long>(position) * (high - low) + track - 1) / track;
    if (value != scale_current_value(element)) {
        scale_put_value(element, value);
        sm_fld_mark_dirty(widget);
    }
    return MOUSE_ACT_HANDLED;
}

// A one-character yes/no field: the letter it shows, toggled.
bool is_yes_no_selection(const SmElement *element)
{
    return element->widget->length == 1 && fref_char_class(element->bits) == CLASS_YES_NO &&
           element->widget->type == WT_FIELD;
}

int toggled_letter(const SmElement *element)
{
    const char *yes = sm_yes_letters();
    const char *no = sm_no_letters();
    char c = element->data ? element->data[0] : ' ';
    bool is_yes = c != 0 && (c == yes[0] || c == yes[1]);
    return static_cast<unsigned char>(is_yes ? no[0] : yes[0]);
}

// In a word-wrapped array a click below the text's last line goes to the element that shows
// that line; null when it is not shown.
SmElement *wrapped_line_element(SmElement *element)
{
    SmWidget *widget = element->widget;
    ScrollStoreRecord *store = (element->bits[1] & 0x40) && widget->scroll ? array_store_of(widget->scroll) : nullptr;
    if (!store || !ww_record(store))
        return element;
    const int lines = ww_line_count(store);
    const int line = occurrence_of(element);
    if (line <= lines)
        return element;
    const int index = lines - static_cast<int>(widget->scroll->store.first_displayed);
    return index >= 0 && index < widget->element_count ? widget->first + index : nullptr;
}

// The window border in character mode: the system menu box, moving and sizing.
int border_click(SmScreen *window, const MouseEventView &event, const SmMouseButtons &buttons)
{
    if (!character_mode() || !(window->style & 0x80) || !buttons.pressed[0])
        return MOUSE_ACT_NOTHING;
    const int top = window->view_first_row + window->display_row_offset;
    const int bottom = window->view_last_row + window->display_row_offset;
    const int left = window->view_first_col + window->display_col_offset;
    const int right = window->view_last_col + window->display_col_offset;
    int mode = -1;
    if (event.row == top) {
        if (event.column >= left + 1 && event.column <= left + 3) {
            sm_ungetkey(SYSMN);
            return MOUSE_ACT_HANDLED;
        }
        mode = 0;
    } else if (event.row == bottom) {
        mode = event.column == right ? 1 : 3;
    } else if (event.column == right) {
        mode = 4;
    }
    if (mode < 0)
        return MOUSE_ACT_NOTHING;
    sm_wsz_run(mode, 1, nullptr);
    return MOUSE_ACT_HANDLED;
}

// Button activity on the current window's element.
int click_current_window(SmElement *element, int hit, int *key, const SmMouseButtons &buttons)
{
    bool went_up = buttons.released[0] || buttons.released[1] || buttons.released[2];
    switch (hit) {
    case MOUSE_HIT_DATA:
    case MOUSE_HIT_GROUP_MARK:
        return sm_mouse_click(element, key);
    case MOUSE_HIT_SCROLL_UP:
    case MOUSE_HIT_SCROLL_DOWN:
        if (went_up || buttons.shift) {
            int step = page_step(element->widget);
            if (sm_rscroll(element->field_no, hit == MOUSE_HIT_SCROLL_UP ? -step : step) != 0)
                sm_fld_mark_dirty(element->widget);
        }
        return MOUSE_ACT_HANDLED;
    case MOUSE_HIT_SHIFT_LEFT: // the more-to-the-left mark shows the left part: RSHF
    case MOUSE_HIT_SHIFT_RIGHT:
        if (sm_elem_shift_key(element, hit == MOUSE_HIT_SHIFT_LEFT ? RSHF : LSHF))
            sm_fld_mark_dirty(element->widget);
        return MOUSE_ACT_HANDLED;
    case MOUSE_HIT_VSCROLL_BAR:
        return buttons.pressed[0] ? vertical_bar_click(element, sm_mouse_event()) : MOUSE_ACT_HANDLED;
    case MOUSE_HIT_HSCROLL_BAR:
        return buttons.pressed[0] ? horizontal_bar_click(element, sm_mouse_event()) : MOUSE_ACT_HANDLED;
    case MOUSE_HIT_DROP_BUTTON:
        if (sm_cur_screen->current_element != element &&
            (sm_exit_chain(kReasonClick, 0, element) != 0 || sm_cur_screen != element->widget->head.owner))
            return MOUSE_ACT_NOTHING;
        go_to_click(element, 0);
        if (went_up) {
            *key = OPTDN;
            return MOUSE_ACT_RETURN;
        }
        return MOUSE_ACT_HANDLED;
    default:
        return MOUSE_ACT_NOTHING;
    }
}

// Whether the window is the current one or lies under sibling windows only.
bool under_siblings_only(SmScreen *window)
{
    for (SmScreen *w = sm_top_window; w; w = w->below) {
        if (w == window)
            return true;
        if (!(w->flags & SCR_SIBLING))
            return false;
    }
    return false;
}

int double_click(int *key)
{
    MouseEventView event = sm_mouse_event();
    if (!event.window || !event.element || !under_siblings_only(event.window))
        return MOUSE_ACT_NOTHING;
    SmElement *element = event.element;
    // The occurrence is looked at in its own window, which may lie under siblings.
    SmScreen *previous = screen_set_current(event.window);
    const bool tab_protected = sm_o_bitop(element->field_no, occurrence_of(element), BIT_TST, SM_NBIT_TPROTECT) == 1;
    screen_set_current(previous);
    if (tab_protected)
        return MOUSE_ACT_NOTHING;
    // With a window system the double-clicked column of the current field takes the cursor.
    if (!character_mode() && event.window == sm_cur_screen && element == sm_cur_screen->current_element)
        go_to_click(element, clicked_offset(element, event));
    sm_mouse_hook(MOUSE_REQ_RESET, nullptr);
    // Only labels, texts, lists, combo boxes, kind 13 and ActiveX controls take a double click;
    // on any other widget it is a single click, whatever string the stored screen holds.
    switch (element->widget->type) {
    case 1: case 2: case 3: case 9: case 12: case 13: case 20:
        break;
    default:
        return MOUSE_ACT_NOTHING;
    }
    SmJavaEvent offered{nullptr, element, 0, 0, 0};
    if (sm_java_event(SM_JAVA_EV_DOUBLE_CLICK, &offered) != 0) {
        *key = 0; // the bridge took it: consumed, and no key to read again
        return MOUSE_ACT_RETURN;
    }
    const char *text = edit_text_raw(element->widget->head.ext, kEditDoubleClick);
    if (!text || !*text)
        return MOUSE_ACT_NOTHING;
    std::string ctrl(text);
    if (ctrl_handover)
        ctrl_handover(ctrl.c_str());
    else
        sm_input_qctl_set(ctrl.c_str()); // as a pressed button hands its string to the loop
    *key = QCTL;
    return MOUSE_ACT_RETURN;
}

// --- Drag selection ---------------------------------------------------------------------

void mark_range_dirty()
{
    if (!drag.widget)
        return;
    sm_fld_mark_dirty(drag.widget);
}

int drag_apply(int key)
{
    if (!drag.running || !drag.widget)
        return 0;
    SmWidget *widget = drag.widget;
    drag.running = false;
    int from = std::min(drag.anchor, drag.end), to = std::max(drag.anchor, drag.end);
    int range[2] = {from, to};
    int operation = drag.mode == 3 ? BIT_CLR : BIT_SET;
    bool replace = drag.mode == 1 || drag.mode == 4;
    if (drag.mode == 4) {
        int one = drag.end;
        return apply_range(widget->first, BIT_SET, 1, 1, &one, key);
    }
    return apply_range(widget->first, operation, replace ? 1 : 0, -1, range, key);
}

} // namespace

void sm_mouse_track(const std::function<void(const MouseEventView &)> &follow)
{
    while (sm_mouse_button_state().down[0]) {
        int key = sm_getkey();
        if (key != MOUS) {
            sm_ungetkey(key);
            return;
        }
        follow(sm_mouse_event());
    }
}

SmMouseCtrlHandover sm_mouse_ctrl_handover(SmMouseCtrlHandover handover)
{
    SmMouseCtrlHandover previous = ctrl_handover;
    ctrl_handover = handover;
    return previous;
}

bool sm_mouse_drag_running() { return drag.running; }

bool sm_mouse_sweep_covers(const SmElement *element)
{
    if (!drag.running || !drag.widget || !element || element->widget != drag.widget)
        return false;
    const int occurrence = occurrence_of(element);
    // A radio list shows its one selection where the sweep ends.
    if (drag.mode == 4)
        return occurrence == drag.end;
    return occurrence >= std::min(drag.anchor, drag.end) && occurrence <= std::max(drag.anchor, drag.end);
}

void sm_mouse_drag_forget() { drag = Drag{}; }

int sm_mouse_click(SmElement *element, int *key)
{
    SmScreen *screen = sm_cur_screen;
    SmMouseButtons buttons = sm_mouse_button_state();
    MouseEventView event = sm_mouse_event();
    if (!screen || !element || !element->widget)
        return MOUSE_ACT_NOTHING;
    element = wrapped_line_element(element);
    if (!element)
        return MOUSE_ACT_NOTHING;
    SmWidget *widget = element->widget;
    bool went_up = buttons.released[0] || buttons.released[1] || buttons.released[2];
    bool on_current = screen->current_element && screen->current_element->widget == widget &&
                      screen->current_element == element;
    if (went_up && on_current) {
        // With a window system a release acts only on the field its press went to: a press
        // elsewhere dragged onto this field presses nothing.
        if (!character_mode() && pi_control(PI_CTL_MOUSE_SAME_FIELD, element->field_no, nullptr) == 0)
            return MOUSE_ACT_NOTHING;
        int kind = widget_select_kind(widget);
        if (widget->type == WT_LIST_BOX && kind == 2) {
            if (drag.running)
                drag_apply(MOUS);
            fval_occ(element->field_no, occurrence_of(element), kValidateCurrent);
            return MOUSE_ACT_HANDLED;
        }
        if (widget->type == WT_LIST_BOX && kind >= 0) {
            int one = occurrence_of(element);
            apply_range(element, BIT_SET, 1, 1, &one, MOUS);
            fval_occ(element->field_no, one, kValidateSingle);
            return MOUSE_ACT_HANDLED;
        }
        switch (widget->type) {
        case WT_FIELD:
            if (!(screen->flags & SCR_HAS_QEL_MENU) || (character_mode() && inactive_menu_item(widget)))
                break;
            [[fallthrough]];
        case WT_PUSH_BUTTON:
        case WT_TOGGLE_BUTTON:
        case WT_RADIO_BUTTON:
        case WT_CHECK_BOX:
        case WT_ACTIVEX:
            *key = ACTIVATE;
            return MOUSE_ACT_RETURN;
        case WT_TAB_CARD:
            *key = NL;
            return MOUSE_ACT_RETURN;
        default:
            break;
        }
    }
    // A release that the current field did not take leaves the cursor where the press put it.
    if (!buttons.down[0] && !buttons.down[1] && !buttons.down[2])
        return MOUSE_ACT_NOTHING;
    if (!on_current) {
        if (!character_mode() && !buttons.pressed[0] &&
            pi_control(PI_CTL_MOUSE_SAME_FIELD, element->field_no, nullptr) != 0)
            return MOUSE_ACT_NOTHING;
        // The field left runs its exit processing toward the clicked one, which must take the
        // cursor.
        if (sm_exit_chain(kReasonClick, 0, element) != 0 || sm_cur_screen != screen ||
            sm_fld_can_enter(element->field_no - 1, 0, 0) != 1)
            return MOUSE_ACT_NOTHING;
        // A card's tab stands for its deck: the cursor goes onto the deck's current card.
        if (TabCard *card = sm_tabcard_ext(widget); card && card->deck) {
            int field_no = sm_tabdeck_first_field(card->deck, (screen->flags & IN_SCR_MENU_MODE) ? MF_MENU : 0);
            if (field_no > 0)
                sm_gofield(field_no);
            sm_input_clear_entered();
            return MOUSE_ACT_HANDLED;
        }
    }
    go_to_click(element, clicked_offset(element, event), !on_current && click_goes_to_start(element));
    // A clicked menu item opens its own submenu, as the keyboard's arrival would.
    if (sm_cur_screen && (sm_cur_screen->flags & IN_SCR_MENU_MODE))
        sm_input_submenu_mark(false);
    if (is_yes_no_selection(element) && buttons.pressed[0]) {
        if (!on_current) {
            // Entry processing of the field runs first; the click then comes back to toggle it.
            sm_ungetkey(SM_KEY_DEFERRED_CLICK);
            return MOUSE_ACT_HANDLED;
        }
        int letter = toggled_letter(element);
        if (sm_insert_mode()) {
            sm_ungetkey(letter);
            *key = DELE;
        } else {
            *key = letter;
        }
        return MOUSE_ACT_RETURN;
    }
    if (widget->type == WT_HORIZONTAL_SCALE || widget->type == WT_VERTICAL_SCALE)
        return scale_click(element, event, buttons, key);
    if (is_list(widget) && widget_group_member(widget) && (buttons.pressed[0] || buttons.down[0])) {
        int occurrence = occurrence_of(element);
        if (buttons.pressed[0])
            sm_mouse_select(element, buttons.ctrl ? 0x1 | 0x20 : buttons.shift ? 0x40 : 0x1 | 0x10);
        else if (drag.running)
            drag.end = occurrence;
        mark_range_dirty();
    }
    return MOUSE_ACT_HANDLED;
}

int sm_mouse_act(int *key)
{
    int k = key ? *key : 0;
    SmMouseButtons buttons = sm_mouse_button_state();
    MouseEventView event = sm_mouse_event();
    if (drag.running) {
        bool window_changed = !event.window || event.window->window_id != drag.window_id ||
                              (event.element && event.element->widget != drag.widget);
        if (window_changed && (event.window != sm_cur_screen || !event.element)) {
            drag.running = false, mark_range_dirty();
        } else {
            if (event.element && event.element->widget == drag.widget && !(drag.mode == 4)) {
                // The range follows the pointer while the button is held.
                drag.previous_end = drag.end;
                drag.end = occurrence_of(event.element);
                mark_range_dirty();
            }
            if (!buttons.down[0])
                drag_apply(k);
        }
    }
    if (drag.running && k != MOUS) {
        if (k == EXIT)
            mark_range_dirty(), drag.running = false;
        return MOUSE_ACT_HANDLED;
    }
    if (k != MOUS && k != MDBL)
        return MOUSE_ACT_GO_ON;
    // A button held while the pointer moves is activity too: scales, lists and fields follow
    // a drag.
    bool activity = false;
    for (int b = 0; b < 3; b++)
        activity = activity || buttons.pressed[b] || buttons.released[b] || buttons.down[b];
    if (k == MOUS && !activity)
        return MOUSE_ACT_NOTHING;
    if (sm_mouse_help_mode()) {
        bool went_up = buttons.released[0] || buttons.released[1] || buttons.released[2];
        if (!went_up)
            return MOUSE_ACT_HANDLED;
        if (event.window && event.window == sm_cur_screen)
            sm_ungetkey(CSHLP);
        sm_mouse_help_leave();
        return MOUSE_ACT_HANDLED;
    }
    if (k == MDBL)
        return double_click(key);
    SmScreen *window = event.window;
    if (!window)
        return MOUSE_ACT_NOTHING;
    if (window == sm_cur_screen) {
        if (event.element)
            return click_current_window(event.element, event.hit, key, buttons);
        if (sm_grid_mouse_click() == 0)
            return MOUSE_ACT_HANDLED; // a grid's bars and titles
        return border_click(window, event, buttons);
    }
    bool went_up = buttons.released[0] || buttons.released[1] || buttons.released[2];
    if (window->flags & kSystemMenuWindow) {
        if (!went_up)
            return MOUSE_ACT_HANDLED;
        *key = EXIT;
        return MOUSE_ACT_RETURN;
    }
    const int submenus = sm_submenu_count();
    sm_mouse_place();
    // Placing the cursor closed open submenus: the mark that one is open goes with them, unless
    // the clicked item's own submenu stayed open (then it is the current window).
    SmScreen *now = sm_cur_screen;
    if (sm_submenu_count() < submenus && !(now && now != window && (now->flags & IN_SCR_SUBMENU)))
        sm_input_submenu_mark(false);
    if (sm_cur_screen == window && event.element && event.hit == MOUSE_HIT_DATA && went_up &&
        is_list(event.element->widget))
        sm_mouse_select(event.element, buttons.ctrl ? 37 : buttons.shift ? 69 : 21);
    return MOUSE_ACT_HANDLED;
}

extern "C" int sm_mouse_select(SmElement *element, int mode)
{
    if (!element || !element->widget)
        return -1;
    SmWidget *widget = element->widget;
    int occurrence = occurrence_of(element);
    int kind = widget_select_kind(widget);
    bool radio = kind == 1 || widget->type == WT_RADIO_BUTTON;
    // Extending keeps the anchor the list holds (its flag 0x40: a widget made anew at the old
    // one's address holds none).
    const bool anchored = drag.widget == widget && (widget->state & kAnchorRecorded);
    if ((mode & 0x1) && !((mode & 0x40) && anchored)) {
        drag.widget = widget;
        drag.window_id = element->widget->head.owner ? element->widget->head.owner->window_id : 0;
        drag.anchor = drag.end = drag.previous_end = occurrence;
        drag.running = true;
        widget->state |= kAnchorRecorded;
    }
    if (mode & 0x10)
        drag.mode = radio ? 4 : 1;
    if (mode & 0x20)
        drag.mode = field_occ_selected(element->field_no, occurrence) == 1 ? 3 : 2;
    if (mode & 0x40) {
        if (drag.widget != widget || !(widget->state & kAnchorRecorded)) {
            drag.widget = widget;
            drag.window_id = element->widget->head.owner ? element->widget->head.owner->window_id : 0;
            drag.anchor = occurrence;
            widget->state |= kAnchorRecorded;
        }
        drag.running = true;
        drag.previous_end = drag.end;
        drag.end = occurrence;
        drag.mode = radio ? 1 : (drag.mode == 3 ? 3 : 2);
    }
    if (mode & 0x4)
        mark_range_dirty();
    if (mode & 0x2)
        return drag_apply(sm_input_last_key());
    return 0;
}

extern "C" int sm_mouse_apply_range(SmElement *element, int operation, int replace, int count,
                                    const int *occurrences)
{
    return apply_range(element, operation, replace, count, occurrences, sm_input_last_key());
}

namespace {

int apply_range(SmElement *element, int operation, int replace, int count, const int *occurrences, int key)
{
    if (!element || !element->widget || !element->widget->head.owner || (count != -1 && count < 0) ||
        (count != 0 && !occurrences))
        return 0;
    SmScreen *screen = element->widget->head.owner;
    SmScreen *previous = screen_set_current(screen);
    SmWidget *widget = element->widget;
    const int field = widget_first_field(widget);
    int maximum = widget->scroll ? static_cast<int>(widget->scroll->store.maximum) : widget->element_count;
    std::vector<int> wanted;
    if (count == -1) {
        for (int k = std::max(1, occurrences[0]); k <= std::min(occurrences[1], maximum); k++)
            wanted.push_back(k);
    } else {
        wanted.assign(occurrences, occurrences + count);
    }
    int result = 1;
    int kind = widget_select_kind(widget);
    if (kind == 1 && !wanted.empty()) {
        // A radio group takes one occurrence, through the group.
        if (field_occ_selected(field, wanted.front()) != 1)
            group_toggle_field(field, wanted.front());
        screen_set_current(previous);
        return 1;
    }
    const int opposite = operation == BIT_SET ? BIT_CLR : BIT_SET;
    auto apply = [&](int k, int op) -> bool {
        bool selected = field_occ_selected(field, k) == 1;
        if ((op == BIT_SET) == selected)
            return true;
        if (sm_fld_can_enter(field - 1, k, kSelectableOccurrence) != 1) {
            result = 0;
            return true;
        }
        sm_o_bitop(field, k, op, SM_NBIT_SELECTED);
        fval_occ(field, k, kValidateOccurrence);
        if (sm_cur_screen != screen) {
            result = 0;
            return false;
        }
        return true;
    };
    int current = screen->current_element && screen->current_element->widget == widget
                      ? occurrence_of(screen->current_element)
                      : 0;
    bool current_wanted = false;
    for (int k = 1; k <= maximum; k++) {
        if (k == current) {
            current_wanted = std::find(wanted.begin(), wanted.end(), k) != wanted.end();
            continue;
        }
        bool in = std::find(wanted.begin(), wanted.end(), k) != wanted.end();
        if (!in && !replace)
            continue;
        if (!apply(k, in ? operation : opposite)) {
            screen_set_current(previous);
            return 0;
        }
    }
    if (current > 0 && (current_wanted || replace)) {
        if (!apply(current, current_wanted ? operation : opposite)) {
            screen_set_current(previous);
            return 0;
        }
        if (!character_mode() && !(key == MOUS && sm_widget_grid(widget)))
            fval_occ(field, current, kValidateCurrent);
    }
    sm_fld_mark_dirty(widget);
    screen_set_current(previous);
    return result;
}

} // namespace
