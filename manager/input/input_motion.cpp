// The cursor-motion entry points of the field input loop. Every move the loop and its handlers
// make between fields and inside a field (TAB, NL, BACK, HOME, EMOH, the arrows, word, line and
// shift keys, the occurrence edges) goes through here to the motion engine.
#include "manager/input/input_loop.h"
#include "manager/input/arrow_keys.h"
#include "manager/input/motion.h"
#include "screen/rules/rules.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_motion.h"

int input_move(int key, int motion_flags)
{
    if (sm_input_menu_mode())
        motion_flags |= MF_MENU;
    switch (key) {
    case TAB: sm_tab(); return IN_HANDLED;
    case NL: sm_nl(); return IN_HANDLED;
    case BACK: sm_backtab(); return IN_HANDLED;
    case HOME: sm_home(); return IN_HANDLED;
    case EMOH: sm_last(); return IN_HANDLED;
    case LARR:
    case RARR:
        sm_key_horizontal(key, motion_flags);
        sm_input_clear_entered();
        return IN_HANDLED;
    case DARR:
    case UARR:
        sm_key_vertical(key, motion_flags);
        sm_input_clear_entered();
        return IN_HANDLED;
    case LSHF:
    case RSHF:
        if (sm_field_shift_key(key) != 1)
            return IN_REFUSED;
        sm_input_clear_entered();
        return IN_HANDLED;
    case BOFD:
    case EOFD:
        sm_key_occ_edge(key);
        return IN_HANDLED;
    case LWRD:
    case RWRD:
        sm_key_word(key);
        return IN_HANDLED;
    case BOLN:
    case EOLN:
        sm_key_line_edge(key);
        return IN_HANDLED;
    default:
        return IN_REFUSED;
    }
}

int input_move_after_exit(int key, int motion_flags)
{
    if (sm_input_menu_mode())
        motion_flags |= MF_MENU;
    switch (key) {
    case ' ':
    case RARR:
        sm_tab_flags(motion_flags);
        break;
    case BKSP:
    case LARR:
        sm_backtab_flags(motion_flags);
        break;
    case NL:
        sm_nl();
        break;
    case TAB:
    default:
        sm_tab();
        break;
    }
    return IN_HANDLED;
}

namespace {

bool enterable(const SmElement *element, int position) { return element_char_ok(element, position) == 0; }

} // namespace

void input_delete_char(const SmElement *element, std::string &text, int position)
{
    const int length = static_cast<int>(text.size());
    if (position < 0 || position >= length)
        return;
    if (element->bits[2] & B2_RTJUST) {
        int to = position;
        for (int from = position - 1; from >= 0; from--) {
            if (!enterable(element, from))
                continue;
            text[static_cast<size_t>(to)] = text[static_cast<size_t>(from)];
            to = from;
        }
        text[static_cast<size_t>(to)] = ' ';
        return;
    }
    int to = position;
    for (int from = position + 1; from < length; from++) {
        if (!enterable(element, from))
            continue;
        text[static_cast<size_t>(to)] = text[static_cast<size_t>(from)];
        to = from;
    }
    text[static_cast<size_t>(to)] = ' ';
}

namespace {

// The gap itself: the enterable characters from the position on move one place toward the end
// (a right-justified field's, up to the position, toward the start).
bool shift_for_gap(const SmElement *element, std::string &text, int position)
{
    const int length = static_cast<int>(text.size());
    if (position < 0 || position >= length)
        return false;
    if (element->bits[2] & B2_RTJUST) {
        int first = 0;
        while (first < position && !enterable(element, first))
            first++;
        if (text[static_cast<size_t>(first)] != ' ')
            return false;
        int to = first;
        for (int from = first + 1; from <= position; from++) {
            if (!enterable(element, from))
                continue;
            text[static_cast<size_t>(to)] = text[static_cast<size_t>(from)];
            to = from;
        }
        return true;
    }
    int last = length - 1;
    while (last > position && !enterable(element, last))
        last--;
    if (text[static_cast<size_t>(last)] != ' ')
        return false;
    int to = last;
    for (int from = last - 1; from >= position; from--) {
        if (!enterable(element, from))
            continue;
        text[static_cast<size_t>(to)] = text[static_cast<size_t>(from)];
        to = from;
    }
    return true;
}

} // namespace

bool input_open_gap(const SmElement *element, std::string &text, int position)
{
    // A masked field's characters must still fit the kinds of the positions they move to.
    std::string shifted = text;
    if (!shift_for_gap(element, shifted, position))
        return false;
    for (int i = 0; i < static_cast<int>(shifted.size()); i++)
        if (i != position && enterable(element, i) &&
            !mask_position_takes(element, i, static_cast<unsigned char>(shifted[static_cast<size_t>(i)])))
            return false;
    text = shifted;
    return true;
}
