// The field input loop (sm_input): the user works in the current window until a key has to go
// back to the caller.
//
// Before each key the loop brings the cursor state up to date: whatever moved the cursor since
// the last key (a motion key, a script, a function run by an earlier step) left objects and
// entered others, and their exit and entry processing runs here, in a fixed order, starting
// again whenever a step acted (an entry function may move the cursor once more). The saved
// state is one record shared by nested calls (message boxes, the system menu), so a nested loop
// that moves the cursor is seen by the outer one.
//
// A key then passes the key option table (acted on, returned, or both), the default and cancel
// buttons, the tab-card keys, the handler chosen for the current field's kind, and last the
// default handler.
#include <cstring>
#include <iterator>
#include <map>
#include <string>

#include "screen/arrays/array_scroll.h"
#include "manager/input/edit_modes.h"
#include "manager/mouse/mouse_support.h"
#include "manager/windows/zoom.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_mouse.h"
#include "manager/messages/help_screens.h"
#include "manager/input/input_loop.h"
#include "manager/input/motion.h"
#include "manager/menu/charmenu.h"
#include "manager/widgets/tab_cards.h"

#include "manager/grid/grid_events.h"
#include "manager/term/keysets.h"
#include "manager/mouse/mouse_support.h"
#include "manager/display/sm_display.h"
#include "manager/term/sm_keys.h"
#include "manager/messages/status_line.h"
#include "manager/windows/window_open.h"
#include "manager/windows/window_stack.h"
#include "manager/windows/zoom.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/field/field_ref.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/rules/rules.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_input.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_formlist.h"
#include "vnt/sm_options.h"
#include "vnt/sm_qel.h"
#include "vnt/sm_rules.h"

namespace {

constexpr int kAutoToggle = 70;      // AUTO_TOGGLE
constexpr int kXmitLast = 72;        // XMIT_LAST: 0x1 NL, 0x2 TAB on the last field mean XMIT
constexpr int kSyncLimit = 64;       // entry functions moving the cursor for ever stop here
constexpr int kEditSubmenuWindow = 41;
constexpr unsigned char kNoHelpPush = 0x20;

// The key reader's counts when a character was last refused, and how many characters were
// refused one after the other as they arrived together.
long refused_read = -2;
long refused_waits = -1;
int refused_together = 0;
// A burst of refused characters is over once nothing more arrives within this many tenths of a
// second: a paste reaches the program in pieces, close together.
constexpr int kBurstPauseTenths = 2;

// Why the key being handled was refused, when its handler said (sm_input_refused_because).
std::string refused_reason;

// Says how many characters typed together (a paste longer than the field) were left out; the
// next key takes the message away and does its own work ("%Mu").
void tell_refused_together(int count)
{
    // The text comes from the message file and is no format: its "%s" is replaced here.
    std::string text = std::string("%Mu") + sm_msg_get(SM_TYPED_LEFT_OUT);
    if (std::size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, std::to_string(count));
    sm_quiet_err(text.c_str());
}

// What the cursor stands on, recomputed at each synchronisation.
struct CursorFacts {
    int field = 0;
    int occurrence = 0;
    int group = 0;
    const void *grid = nullptr;
    int grid_row = 0;
    const void *card = nullptr;
};

bool same(const CursorFacts &a, const CursorFacts &b)
{
    return a.field == b.field && a.occurrence == b.occurrence && a.group == b.group &&
           a.grid == b.grid && a.grid_row == b.grid_row && a.card == b.card;
}

struct SavedState {
    int window = -1;
    int menu = -1; // -1: forgotten (a window change)
    CursorFacts facts;
    bool entered = false;
    InputKeyHandler handler = nullptr;
    KeySet *wrap_keys = nullptr;
    KeySet *optmenu_keys = nullptr;
    KeySet *keysets_head = nullptr; // the key-set list the two were looked up in
    bool keysets_looked_up = false;
    int protection = 0;
    bool submenu_open = false;
    bool saved_submenu_open = false;
    int last_key = 0;
    int entry_key = 0; // last_key when the current field was entered
};

SavedState state;
long key_serial = 0;
bool hold_submenu_next = false; // the next key loop starts with the submenu-open mark set

// The facts saved for the windows below the current one, by window number.
std::map<int, CursorFacts> &window_facts()
{
    static std::map<int, CursorFacts> facts;
    return facts;
}

void forget_closed_windows()
{
    auto &facts = window_facts();
    for (auto it = facts.begin(); it != facts.end();)
        it = window_on_stack(it->first) ? std::next(it) : facts.erase(it);
}

int menu_mode_of(const SmScreen *screen) { return screen && (screen->flags & IN_SCR_MENU_MODE) ? 2 : 0; }

bool wrapped_as_one(const SmElement *element)
{
    return (element->bits[1] & B1_WRAP) && element->widget->scroll &&
           sm_option(WW_COMPATIBLE, SM_OPTION_QUERY) != 1;
}

// The field whose exit is pending, as the facts name it (a word-wrapped text by its first line).
int pending_field(const SmScreen *screen, int *occurrence)
{
    int k = 0;
    int n = field_exit_pending(screen, &k);
    if (occurrence)
        *occurrence = k;
    if (n < 1 || n > screen->element_count || !screen->elements[n - 1])
        return n;
    const SmElement *element = screen->elements[n - 1];
    if (!wrapped_as_one(element))
        return n;
    if (occurrence)
        *occurrence = 1;
    return element->widget->first->field_no;
}

CursorFacts facts_of(const SmScreen *screen)
{
    CursorFacts facts;
    const SmElement *element = screen ? screen->current_element : nullptr;
    if (!element || !element->widget)
        return facts;
    const SmWidget *widget = element->widget;
    facts.field = element->field_no;
    facts.occurrence = element_shown_occurrence(element);
    if (wrapped_as_one(element)) {
        // The lines of a word-wrapped text are one field: moving between them is no exit.
        facts.field = widget->first->field_no;
        facts.occurrence = 1;
    }
    if (const GroupMember *member = widget_group_member(widget); member && member->group)
        facts.group = member->group->number;
    if (auto *column = reinterpret_cast<const GridColumnMember *>(ext_find(widget->head.ext, EXT_GRID_COLUMN))) {
        facts.grid = column->grid;
        facts.grid_row = facts.occurrence;
    }
    if (auto *on_card = reinterpret_cast<const CardMember *>(ext_find(widget->head.ext, EXT_CARD_MEMBER)))
        facts.card = on_card->card;
    return facts;
}

void look_up_keysets()
{
    KeySet *head = sm_keyset_first();
    if (state.keysets_looked_up && head == state.keysets_head)
        return;
    state.keysets_looked_up = true;
    state.keysets_head = head;
    state.wrap_keys = state.optmenu_keys = nullptr;
    for (KeySet *set = head; set; set = set->next) {
        if (!set->name)
            continue;
        if (!state.wrap_keys && std::strcmp(set->name, "wordwrap") == 0)
            state.wrap_keys = set;
        else if (!state.optmenu_keys && std::strcmp(set->name, "optionmenu") == 0)
            state.optmenu_keys = set;
    }
    // Both sets are active only while a field of their kind is current.
    if (state.wrap_keys)
        state.wrap_keys->flags &= ~KEYSET_ACTIVE;
    if (state.optmenu_keys)
        state.optmenu_keys->flags &= ~KEYSET_ACTIVE;
}

void special_keysets_off()
{
    if (state.wrap_keys)
        state.wrap_keys->flags &= ~KEYSET_ACTIVE;
    if (state.optmenu_keys)
        state.optmenu_keys->flags &= ~KEYSET_ACTIVE;
}

bool list_allows_several(const SmWidget *widget) { return (widget->ext_mask & 0x100) != 0; }

// The handler for the current field's kind; sets the no-text-cursor flag for the kinds that show
// none and activates the key set of word-wrapped fields and option menus.
InputKeyHandler choose_handler(SmScreen *screen, bool menu_mode)
{
    SmElement *element = screen->current_element;
    bool no_cursor = false;
    InputKeyHandler handler = nullptr;
    SmWidget *widget = element->widget;
    const GroupMember *member = widget_group_member(widget);
    switch (widget->type) {
    case WT_FIELD:
        if (menu_mode) {
            handler = sm_input_menu_key;
            no_cursor = true;
        } else if (member && member->group) {
            handler = sm_input_group_key;
            no_cursor = !((member->group->flags & GP_BOX_BIT) && edit_find(member->group->head.ext, CKBOX));
        }
        break;
    case WT_PUSH_BUTTON:
        handler = sm_input_menu_key;
        no_cursor = true;
        break;
    case WT_TOGGLE_BUTTON:
        handler = sm_input_group_key;
        no_cursor = true;
        break;
    case WT_RADIO_BUTTON:
    case WT_CHECK_BOX:
        handler = sm_input_group_key;
        break;
    case WT_OPTION_MENU:
    case WT_COMBO_BOX:
        handler = sm_input_optmenu_key;
        if (state.optmenu_keys)
            state.optmenu_keys->flags |= KEYSET_ACTIVE;
        break;
    case WT_LIST_BOX:
        handler = (member || list_allows_several(widget)) ? sm_input_group_key : sm_input_menu_key;
        no_cursor = true;
        break;
    case WT_HORIZONTAL_SCALE:
    case WT_VERTICAL_SCALE:
        handler = sm_input_scale_key;
        break;
    case 13:
    case WT_TAB_CARD:
    case WT_ACTIVEX:
        no_cursor = true;
        break;
    default:
        break;
    }
    if (!handler && !no_cursor && widget->type != 13 && widget->type != WT_TAB_CARD &&
        widget->type != WT_ACTIVEX) {
        if (element->bits[1] & B1_WRAP) {
            handler = sm_input_wrap_key;
            if (state.wrap_keys)
                state.wrap_keys->flags |= KEYSET_ACTIVE;
        } else {
            handler = sm_input_text_key;
        }
    }
    if (no_cursor)
        screen->flags |= IN_SCR_NO_TEXT_CURSOR;
    else
        screen->flags &= ~IN_SCR_NO_TEXT_CURSOR;
    return handler;
}

// Places the cursor in the field just settled on, by its kind.
void place_cursor(SmScreen *screen, bool entered)
{
    SmElement *element = screen->current_element;
    SmWidget *widget = element->widget;
    InputKeyHandler h = state.handler;
    bool text_kind = h == sm_input_text_key || h == sm_input_wrap_key ||
                     (h == sm_input_optmenu_key && widget->type == WT_COMBO_BOX);
    if (widget->type == WT_LIST_BOX) {
        int shift = 0;
        if (auto *record = reinterpret_cast<ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT)))
            shift = record->offset;
        sm_fld_set_cursor_col(element, shift);
        return;
    }
    if (!text_kind) {
        sm_fld_set_cursor_col(element, 0);
        return;
    }
    if (!entered || (element->bits[1] & B1_WRAP))
        return;
    int reset = sm_option(IN_RESET, SM_OPTION_QUERY);
    if (reset == 1) {
        int shift = 0;
        if (auto *record = reinterpret_cast<ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT)))
            shift = record->offset;
        // The start of the field: its first enterable position in view.
        int position = shift;
        int length = widget_length(widget);
        while (position < length - 1 && element_char_ok(element, position) != 0)
            position++;
        sm_fld_set_cursor_col(element, position);
    } else if (reset == 2) {
        sm_fld_cursor_to_end();
    }
}

// Places the cursor for the window's mode: on the current field when it suits the mode, else
// (searching) on the first field that does, in a submenu window on its first field. False when
// no field suits; a window without fields leaves menu mode.
bool menu_place(SmScreen *screen, bool search)
{
    if (screen->element_count == 0) {
        screen->flags &= ~IN_SCR_MENU_MODE;
        return true;
    }
    const bool menu = (screen->flags & IN_SCR_MENU_MODE) != 0;
    if (const SmElement *element = screen->current_element; element && element->field_no > 0 &&
        sm_fld_can_enter(element->field_no - 1, 0, menu ? MF_MENU | MF_OCCURRENCES
                                                         : MF_OCCURRENCES | MF_BOTH_PROTECT) == 1)
        return true;
    if (!search)
        return false;
    int occurrence = 0;
    // From past the end of the window: the search wraps round to its first field.
    int found = sm_motion_next_field(screen->element_count, &occurrence, menu ? MF_MENU | MF_OCCURRENCES : MF_OCCURRENCES, 1);
    if (found >= 0 && sm_o_gofield(found + 1, occurrence) == 0)
        return true;
    if (screen->flags & IN_SCR_SUBMENU)
        return sm_gofield(1) == 0;
    return false;
}

} // namespace

int input_alt_base(int key)
{
    if (key < 0 || key == AUTO_KEY)
        return -1;
    int decomposed = sm_key_decompose(key);
    if (decomposed & QK_FKEY) {
        if (!(decomposed & QK_ALT_2))
            return -1;
        return sm_key_compose(decomposed & ~(QK_ALT_2 | QK_SHFT_2));
    }
    if (!(decomposed & QK_ALT_1))
        return -1;
    return sm_key_compose(decomposed & ~(QK_ALT_1 | QK_SHFT_1));
}

int input_key_reason(int key)
{
    switch (key) {
    case TAB: case NL: return K_NORMAL;
    case BACK: case BKSP: return K_BACKTAB;
    case LARR: case RARR: case UARR: case DARR: return K_ARROW;
    default: return K_OTHER;
    }
}

namespace {

bool window_below(int number)
{
    for (SmScreen *w = sm_cur_screen ? sm_cur_screen->below : nullptr; w; w = w->below)
        if (w->window_id == number)
            return true;
    return false;
}

// Whether no field after the current one can be entered by tabbing.
bool on_last_field(SmScreen *screen)
{
    SmElement *element = screen->current_element;
    if (!element)
        return false;
    for (int n = element->field_no + 1; n <= screen->element_count; n++) {
        SmElement *other = screen->elements[n - 1];
        if (!other || other->widget->type == WT_DYNAMIC_LABEL)
            continue;
        if (screen_occ_protected(screen, n, 0, PROT_TAB) == 0)
            return false;
    }
    return true;
}

// Pushes automatic help or item selection of a field just entered, so that the default handler
// shows them before the next key is read.
void push_entry_help(SmElement *element)
{
    if (element->bits[0] & kNoHelpPush)
        return;
    ExtRecord *edits = element->widget->head.ext;
    if (edit_find(edits, HARDITM))
        sm_ungetkey(HARD_ITSEL);
    else if (edit_find(edits, HARDHLP))
        sm_ungetkey(HARD_HELP);
}

// Opens the current menu item's submenu: its edit 41 holds the window text, opened through
// the control-string hook. The new window is a submenu in menu mode one level deeper.
bool submenu_open(SmScreen *screen)
{
    SmElement *element = screen->current_element;
    if (!element || !element->widget || !(element->bits[1] & B1_MENU))
        return false;
    const char *text = edit_text_raw(element->widget->head.ext, kEditSubmenuWindow);
    if (!text || !*text)
        return false;
    std::string window(text);
    if (sm_ctrl_hook_open(window.c_str()) != 0 || sm_cur_screen == screen || !sm_cur_screen)
        return false;
    if (sm_submenu_count() > 0)
        sm_submenu_place_beside(screen, sm_cur_screen);
    sm_cur_screen->flags |= IN_SCR_MENU_MODE | IN_SCR_SUBMENU;
    window_open_submenu_opened();
    state.submenu_open = true;
    return true;
}

// Whether the screen still holds the grid, grid row and tab card the cursor is in: a window
// change leaves them, and they are entered again here.
bool still_in(SmScreen *screen, const CursorFacts &facts)
{
    return screen->current_grid == facts.grid && screen->current_grid_row == facts.grid_row &&
           sm_tabcard_in_step(screen);
}

int sync_state(int remembered, int stay, int key)
{
    SmScreen *screen = sm_cur_screen;
    if (screen && screen->window_id == state.window && menu_mode_of(screen) == state.menu &&
        same(facts_of(screen), state.facts) && state.submenu_open == state.saved_submenu_open &&
        still_in(screen, state.facts))
        return 0;
    bool entered_any = false;
    for (int round = 0;; round++) {
        screen = sm_cur_screen;
        if (!screen)
            return -1;
        if (screen->window_id != state.window) {
            const int left_window = state.window;
            state.window = screen->window_id;
            state.menu = -1;
            // A window come back to the top keeps its field without running its exit and
            // entry again; a window not seen before has its field entered.
            if (left_window >= 0)
                window_facts()[left_window] = state.facts;
            auto known = window_facts().find(screen->window_id);
            state.facts = known != window_facts().end() ? known->second : CursorFacts{};
            forget_closed_windows();
        }
        if (remembered >= 0 && screen->window_id != remembered && (stay || !window_below(remembered)))
            return -1;
        int menu = menu_mode_of(screen);
        if (menu != state.menu) {
            if (!menu_place(screen, true)) {
                screen->flags ^= IN_SCR_MENU_MODE;
                if (!menu_place(screen, true))
                    screen->flags &= ~IN_SCR_MENU_MODE;
            }
            state.menu = menu = menu_mode_of(screen);
        }
        CursorFacts now = facts_of(screen);
        const int reason = input_key_reason(key);
        if (round < kSyncLimit) {
            // Leaving, innermost first.
            // The exit of the field left runs while its exit is still pending (a move that
            // ran the exit processing itself has cleared the mark).
            int pending_occurrence = 0;
            const int pending = pending_field(screen, &pending_occurrence);
            if (pending && (pending != now.field || pending_occurrence != now.occurrence)) {
                const int here = screen->current_field;
                screen->current_field = field_exit_pending(screen, nullptr);
                field_run_exit(reason, 0);
                if (sm_cur_screen == screen)
                    screen->current_field = here;
                continue;
            }
            if (screen->current_grid_row &&
                (now.grid != screen->current_grid || now.grid_row != screen->current_grid_row)) {
                sm_grid_row_exit(reason);
                if (sm_cur_screen == screen)
                    screen->current_grid_row = 0;
                continue;
            }
            if (screen->current_group_no && now.group != screen->current_group_no) {
                group_run_exit(reason);
                if (sm_cur_screen == screen)
                    screen->current_group_no = 0;
                continue;
            }
            if (screen->current_grid && now.grid != screen->current_grid) {
                sm_grid_exit(reason, 0);
                if (sm_cur_screen == screen)
                    screen->current_grid = nullptr;
                continue;
            }
            // Tab cards: exits towards the new card, the hide and expose passes, card entry.
            if (sm_tabcard_sync(screen, reason))
                continue;
        }
        SmElement *element = screen->current_element;
        if (!element) {
            state.handler = nullptr;
            screen->flags &= ~IN_SCR_NO_TEXT_CURSOR;
            sm_statline_refresh();
            state.facts = now;
            state.saved_submenu_open = state.submenu_open;
            return 0;
        }
        if (round < kSyncLimit) {
            // Entering, outermost first.
            if (now.grid && now.grid != screen->current_grid) {
                sm_grid_entry(reason);
                if (sm_cur_screen == screen)
                    screen->current_grid = static_cast<SmArea *>(const_cast<void *>(now.grid));
                continue;
            }
            if (now.group && now.group != screen->current_group_no) {
                SmGroup *group = screen->groups && now.group < screen->group_count ? screen->groups[now.group] : nullptr;
                screen->current_group = group;
                group_run_entry(reason);
                if (sm_cur_screen == screen)
                    screen->current_group_no = now.group;
                continue;
            }
            if (now.grid && now.grid_row != screen->current_grid_row) {
                sm_grid_row_entry(reason);
                if (sm_cur_screen == screen)
                    screen->current_grid_row = now.grid_row;
                continue;
            }
            if (!pending_field(screen, nullptr)) {
                state.facts = now;
                field_run_entry(reason);
                if (sm_cur_screen == screen && !screen->current_field)
                    screen->current_field = now.field;
                state.entered = true;
                state.entry_key = state.last_key;
                entered_any = true;
                continue;
            }
        }
        // The cursor has settled.
        element = screen->current_element;
        if (entered_any && sm_option(IN_VARROW, SM_OPTION_QUERY) && sm_option(IN_HARROW, SM_OPTION_QUERY)) {
            bool item = (element->bits[1] & B1_MENU) != 0;
            if (!item && !(screen->flags & IN_SCR_SUBMENU))
                screen->flags &= ~IN_SCR_MENU_MODE;
            else if (item)
                screen->flags |= IN_SCR_MENU_MODE;
        }
        state.menu = menu_mode_of(screen);
        special_keysets_off();
        state.handler = choose_handler(screen, state.menu != 0);
        place_cursor(screen, entered_any);
        state.protection = screen_occ_protected(screen, now.field, now.occurrence, 0x7fff);
        rules_mark_redraw(element);
        if (entered_any) {
            sm_statline_refresh();
            push_entry_help(element);
        }
        // In menu mode the current item's submenu opens, unless one is open already.
        if (state.menu && !state.submenu_open && round < kSyncLimit && submenu_open(screen))
            continue;
        state.facts = facts_of(screen);
        state.saved_submenu_open = state.submenu_open;
        return 1;
    }
}

// Turns a key into its routing: codes 0..324 have their option byte; Alt keys count as their
// base key; other codes are returned, except the internal help and activation keys.
int routing_of(int key)
{
    int base = input_alt_base(key);
    int plain = base >= 0 ? base : key;
    if (plain >= 0 && plain <= 324)
        return sm_key_option_byte(plain);
    if (key == HARD_HELP || key == HARD_ITSEL || key == ACTIVATE)
        return EXECUTE;
    return RETURN;
}

// The handlers in turn, after the mouse support let the key go on (answer 3 of request 15).
int ask_handlers(InputKey *k)
{
    int answer = 0;
    // ZOOM on an option menu drops its list down (its own handler).
    if (k->key == ZOOM && sm_cur_screen && state.handler != sm_input_optmenu_key)
        answer = sm_cur_screen->current_field > 0 && sm_zoom(sm_cur_screen->current_field, 0) > 0 ? IN_HANDLED
                                                                                                  : IN_REFUSED;
    if (answer == 0 && k->key == NL)
        answer = sm_input_default_button(k);
    if (answer == 0 && k->key == EXIT)
        answer = sm_input_cancel_button(k);
    if (answer == 0)
        answer = sm_input_card_keys(k);
    if (answer == 0 && state.handler)
        answer = state.handler(k);
    if (answer == 0)
        answer = sm_input_default_key(k);
    return answer;
}

int key_loop(int mode)
{
    if (!sm_cur_screen) {
        int key = sm_getkey();
        if (pi_control_installed())
            key = pi_control(PI_CTL_KEY_FILTER, key, nullptr, key);
        return key;
    }
    int request = mode & ~(SM_INPUT_STAY | SM_INPUT_WHILE_OPEN);
    if (sm_mnutogl(request) < 0)
        return -1;
    state.submenu_open = hold_submenu_next;
    hold_submenu_next = false;
    const int remembered = (mode & (SM_INPUT_STAY | SM_INPUT_WHILE_OPEN)) ? sm_cur_screen->window_id : -1;
    const int stay = (mode & SM_INPUT_STAY) ? 1 : 0;
    // The key the handlers acted on: the field it moved to is entered with its reason.
    int acted = 0;
    for (;;) {
        if (sync_state(remembered, stay, acted) < 0)
            return FORM_GONE;
        acted = 0;
        int key = sm_getkey_input();
        if (key >= CLWIN && key <= SLALL)
            key = sm_key_remap(key);
        state.last_key = key;
        key_serial++;
        if (sync_state(remembered, stay, key) == -1) {
            if (key)
                sm_ungetkey(key);
            return FORM_GONE;
        }
        if (pi_control_installed())
            key = pi_control(PI_CTL_KEY_FILTER, key, nullptr, key);
        SmScreen *screen = sm_cur_screen;
        if (screen && !(screen->flags & IN_SCR_MENU_MODE) && on_last_field(screen)) {
            int xmit_last = sm_option(kXmitLast, SM_OPTION_QUERY);
            if ((key == NL && (xmit_last & 0x1)) || (key == TAB && (xmit_last & 0x2)))
                key = XMIT;
        }
        int option = routing_of(key);
        if (!(option & EXECUTE)) {
            if (option & RETURN)
                return key;
            continue;
        }
        // The mouse support acts on mouse keys first: 0 leaves it to the routing, 1 consumed
        // it, 2 consumed it and has the key it made of it (none when 0) read again, 3 lets the
        // handlers have it (so does a missing mouse hook).
        int mouse_key = key;
        switch (sm_mouse_hook(MOUSE_REQ_ACT, &mouse_key)) {
        case MOUSE_ACT_NOTHING:
            if (option & RETURN)
                return key;
            continue;
        case MOUSE_ACT_HANDLED:
            continue;
        case MOUSE_ACT_RETURN:
            if (mouse_key != 0)
                sm_ungetkey(mouse_key);
            continue;
        default:
            break;
        }
        InputKey k{key, option};
        acted = key;
        refused_reason.clear();
        switch (ask_handlers(&k)) {
        case IN_HANDLED:
            if (sm_cur_screen)
                sm_cur_screen->flags |= SCR_RECOMPUTE_CURSOR;
            if (option & RETURN)
                return k.key;
            break;
        case IN_RETURN:
            return k.key;
        case IN_NOT_HANDLED:
            if (option & RETURN)
                return k.key;
            break;
        case IN_REFUSED:
        {
            // Characters refused one after the other as they arrived together (a paste longer
            // than the field) ring the bell once, and once no more follow one message says how
            // many were left out: what does not fit is not lost without a word.
            const bool character = k.key > 0 && k.key < 256;
            const long read = sm_key_read_count(), waits = sm_key_wait_count();
            // A field protected from entry refuses whatever is typed, not for want of room: where
            // refused characters are told, that is what is said, once for characters typed
            // together.
            if (character && (state.protection & PROT_ENTRY) && sm_option(CHAR_VAL_OPT, SM_OPTION_QUERY) == 1) {
                if (!(refused_read == read - 1 && refused_waits == waits)) {
                    sm_bel();
                    sm_fquiet_err(SM_NO_ENTRY_ERR, nullptr);
                }
                refused_together = 0;
                refused_read = read;
                refused_waits = waits;
                break;
            }
            if (!(character && refused_read == read - 1 && refused_waits == waits)) {
                sm_bel();
                refused_together = 0;
            }
            refused_together = character ? refused_together + 1 : 0;
            refused_read = character ? read : -2;
            refused_waits = waits;
            std::string reason;
            reason.swap(refused_reason);
            if (!reason.empty() && !character) {
                // A refused key that is no character says why at once, and a character when no
                // more arrive with it (those refused together are counted instead); the next key
                // takes the message away and does its own work.
                sm_quiet_err(("%Mu" + reason).c_str());
            } else if (refused_together > 1 && sm_keyhit(kBurstPauseTenths) == 0) {
                tell_refused_together(refused_together);
                refused_together = 0;
                refused_read = -2;
            } else if (refused_together == 1 && !reason.empty() && sm_keyhit(kBurstPauseTenths) == 0) {
                sm_quiet_err(("%Mu" + reason).c_str());
            }
            break;
        }
        default:
            break;
        }
    }
}

} // namespace

void sm_input_refused_because(const char *text) { refused_reason = text ? text : ""; }

int sm_input_sync_state(int remembered_window, int stay, int key)
{
    return sync_state(remembered_window, stay, key);
}

void sm_input_state_reset(void)
{
    special_keysets_off();
    state = SavedState{};
    sm_input_qctl_clear();
}

int sm_input_menu_mode(void) { return menu_mode_of(sm_cur_screen); }
int sm_input_last_key(void) { return state.last_key; }

int sm_input_entry_key(void) { return state.entry_key; }
long sm_input_key_serial(void) { return key_serial; }

void sm_input_set_entered(void) { state.entered = true; }

void sm_input_clear_entered(void)
{
    if (!state.entered)
        return;
    state.entered = false;
    if (sm_cur_screen && sm_cur_screen->current_element)
        rules_mark_redraw(sm_cur_screen->current_element);
}

bool sm_input_entered(void) { return state.entered; }
int sm_input_protection(void)
{
    // Read afresh: a script may protect the occurrence while the cursor stays on it.
    SmScreen *screen = sm_cur_screen;
    SmElement *element = screen ? screen->current_element : nullptr;
    if (!element)
        return 0;
    state.protection = screen_occ_protected(screen, element->field_no, element_shown_occurrence(element), 0x7fff);
    return state.protection;
}

namespace {

// Type-ahead: a unique match enters its field and activates it.
int type_ahead(int key)
{
    int found = sm_type_ahead(key);
    if (found == 0)
        return sm_charmenu_more_takes(key) ? IN_HANDLED : IN_REFUSED;
    if (found < 0)
        return IN_HANDLED;
    SmScreen *screen = sm_cur_screen;
    SmElement *matched = screen ? screen->current_element : nullptr;
    if (!screen || sync_state(screen->window_id, 0, key) < 0 || sm_cur_screen != screen ||
        screen->current_element != matched)
        return IN_REFUSED;
    sm_ungetkey(ACTIVATE);
    return IN_HANDLED;
}

} // namespace

int sm_input_default_key(InputKey *k)
{
    SmScreen *screen = sm_cur_screen;
    int key = k->key;
    int failed = 0;
    switch (key) {
    case TAB:
    case NL:
        failed = sm_input_field_exit(key, K_NORMAL, sm_option(IN_VALID, SM_OPTION_QUERY));
        break;
    case BACK:
        failed = sm_input_field_exit(key, K_BACKTAB, sm_option(IN_VALID, SM_OPTION_QUERY));
        break;
    case HOME:
    case EMOH:
        failed = sm_input_field_exit(key, K_OTHER, sm_option(IN_VALID, SM_OPTION_QUERY));
        break;
    case OPTDN:
        return IN_DROPPED;
    default:
        if (int base = input_alt_base(key); base >= 0) {
            if (base == ' ')
                return IN_HANDLED;
            failed = sm_input_field_exit(key, K_OTHER, sm_option(IN_VALID, SM_OPTION_QUERY));
        }
        break;
    }
    if (failed < 0)
        return failed;
    switch (key) {
    case XMIT:
        if (sm_s_val() != 0)
            return IN_DROPPED;
        return IN_RETURN;
    case EXIT:
    case SM_KEY_CLOSE_PENDING:
        return IN_RETURN;
    case HELP: case FHLP: case CSHLP: case ITSEL: case HARD_HELP: case HARD_ITSEL:
        sm_help_key(key);
        return IN_HANDLED;
    case TAB: case NL: case BACK: case HOME: case EMOH:
    case LARR: case RARR: case DARR: case UARR: case LSHF: case RSHF: case BOFD: case EOFD:
        return input_move(key, input_key_groups(k));
    case ZOOM: {
        SmElement *element = screen ? screen->current_element : nullptr;
        if (!element)
            return IN_REFUSED;
        return sm_zoom(element->field_no, element_shown_occurrence(element)) > 0 ? IN_HANDLED : IN_REFUSED;
    }
    case VWPT:
        if (screen && (screen->flags & SCR_EDITING)) {
            k->key = 0;
            return IN_RETURN;
        }
        sm_winsize();
        return IN_HANDLED;
    case INS: case LP: case REFR: case MNBR: case ADDM: case ACTIVATE:
        return IN_HANDLED;
    case SYSMN:
        return sm_input_sysmenu() == 1 ? IN_HANDLED : IN_REFUSED;
    case CLR:
        sm_cl_unprot();
        // Clearing may have taken the cursor out of a zoom window.
        if (sm_zoom_step_out())
            sm_zoom_unwind();
        return IN_HANDLED;
    case SPGU:
    case SPGD:
        return sm_array_page_key(key) == 0 ? IN_HANDLED : IN_REFUSED;
    case MTGL: {
        if (sm_option(kAutoToggle, SM_OPTION_QUERY))
            return IN_HANDLED;
        if (!screen)
            return IN_REFUSED;
        screen->flags ^= IN_SCR_MENU_MODE;
        if (!menu_place(screen, true)) {
            screen->flags ^= IN_SCR_MENU_MODE;
            return IN_REFUSED;
        }
        return IN_HANDLED;
    }
    case CYCL:
        if (screen && (screen->flags & SCR_EDITING)) {
            k->key = 0;
            return IN_RETURN;
        }
        sm_wrotate(1);
        return IN_HANDLED;
    default:
        break;
    }
    if ((key >= 1 && key <= 255) || input_alt_base(key) >= 0)
        return type_ahead(key);
    return IN_REFUSED;
}

extern "C" {

int sm_input(int mode)
{
    // A control string belongs only to the QCTL of the read that pressed its button.
    sm_input_qctl_clear();
    look_up_keysets();
    sm_zoom_unwind();
    int key = key_loop(mode);
    // Closing keys in a zoom window leave the top zoom level and input goes on below it.
    while ((key == CLWIN || key == EXIT || key == XMIT || key == SM_KEY_CLOSE_PENDING) && sm_cur_screen &&
           (sm_cur_screen->flags & IN_SCR_ZOOM) && sm_zoom_leave() == 1)
        key = key_loop(mode);
    sm_zoom_step_out();
    // Submenus stay open only for a caller that asked for them (IN_SUBMENU).
    if (sm_cur_screen && (sm_cur_screen->flags & IN_SCR_MENU_MODE) && sm_submenu_count() > 0 &&
        !sm_option(IN_SUBMENU, SM_OPTION_QUERY))
        sm_submenu_close();
    special_keysets_off();
    state.submenu_open = false;
    return key;
}

} // extern "C"

bool sm_input_submenu_open_current(void) { return sm_cur_screen && submenu_open(sm_cur_screen); }

void sm_input_submenu_mark(bool open) { state.submenu_open = open; }

void sm_input_submenu_hold_next(void) { hold_submenu_next = true; }

void sm_input_submenu_reopen(void)
{
    state.submenu_open = false;
    state.menu = -1;
}
