// Key handlers of the field kinds other than plain text: menu items, push buttons and plain
// lists; selection groups (radio buttons, check boxes, toggles, lists of several selections);
// scales; word-wrapped fields and option menus (their editors first, then the text handler);
// tab-card keys; and the default and cancel buttons of a screen.
//
// Pressing a button hands its control string to the caller of the input loop with the key QCTL
// (the control loop runs it); without one the button's return key, else its first character,
// goes back as the key.
#include <cstring>
#include <string>

#include "manager/grid/grid_events.h"
#include "manager/input/arrow_keys.h"
#include "manager/input/edit_modes.h"
#include "manager/mouse/mouse_support.h"
#include "manager/messages/help_screens.h"
#include "manager/input/input_loop.h"
#include "manager/widgets/option_menu.h"
#include "manager/widgets/tab_cards.h"
#include "manager/term/sm_keys.h"
#include "manager/windows/sm_object_state.h"
#include "manager/windows/window_stack.h"
#include "manager/windows/zoom.h"
#include "screen/stores/wrap_engine.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/oprop.h"
#include "screen/rules/rules.h"
#include "vnt/sm_java.h"
#include "vnt/pr_compat.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"
#include "vnt/sm_formlist.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_options.h"
#include "vnt/sm_qel.h"
#include "vnt/sm_rules.h"

namespace {

constexpr int kEditReturnKey = 39;
constexpr int kEditSubmenu = 41;
constexpr int kEditMnemonic = 56;     // 255: an inactive item of a character-mode menu
constexpr int kButtonCtrlList = 52;    // object property list holding a button's control string
constexpr unsigned kXmitNoActivate = 0x1000000u; // application property xmit_no_activate
constexpr int kListValidation = 1029;  // validation mode of lists allowing several selections

std::string qctl_text;

// Modes of the list selection routine: select from the anchor alone, or adding to the
// selection (add mode); extend the selection from the anchor.
constexpr int kSelectSingle = 0x17;
constexpr int kSelectAdd = 0x27;
constexpr int kSelectExtend = 0x47;
constexpr int kArrowSelectValidation = 2;

// The motion flags of a key: its group bits, with the menu bit in menu mode.
int motion_flags(const InputKey *k) { return input_key_groups(k) | (sm_input_menu_mode() ? 0x001 : 0); }

SmElement *current_element() { return sm_cur_screen ? sm_cur_screen->current_element : nullptr; }

bool is_list(const SmElement *element) { return element->widget->type == WT_LIST_BOX; }
bool several_selections(const SmWidget *widget) { return (widget->ext_mask & 0x100) != 0; }

SmGroup *group_of(const SmElement *element)
{
    const GroupMember *member = widget_group_member(element->widget);
    return member ? member->group : nullptr;
}

// A list whose group keeps one selection, and one that allows several (its own style or a
// check group).
bool radio_list(const SmElement *element)
{
    return is_list(element) && group_of(element) && widget_select_kind(element->widget) == 1;
}

bool check_list(const SmElement *element)
{
    return is_list(element) && (several_selections(element->widget) || element_in_check_group(element) ||
                                (group_of(element) && widget_select_kind(element->widget) == 2));
}

bool inactive_item(const SmWidget *widget)
{
    int length = 0;
    const unsigned char *mnemonic = edit_find_sub(widget->head.ext, kEditMnemonic, -1, &length);
    return mnemonic && length >= 1 && mnemonic[0] == 255;
}

// Leaves the field without validation for a key (treated as the key given).
int leave_for(InputKey *k, int key)
{
    k->key = key;
    return sm_input_motion_exit(k, false);
}

int scale_change(SmElement *element, long value)
{
    if (sm_input_protection() & PROT_ENTRY)
        return IN_REFUSED;
    SmWidget *widget = element->widget;
    long low = widget_min_value(widget), high = widget_max_value(widget);
    if (value < low)
        value = low;
    if (value > high)
        value = high;
    scale_put_value(element, value);
    return IN_HANDLED;
}

// The arrows in a list of a radio group, or of a check group outside add mode, move the
// selection with the cursor: the occurrence reached is selected (alone, in a check list).
int list_vertical(InputKey *k, SmElement *element)
{
    const bool radio = radio_list(element);
    const bool check = check_list(element) && !sm_add_mode();
    if (!radio && !check)
        return IN_NOT_HANDLED;
    SmScreen *screen = sm_cur_screen;
    SmWidget *widget = element->widget;
    const int before = element_shown_occurrence(element);
    sm_key_vertical(k->key, motion_flags(k));
    SmElement *now = current_element();
    if (sm_cur_screen != screen || !now || now->widget != widget || element_shown_occurrence(now) == before)
        return IN_HANDLED;
    if (sm_input_sync_state(screen->window_id, 0, k->key) <= 0)
        return IN_DROPPED;
    now = current_element();
    if (!now)
        return IN_DROPPED;
    if (radio) {
        group_toggle_field(now->field_no, element_shown_occurrence(now));
        if (validate_current_element(kArrowSelectValidation) != 0)
            return IN_DROPPED;
    } else {
        sm_mouse_select(now, kSelectSingle);
        if (!pi_control_installed() && validate_current_element(kListValidation) != 0)
            return IN_DROPPED;
    }
    return IN_HANDLED;
}

// The extend keys in a list of a check group: move, then extend the selection from the anchor.
int list_extend(InputKey *k, SmElement *element)
{
    if (!check_list(element))
        return IN_NOT_HANDLED;
    SmScreen *screen = sm_cur_screen;
    const int key = k->key;
    const int moved = key == EXTD || key == EXTU ? sm_key_vertical(key, motion_flags(k)) : sm_key_extend_page(key);
    if (moved != 0)
        return IN_REFUSED;
    if (!sm_cur_screen || sm_input_sync_state(screen->window_id, 0, key) <= 0)
        return IN_DROPPED;
    SmElement *now = current_element();
    if (!now)
        return IN_DROPPED;
    sm_mouse_select(now, kSelectExtend);
    if (validate_current_element(kListValidation) != 0)
        return IN_DROPPED;
    return IN_HANDLED;
}

} // namespace

const char *sm_input_qctl_text(void) { return qctl_text.c_str(); }
void sm_input_qctl_clear(void) { qctl_text.clear(); }

void sm_input_qctl_set(const char *text)
{
    qctl_text = text ? text : "";
    sm_ctrl_hook_qctl(qctl_text.c_str());
}

const char *sm_button_ctrl(SmElement *element, char *buffer)
{
    if (!element || !buffer)
        return nullptr;
    OpropList *list = oprop_find(element->widget, kButtonCtrlList);
    if (!list || oprop_get_text(list, 1, buffer) < 0)
        return nullptr;
    const char *text = buffer;
    while (*text == ' ' || *text == '\t')
        text++;
    return *text ? text : nullptr;
}

int sm_press_button(InputKey *k, SmElement *element, int occurrence)
{
    // A Java handler of the button may take the press, or move the cursor elsewhere.
    SmScreen *screen = sm_cur_screen;
    SmElement *current = screen ? screen->current_element : nullptr;
    SmJavaEvent offered{nullptr, element, occurrence, 0, 0};
    if (sm_java_event(SM_JAVA_EV_BUTTON, &offered) != 0 || sm_cur_screen != screen ||
        (screen && screen->current_element != current)) {
        k->key = 0;
        return IN_RETURN;
    }
    char buffer[256];
    qctl_text.clear();
    if (const char *ctrl = sm_button_ctrl(element, buffer)) {
        // The control loop runs the control string when it reads QCTL.
        sm_input_qctl_set(ctrl);
        k->key = QCTL;
        return IN_RETURN;
    }
    int length = 0;
    const unsigned char *data = edit_find_sub(element->widget->head.ext, kEditReturnKey, -1, &length);
    if (data && length >= 2) {
        k->key = (data[0] << 8) | data[1];
        return IN_RETURN;
    }
    int shown = element->widget->length;
    int data_length = widget_length(element->widget);
    if (shown > data_length)
        shown = data_length;
    k->key = 0;
    for (int i = 0; i < shown; i++)
        if (element->data[i] != ' ') {
            k->key = static_cast<unsigned char>(element->data[i]);
            break;
        }
    return IN_RETURN;
}

int sm_press_button_checked(InputKey *k, SmElement *element, int occurrence)
{
    if (fval_occ(element->field_no, occurrence, K_OTHER) < 0)
        return IN_DROPPED;
    return sm_press_button(k, element, occurrence);
}

namespace {

int menu_key(InputKey *k)
{
    SmElement *element = current_element();
    if (!element)
        return IN_NOT_HANDLED;
    const int key = k->key;
    if (key == LARR || key == RARR || key == DARR || key == UARR) {
        if (sm_input_menu_arrow(key))
            return IN_HANDLED;
        // Closing the open submenus can free the window the element was on.
        element = current_element();
        if (!element)
            return IN_NOT_HANDLED;
    }
    SmWidget *widget = element->widget;
    const bool pressable_by_space = is_list(element) || widget->type == WT_PUSH_BUTTON;
    if (key == ' ' && !pressable_by_space)
        return input_move_after_exit(' ', input_key_groups(k));
    if (key == XMIT || key == NL || key == ACTIVATE || key == ' ') {
        if (!(element->bits[1] & B1_MENU) && widget->type == WT_FIELD)
            return IN_NOT_HANDLED;
        if (key == XMIT && (pr_qel7_word() & kXmitNoActivate))
            return IN_NOT_HANDLED;
        // An inactive item of a running menu is never chosen: the menu stays open.
        if ((element->bits[1] & B1_MENU) && sm_menu_state() != -1 && inactive_item(widget))
            return IN_REFUSED;
        // An item with a submenu is not pressed: its submenu opens as for the Right arrow.
        if (edit_find(widget->head.ext, kEditSubmenu)) {
            sm_input_submenu_reopen();
            return IN_DROPPED;
        }
        SmScreen *screen = sm_cur_screen;
        if (validate_current_element(K_OTHER) != 0)
            return IN_DROPPED;
        element = current_element();
        if (!element)
            return IN_DROPPED;
        int answer = sm_press_button(k, element, element_shown_occurrence(element));
        if (answer != 0) {
            if (screen == sm_cur_screen && screen && (screen->flags & IN_SCR_FIXED)) {
                k->key = EXIT;
                return IN_RETURN;
            }
            return answer;
        }
        return IN_DROPPED;
    }
    if (key == BKSP)
        return input_move_after_exit(BKSP, input_key_groups(k));
    return IN_NOT_HANDLED;
}

} // namespace

int sm_input_menu_key(InputKey *k)
{
    // An item in a zoom window: XMIT leaves the zoom level and acts on the owner's item; other
    // keys act on the owner's item with the zoom windows held aside, and they come back after.
    bool stepped = false;
    if (sm_cur_screen && (sm_cur_screen->flags & IN_SCR_ZOOM)) {
        if (k->key == XMIT)
            sm_zoom_leave();
        else
            stepped = sm_zoom_step_out() != 0;
    }
    int answer = menu_key(k);
    if (stepped)
        sm_zoom_unwind();
    return answer;
}

int sm_input_group_key(InputKey *k)
{
    SmElement *element = current_element();
    if (!element)
        return IN_NOT_HANDLED;
    SmScreen *screen = sm_cur_screen;
    int key = k->key;
    if (key == ' ' && sm_option(QEL5_COMPATIBLE, SM_OPTION_QUERY) == 1)
        return leave_for(k, ' ');
    const bool is_char = key >= 1 && key <= 255;
    if (key == NL || key == EXT || key == ACTIVATE || key == ' ' || (is_char && key != ' ')) {
        if (is_char && key != ' ')
            return IN_NOT_HANDLED;
        const int field_no = element->field_no;
        const int occurrence = element_shown_occurrence(element);
        SmGroup *group = group_of(element);
        const bool list = check_list(element);
        bool validated = false;
        if (list) {
            // Space selects from the anchor (adding to the selection in add mode), EXT extends
            // the selection to here; NL and ACTIVATE select nothing.
            if (key == ' ')
                sm_mouse_select(element, sm_add_mode() ? kSelectAdd : kSelectSingle);
            else if (key == EXT)
                sm_mouse_select(element, kSelectExtend);
            if (sm_cur_screen != screen || current_element() != element || group_of(element) != group)
                return IN_DROPPED;
            if (pi_control_installed() && (key == ' ' || key == EXT)) {
                if (sm_grid_fld_validate(field_no, kListValidation) != 0)
                    return IN_DROPPED;
                validated = true;
            }
        } else if (key == EXT) {
            return IN_REFUSED;
        } else {
            group_toggle_field(field_no, occurrence);
        }
        if (!validated && validate_current_element(list ? kListValidation : K_OTHER) != 0)
            return IN_DROPPED;
        element = current_element();
        if (!element)
            return IN_DROPPED;
        if (group ? !(group->flags & GP_AUTOTAB_BIT) : (element->bits[1] & B1_NOTAB) != 0)
            return IN_HANDLED;
        return leave_for(k, NL);
    }
    switch (key) {
    case BKSP:
    case TAB:
        return leave_for(k, key);
    case FERA: {
        SmGroup *group = group_of(element);
        if (group && (group->flags & (GP_SINGLE_BIT | GP_ZERO_OR_ONE_BIT)) == GP_SINGLE_BIT)
            return IN_REFUSED;
        const int field_no = element->field_no;
        const int occurrence = element_shown_occurrence(element);
        if (field_occ_selected(field_no, occurrence) == 1) {
            group_toggle_field(field_no, occurrence);
            if (validate_current_element(K_OTHER) != 0)
                return IN_DROPPED;
        }
        return IN_HANDLED;
    }
    case LARR:
    case RARR:
        if (is_list(element) && ext_find(element->widget->head.ext, EXT_SHIFT))
            return IN_NOT_HANDLED;
        return leave_for(k, key);
    case DARR:
    case UARR:
        return list_vertical(k, element);
    case EXTD:
    case EXTU:
    case EXTPU:
    case EXTPD:
    case EXTFB:
    case EXTFE:
        return list_extend(k, element);
    default:
        return IN_NOT_HANDLED;
    }
}

int sm_input_scale_key(InputKey *k)
{
    SmElement *element = current_element();
    if (!element)
        return IN_NOT_HANDLED;
    SmWidget *widget = element->widget;
    const int key = k->key;
    if (key >= 1 && key <= 255) {
        k->key = sm_key_compose(key | QK_ALT_1);
        return IN_NOT_HANDLED;
    }
    const bool vertical = widget->type == WT_VERTICAL_SCALE;
    const long value = scale_current_value(element);
    const long page = scale_step(widget);
    switch (key) {
    case HELP: case FHLP: case CSHLP: case HARD_HELP:
        return sm_input_help_key(k);
    case TAB:
    case NL:
        return sm_input_motion_exit(k, true);
    case FERA: {
        if (sm_input_protection() & PROT_CLEAR)
            return IN_REFUSED;
        element_put_text(element, "");
        return IN_HANDLED;
    }
    case BOLN:
        return scale_change(element, widget_min_value(widget));
    case EOLN:
        return scale_change(element, widget_max_value(widget));
    default:
        break;
    }
    if (vertical) {
        switch (key) {
        case SPGU: return scale_change(element, value - page);
        case SPGD: return scale_change(element, value + page);
        case DARR: return scale_change(element, value - 1);
        case UARR: return scale_change(element, value + 1);
        default: return IN_NOT_HANDLED;
        }
    }
    switch (key) {
    case LSHF: return scale_change(element, value - page);
    case RSHF: return scale_change(element, value + page);
    case LARR: return scale_change(element, value - 1);
    case RARR: return scale_change(element, value + 1);
    default: return IN_NOT_HANDLED;
    }
}

int sm_input_wrap_key(InputKey *k)
{
    int flags = 0;
    if (sm_input_protection() & PROT_ENTRY)
        flags |= 0x1;
    if (sm_input_protection() & PROT_CLEAR)
        flags |= 0x4;
    int answer = ww_key(k->key, flags);
    if (answer < 0)
        return IN_REFUSED;
    if (answer > 0) {
        sm_input_clear_entered();
        return IN_HANDLED;
    }
    return sm_input_text_key(k);
}

int sm_input_optmenu_key(InputKey *k)
{
    int answer = sm_optmnu_key(k);
    return answer != IN_NOT_HANDLED ? answer : sm_input_text_key(k);
}

int sm_input_card_keys(InputKey *k) { return sm_tabcard_key(k); }

int sm_input_default_button(InputKey *k)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || k->key != NL || !screen->default_button_field)
        return IN_NOT_HANDLED;
    SmElement *current = screen->current_element;
    if (current && current->widget->type == WT_PUSH_BUTTON)
        return IN_NOT_HANDLED;
    const int field_no = screen->default_button_field;
    if (field_no > screen->element_count || !screen->elements[field_no - 1])
        return IN_NOT_HANDLED;
    int occurrence = screen->default_button_occ;
    // A disabled (selected) button is not pressed.
    if (sm_fld_is_selected(screen, field_no, occurrence) == 1)
        return IN_NOT_HANDLED;
    return sm_press_button_checked(k, screen->elements[field_no - 1], occurrence);
}

int sm_input_cancel_button(InputKey *k)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || k->key != EXIT || !screen->cancel_button_field)
        return IN_NOT_HANDLED;
    const int field_no = screen->cancel_button_field;
    if (field_no > screen->element_count || !screen->elements[field_no - 1])
        return IN_NOT_HANDLED;
    int occurrence = screen->cancel_button_occ;
    if (sm_fld_is_selected(screen, field_no, occurrence) == 1)
        return IN_NOT_HANDLED;
    return sm_press_button_checked(k, screen->elements[field_no - 1], occurrence);
}
