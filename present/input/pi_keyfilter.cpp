// Argument packets, the paste bracket and the key filter (see pi_keyfilter.h).
#include "present/input/pi_keyfilter.h"

#include "manager/grid/grid_mouse.h"
#include "manager/input/arrow_keys.h"
#include "manager/input/edit_modes.h"
#include "manager/input/motion.h"
#include "manager/windows/window_stack.h"
#include "present/input/pi_inq.h"
#include "present/core/pi_screens.h"
#include "screen/field/field_array.h"
#include "vnt/sm_array.h"
#include "vnt/sm_field.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_qel.h"
#include "vnt/sm_rules.h"

#include <cstring>

// Turns argument packets from the input queue into actions on the current or a stacked screen, and
// steers the keys of a paste. pi_packet_decode must run first: it reads a packet's words into the
// one shared record, where pi_key_filter finds them when it is given the same code and answers the
// key to act on, or 0. pi_inq_eat_internal opens and closes the paste bracket as it takes the
// marker words from the head of the queue. While the bracket is open, the filter compares the
// cursor with the recorded origin before it lets a plain key through.
PiKeyChangeState pi_key_change_state;
PiPacketRecord pi_packet_record;

namespace {

PiKeyFilterSteps filter_steps;
PiKeyChangeState &paste = pi_key_change_state;
PiPacketRecord &packet = pi_packet_record;

bool pasting() { return (paste.flags & PI_KEYCHG_PASTE) != 0; }

// For these two codes args[3] holds a pointer to allocated text instead of a number, so clearing
// the record must free it.
bool owns_text(int code) { return code == PI_PKT_PUT_TEXT || code == PI_PKT_CONTROL_STRING; }

void arm_scroll()
{
    if (filter_steps.arm_scroll)
        filter_steps.arm_scroll();
}

SmScreen *screen_of(intptr_t window_id)
{
    return pi_find_screen(PI_FIND_BY_WINDOW_ID, static_cast<std::int32_t>(window_id));
}

bool is_current_window(intptr_t window_id)
{
    SmScreen *current = sm_cur_screen;
    return current && current->window_id == static_cast<std::int32_t>(window_id);
}

// Answers 0 without a screen or current element; scroll relies on that to leave the selection
// alone.
int current_occurrence()
{
    SmScreen *screen = sm_cur_screen;
    return screen && screen->current_element ? element_occ_no(screen->current_element) : 0;
}

// 4130: one scroll of a field's array.
void scroll(const intptr_t *args)
{
    SmScreen *screen = screen_of(args[0]);
    const int field = static_cast<int>(args[1]);
    const auto value = static_cast<std::int32_t>(args[2]);
    if (!screen)
        return;
    if (screen != sm_cur_screen) {
        if (value != -1 && filter_steps.scroll_other)
            filter_steps.scroll_other(screen, field, value);
        return;
    }
    // With value -1, before is 0, so the selection is never extended. Otherwise a cursor that goes
    // from occurrence 3 to 5 extends with 1, and one that goes from 3 to 2 extends with 0.
    const int before = value == -1 ? 0 : current_occurrence();
    sm_array_scroll(field, value == -1 ? 1 : value, -1);
    const int after = current_occurrence();
    // The cursor's occurrence scrolled out of reach: the selection follows the move.
    if (before > 0 && after != before)
        sm_extend_select(after > before ? 1 : 0);
}

// 4131 and 4135: true when the cursor moved to the field occurrence.
bool go_to(const intptr_t *args)
{
    if (!is_current_window(args[0]))
        return false;
    const int field = static_cast<int>(args[1]);
    const int occurrence = static_cast<int>(args[2]);
    const int value = static_cast<int>(args[3]);
    SmScreen *screen = sm_cur_screen;
    SmElement *target = pi_screen_field(screen, field);
    if (!target)
        return false;
    // Exit processing runs only when the cursor really leaves its place; occurrence 0 names no
    // particular one and does not count as a difference. The chain can refuse or change the
    // current screen, and then target no longer belongs to the screen in front, so the move is
    // dropped.
    if (screen->current_element != target || (occurrence != 0 && occurrence != current_occurrence())) {
        if (sm_exit_chain(K_OTHER, 0, target) != 0 || sm_cur_screen != screen)
            return false;
    }
    const int flags = motion_flags_for_key(MOUS);
    bool may = sm_fld_can_enter(field - 1, occurrence, flags) > 0;
    // Flipping MF_MENU asks the same question for the other menu mode. The mode is toggled only
    // after a yes, so a field that cannot be entered in either mode leaves it alone.
    if (!may && sm_fld_can_enter(field - 1, occurrence, flags ^ MF_MENU) > 0) {
        sm_mnutogl(3); // the target is reachable only in the other menu mode
        may = true;
    }
    return may && sm_o_off_gofield(field, occurrence, value) == 0;
}

// 4132
void select_window(const intptr_t *args)
{
    SmScreen *current = sm_cur_screen;
    SmScreen *screen = screen_of(args[0]);
    if (!screen || !current || screen == current || !pi_screens_stacked_together(screen, current))
        return;
    // Selecting moves the window system's focus, which must not come back as another packet.
    const int previous = pi_inq_suppress_select(1);
    pi_screen_select(screen);
    // Puts back the earlier setting instead of 0, so a caller that had already suppressed the
    // packet keeps it suppressed.
    pi_inq_suppress_select(previous);
}

// 4144: the grid's own sort of the column, with its screen current for the moment.
void grid_sort(const intptr_t *args)
{
    SmScreen *screen = screen_of(args[0]);
    if (!screen)
        return;
    // sm_grid_column_click gets only a field number, so the screen it belongs to must be current.
    // The null call ends the temporary selection and is made only when one was begun.
    const bool other = screen != sm_cur_screen;
    if (other)
        sm_fake_wselect(screen);
    sm_grid_column_click(static_cast<int>(args[1]));
    if (other)
        sm_fake_wselect(nullptr);
}

// Takes words up to and including the end of the paste, and forgets the paste.
void discard_paste()
{
    // Ends at the end marker or when the queue runs empty, so keys typed after the marker stay
    // queued. Outside a paste it takes nothing.
    while (pasting() && pi_inq_count() > 0)
        if (pi_inq_get() == PI_PKT_PASTE_END)
            break;
    pi_keychg_reset();
}

// A line break of the paste: on to the next occurrence of the origin field.
void next_occurrence()
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || screen->window_id != paste.origin_window_id) {
        discard_paste();
        return;
    }
    const int occurrence = paste.origin_occurrence + 1;
    // With a maximum of 5, a line break on occurrence 4 moves to 5; the next one asks for 6 and
    // the rest of the paste is thrown away. A refused move ends the paste in the same way, so the
    // remaining lines do not pile up in the last field reached.
    if (occurrence > sm_max_occur(paste.origin_field) || sm_o_gofield(paste.origin_field, occurrence) != 0) {
        discard_paste();
        return;
    }
    paste.origin_occurrence = occurrence;
    // Read back after the move, because the new occurrence may be shown by an element with another
    // field number, and belongs_to_paste compares with this one.
    paste.origin_field = sm_getcurno();
}

bool belongs_to_paste()
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || screen->window_id != paste.origin_window_id)
        return false;
    const int field = sm_getcurno();
    if (field == paste.origin_field && current_occurrence() == paste.origin_occurrence)
        return true;
    // A word-wrapped text spans several elements of one field.
    return sm_bitop(paste.origin_field, BIT_TST, SM_NBIT_WRAP) > 0 &&
           sm_base_fldno(field) == sm_base_fldno(paste.origin_field);
}

int paste_check(int key)
{
    // The origin is taken at the first filtered key and not at the start marker, so it is the
    // field that is current when that key arrives.
    if (!(paste.flags & PI_KEYCHG_ORIGIN)) {
        SmScreen *screen = sm_cur_screen;
        paste.origin_window_id = screen ? screen->window_id : 0;
        paste.origin_field = sm_getcurno();
        paste.origin_occurrence = current_occurrence();
        paste.flags |= PI_KEYCHG_ORIGIN;
    }
    // The key in hand is lost with the rest of the paste, so it does not reach a field the paste
    // did not start in.
    if (!belongs_to_paste()) {
        discard_paste();
        return 0;
    }
    if (key != PI_PKT_PASTE_NEWLINE)
        return key;
    next_occurrence();
    return 0;
}

// Keys after which the field shows the cursor: scrolling into view and the caret follow.
bool edits_or_moves(int key)
{
    LogicalKey base = 0;
    int modifiers = 0;
    sm_key_split(sm_key_decompose(key), &base, &modifiers);
    // Shift is removed before the comparison, so a shifted LARR counts like LARR, while other
    // modifiers stay in the key. The two ranges below leave out 0 and 7.
    const int plain = sm_key_compose(base | (modifiers & ~(QK_SHFT_1 | QK_SHFT_2)));
    if ((plain >= 1 && plain <= 6) || (plain >= 8 && plain <= 255))
        return true;
    switch (plain) {
    case BKSP: case TAB: case NL: case BACK: case HOME: case DELE: case FERA: case CLR:
    case LARR: case RARR: case DARR: case UARR: case LWRD: case RWRD: case EMOH: case INSL:
    case DELL: case ZOOM: case WTAB: case WNL: case BOLN: case EOLN:
        return true;
    default:
        return false;
    }
}

} // namespace

PiKeyFilterSteps &pi_key_filter_steps() { return filter_steps; }

void pi_keychg_reset()
{
    // The flags tell the mode from before the paste, so WAS_OFF switches insert off again. They
    // are set only when the paste changed the mode; with neither set, the mode is not touched.
    if (paste.flags & PI_KEYCHG_INSERT_WAS_OFF)
        pi_insert_mode_set(2);
    else if (paste.flags & PI_KEYCHG_INSERT_WAS_ON)
        pi_insert_mode_set(1);
    paste = PiKeyChangeState{};
}

int pi_insert_mode_set(int mode)
{
    const bool on = sm_insert_mode() != 0;
    // sm_toggle_insert only flips, so it is called just when the present mode differs from the
    // wanted one. The answer is the mode before the change: mode 1 with insert off switches it on
    // and answers 2.
    if ((mode == 1 && !on) || (mode == 2 && on))
        sm_toggle_insert();
    return on ? 1 : 2;
}

void pi_packet_clear()
{
    if (owns_text(packet.code))
        sm_ffree(reinterpret_cast<char *>(packet.args[3]));
    packet = PiPacketRecord{};
}

// Code 0 marks an empty record, so asking for 0 must answer null although the codes match.
intptr_t *pi_packet_args(int code) { return packet.code == code && code != 0 ? packet.args : nullptr; }

int pi_packet_decode(int code)
{
    // Runs for plain keys too, so the previous packet's text is freed and the arguments start as
    // 0. PI_PKT_CHOOSE depends on this: go_to reads args[3], which that packet does not fill.
    pi_packet_clear();
    std::int32_t window_id = 0, value = 0;
    int field = 0, occurrence = 0, word = 0, length = 0;
    int status = 0;
    switch (code) {
    case PI_PKT_SCROLL:
        status = pi_get_pkt_4130(&window_id, &field, &value, &word);
        packet.args[2] = value;
        packet.args[3] = word;
        break;
    case PI_PKT_GOTO:
        status = pi_get_pkt_4131(&window_id, &field, &occurrence, &word);
        packet.args[2] = occurrence;
        packet.args[3] = word;
        break;
    case PI_PKT_SELECT_WINDOW:
        status = pi_get_pkt_window(&window_id);
        break;
    case PI_PKT_CHOOSE:
        status = pi_get_pkt_4135(&window_id, &field, &occurrence);
        packet.args[2] = occurrence;
        break;
    case PI_PKT_OPTMENU_RELEASE:
    case PI_PKT_LIST_SELECTION:
    case PI_PKT_GRID_SORT:
        status = pi_get_pkt_window_word(&window_id, &field);
        break;
    case PI_PKT_PUT_TEXT: {
        status = pi_get_pkt_4134(&window_id, &field, &occurrence, &length);
        if (status != 0)
            break;
        char text[PI_PKT_FIELD_TEXT_LIMIT];
        // At most 255 characters fit beside the terminator; longer text is cut, though its words
        // are all taken from the queue.
        status = pi_get_pkt_chars(length, text, sizeof text) < 0 ? -1 : 0;
        char *copy = status == 0 ? sm_strdup(text) : nullptr;
        if (!copy)
            status = -1;
        packet.args[2] = occurrence;
        packet.args[3] = reinterpret_cast<intptr_t>(copy);
        break;
    }
    case PI_PKT_CONTROL_STRING: {
        char *text = pi_get_pkt_4137();
        if (!text)
            status = -1;
        packet.args[3] = reinterpret_cast<intptr_t>(text);
        break;
    }
    default:
        return 0; // a key, or a packet without arguments: the record stays as it was
    }
    if (status != 0) {
        // A packet that cannot be read whole is dropped.
        packet.code = code; // so that clearing frees a copied text
        pi_packet_clear();
        return -1;
    }
    packet.code = code;
    packet.args[0] = window_id;
    packet.args[1] = field;
    return 0;
}

int pi_inq_eat_internal()
{
    while (pi_inq_count() > 0) {
        switch (pi_inq_peek()) {
        case PI_PKT_PASTE_BEGIN:
            pi_inq_get();
            pi_keychg_reset();
            paste.flags |= PI_KEYCHG_PASTE;
            break;
        case PI_PKT_PASTE_END:
            pi_inq_get();
            pi_keychg_reset();
            break;
        case PI_PKT_INSERT_ON:
            pi_inq_get();
            // The reset must come before the mode is set: a bracket still open first restores its
            // own change, or the mode it forced would be taken for the user's.
            pi_keychg_reset();
            if (pi_insert_mode_set(1) == 2)
                paste.flags |= PI_KEYCHG_INSERT_WAS_OFF;
            paste.flags |= PI_KEYCHG_PASTE;
            break;
        case PI_PKT_INSERT_OFF:
            pi_inq_get();
            pi_keychg_reset();
            if (pi_insert_mode_set(2) == 1)
                paste.flags |= PI_KEYCHG_INSERT_WAS_ON;
            paste.flags |= PI_KEYCHG_PASTE;
            break;
        case PI_PKT_MENU_HELP_BEGIN:
            pi_inq_get();
            if (filter_steps.menu_help_begin)
                filter_steps.menu_help_begin();
            break;
        case PI_PKT_MENU_HELP_END:
            pi_inq_get();
            if (filter_steps.menu_help_end)
                filter_steps.menu_help_end();
            break;
        default:
            return 1;
        }
    }
    return 0;
}

int pi_key_filter(int key)
{
    int result = 0;
    switch (key) {
    case PI_PKT_SCROLL:
        if (const intptr_t *args = pi_packet_args(PI_PKT_SCROLL))
            scroll(args);
        // A run of scroll packets collapses: each is applied, one key is handed out.
        while (pi_inq_count() > 0 && pi_inq_peek() == PI_PKT_SCROLL) {
            pi_inq_get();
            // A failed decode leaves the record empty, so pi_packet_args would answer null, and
            // scroll reads its arguments without a test.
            if (pi_packet_decode(PI_PKT_SCROLL) != 0)
                break;
            scroll(pi_packet_args(PI_PKT_SCROLL));
        }
        break;
    case PI_PKT_GOTO:
        if (const intptr_t *args = pi_packet_args(PI_PKT_GOTO))
            go_to(args);
        arm_scroll();
        break;
    case PI_PKT_SELECT_WINDOW:
        if (const intptr_t *args = pi_packet_args(PI_PKT_SELECT_WINDOW))
            select_window(args);
        break;
    case PI_PKT_PUT_TEXT:
        if (const intptr_t *args = pi_packet_args(PI_PKT_PUT_TEXT))
            if (is_current_window(args[0]))
                sm_o_putfield(static_cast<int>(args[1]), static_cast<int>(args[2]),
                              reinterpret_cast<const char *>(args[3]));
        arm_scroll();
        break;
    case PI_PKT_CHOOSE:
        // A cursor that arrives is followed by NL, as if the key had been pressed there; a refused
        // move gives 0, so no NL reaches the field left behind.
        if (const intptr_t *args = pi_packet_args(PI_PKT_CHOOSE))
            result = go_to(args) ? NL : 0;
        arm_scroll();
        break;
    case PI_PKT_CONTROL_STRING:
        if (const intptr_t *args = pi_packet_args(PI_PKT_CONTROL_STRING)) {
            const char *text = reinterpret_cast<const char *>(args[3]);
            if (text && *text) {
                sm_ctrl_hook_qctl(text);
                result = QCTL;
            }
        }
        arm_scroll();
        break;
    case PI_PKT_OPTMENU_RELEASE:
        if (const intptr_t *args = pi_packet_args(PI_PKT_OPTMENU_RELEASE))
            if (filter_steps.optmenu_release)
                result = filter_steps.optmenu_release(screen_of(args[0]), static_cast<int>(args[1]));
        break;
    case PI_PKT_LIST_SELECTION:
        if (const intptr_t *args = pi_packet_args(PI_PKT_LIST_SELECTION))
            if (filter_steps.list_selection)
                filter_steps.list_selection(screen_of(args[0]), static_cast<int>(args[1]));
        break;
    case PI_PKT_WAKE:
        break;
    case PI_PKT_GRID_SORT:
        if (const intptr_t *args = pi_packet_args(PI_PKT_GRID_SORT))
            grid_sort(args);
        break;
    default:
        // The paste check applies to keys and the line-break marker, not to the argument packets
        // handled above, even when they arrive in the middle of a paste.
        result = pasting() ? paste_check(key) : key;
        break;
    }
    // Tests the result and not the incoming key, so the NL made from PI_PKT_CHOOSE also reaches
    // the caret step.
    if (result != 0 && edits_or_moves(result)) {
        arm_scroll();
        if (filter_steps.caret_key)
            filter_steps.caret_key(result);
    }
    return result;
}

int pi_paste_skip()
{
    // Without a recorded origin next_occurrence has no field to count from, so the bracket is only
    // closed and the queued words stay.
    if (!pasting() || !(paste.flags & PI_KEYCHG_ORIGIN)) {
        pi_keychg_reset();
        return 0;
    }
    while (pi_inq_count() > 0) {
        const int word = pi_inq_get();
        if (word == PI_PKT_PASTE_NEWLINE) {
            next_occurrence();
            return 1;
        }
        if (word == PI_PKT_PASTE_END) {
            pi_keychg_reset();
            return 1;
        }
    }
    // The queue ran empty in the middle of the line; the bracket stays open.
    return 0;
}
